#ifndef KVOI_INTERNAL_GMO_RECORD_HPP
#define KVOI_INTERNAL_GMO_RECORD_HPP

// What KvoGmo and KvoGmo3 share about the get-message options
// record: its initial values and the meaning of the sync-point bits.

#include <cstdint>
#include <cstring>

#include "../kvogmo.hpp"

namespace kvoi_internal {
#include "../kvowire.hpp"

// The record every new object starts from, all 100 bytes. Its version is 0:
// each constructor stamps its class's supported version over it. Built by
// the first object of the process and constant afterwards; a function-local
// static is initialised exactly once even when first objects appear on
// several threads together.
inline const ::KVGMO& gmoDefaultRecord() {
  static const ::KVGMO record = [] {
    ::KVGMO initial{};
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

constexpr std::int32_t kGmoSyncPoint = 0x2;
constexpr std::int32_t kGmoNoSyncPoint = 0x4;
constexpr std::int32_t kGmoSyncPointIfPersistent = 0x1000;

// Participating means one of the two bits that ask for the sync point; the
// bit that refuses it does not outweigh them.
inline bool gmoParticipates(std::int32_t options) {
  return (options & (kGmoSyncPoint | kGmoSyncPointIfPersistent)) != 0;
}

// options with the three sync-point bits set for the one choice, all other
// bits as they were.
inline std::int32_t gmoWithParticipation(std::int32_t options, bool participation) {
  if (participation) {
    options |= kGmoSyncPoint;
    options &= ~(kGmoNoSyncPoint | kGmoSyncPointIfPersistent);
  } else {
    options &= ~(kGmoSyncPoint | kGmoSyncPointIfPersistent);
    options |= kGmoNoSyncPoint;
  }
  return options;
}

} // namespace kvoi_internal

#endif
