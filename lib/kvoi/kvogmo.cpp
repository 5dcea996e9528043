#include "kvogmo.hpp"

#include <atomic>
#include <cstring>

#include "kvobytes.hpp"
#include "kvofield.hpp"
#include "kvogmorec.hpp"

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
  std::memcpy(record_, &kvoGmoDefaultRecord(), KVGMO_VERSION_2_LENGTH);
  kvoStore32(record_ + kVersionOffset,
             static_cast<std::int32_t>(versionSupported.load(std::memory_order_relaxed)));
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
  return kvoFieldText(reinterpret_cast<const char*>(record_ + kQueueNameOffset), kQueueNameLength,
                      true);
}

bool KvoGmo::syncPointParticipation() const {
  return kvoGmoParticipates(kvoLoad32(record_ + kOptionsOffset));
}

void KvoGmo::setSyncPointParticipation(const unsigned char participation) {
  kvoStore32(record_ + kOptionsOffset,
             kvoGmoWithParticipation(kvoLoad32(record_ + kOptionsOffset), participation != 0));
}

void KvoGmo::setVersionSupported(const long version) {
  versionSupported.store(version, std::memory_order_relaxed);
}
