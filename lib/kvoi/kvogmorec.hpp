#ifndef KVOI_KVOGMOREC_HPP
#define KVOI_KVOGMOREC_HPP

// Internal: what KvoGmo and KvoGmo3 share about the get-message options
// record: its initial values and the meaning of the sync-point bits.

#include <cstdint>
#include <cstring>

#include "kvogmo.hpp"
#include "kvowire.hpp"

// The record every new object starts from, all 100 bytes. Its version is 0:
// each constructor stamps its class's supported version over it. Built by
// the first object of the process and constant afterwards; a function-local
// static is initialised exactly once even when first objects appear on
// several threads together.
inline const ::KVGMO& kvoGmoDefaultRecord() {
  static const ::KVGMO record = [] {
    ::KVGMO initial;
    std::memset(&initial, 0, sizeof initial);
    std::memcpy(initial.structureId, KVSID_GET_MESSAGE_OPTIONS, sizeof initial.structureId);
    initial.field72 = 3;
    initial.field76 = ' ';
    initial.field77 = ' ';
    initial.field78 = ' ';
    initial.field79 = ' ';
    initial.field96 = -1;
    return initial;
  }();
  return record;
}

constexpr std::int32_t kKvoGmoSyncPoint = 0x2;
constexpr std::int32_t kKvoGmoNoSyncPoint = 0x4;
constexpr std::int32_t kKvoGmoSyncPointIfPersistent = 0x1000;

// Participating means one of the two bits that ask for the sync point; the
// bit that refuses it does not outweigh them.
inline bool kvoGmoParticipates(std::int32_t options) {
  return (options & (kKvoGmoSyncPoint | kKvoGmoSyncPointIfPersistent)) != 0;
}

// options with the three sync-point bits set for the one choice, all other
// bits as they were.
inline std::int32_t kvoGmoWithParticipation(std::int32_t options, bool participation) {
  if (participation) {
    options |= kKvoGmoSyncPoint;
    options &= ~(kKvoGmoNoSyncPoint | kKvoGmoSyncPointIfPersistent);
  } else {
    options &= ~(kKvoGmoSyncPoint | kKvoGmoSyncPointIfPersistent);
    options |= kKvoGmoNoSyncPoint;
  }
  return options;
}

#endif
