#include "kvogmo.hpp"

#include <atomic>
#include <cstring>

#include "internal/bytes.hpp"
#include "internal/fields.hpp"
#include "internal/gmo_record.hpp"

using namespace kvoi_internal;

namespace {
// Atomic so that an object constructed while another thread sets the version
// reads either value, never a torn one; no other ordering is needed.
std::atomic<long> versionSupported{2};

// The record is held as bytes, not as a KVGMO, so its integers are reached
// with loads and stores at their offsets.
constexpr std::size_t kVersionOffset = offsetof(::KVGMO, version);
constexpr std::size_t kOptionsOffset = offsetof(::KVGMO, options);
constexpr std::size_t kQueueNameOffset = offsetof(::KVGMO, resolvedQueueName);
constexpr unsigned kQueueNameLength = sizeof(::KVGMO{}.resolvedQueueName);
} // namespace

KvoGmo::KvoGmo() : KvoErr() {
  std::memcpy(record_, &gmoDefaultRecord(), KVGMO_VERSION_2_LENGTH);
  const long version = versionSupported.load(std::memory_order_relaxed);
  store32(record_ + kVersionOffset, static_cast<std::int32_t>(version));
}

// The record is not first set to the defaults: the assignment writes all of it.
KvoGmo::KvoGmo(const KvoGmo& other) : KvoErr() { *this = other; }

KvoGmo::~KvoGmo() = default;

KvoGmo& KvoGmo::operator=(const KvoGmo& other) {
  if (this != &other) {
    KvoErr::operator=(other);
    std::memcpy(record_, other.record_, KVGMO_VERSION_2_LENGTH);
  }
  return *this;
}

KvoStr KvoGmo::resolvedQueueName() const {
  return fieldText(reinterpret_cast<const char*>(record_ + kQueueNameOffset), kQueueNameLength,
                   true);
}

bool KvoGmo::syncPointParticipation() const {
  return gmoParticipates(load32(record_ + kOptionsOffset));
}

void KvoGmo::setSyncPointParticipation(const unsigned char participation) {
  store32(record_ + kOptionsOffset,
          gmoWithParticipation(load32(record_ + kOptionsOffset), participation != 0));
}

void KvoGmo::setVersionSupported(const long version) {
  versionSupported.store(version, std::memory_order_relaxed);
}
