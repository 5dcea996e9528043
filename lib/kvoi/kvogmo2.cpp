/*
 * Keeps a version 3 get-message record in heap storage owned by one object, starting from shared
 * initial values and changed in place. Construction either obtains the storage or leaves a failure
 * in the inherited codes, so later operations test for a null record first. Copying duplicates the
 * bytes; moving hands over the pointer.
 */
#include "kvogmo2.hpp"

#include <atomic>
#include <cstring>
#include <new>
#include <utility>

#include "internal/fields.hpp"
#include "internal/gmo_record.hpp"

using namespace kvoi_internal;

namespace {
constexpr long kStorageVersion = 3;

// Atomic so that an object constructed while another thread sets the version
// reads either value, never a torn one; no other ordering is needed.
std::atomic<long> versionSupported{3};
} // namespace

KvoGmo3::KvoGmo3() : KvoErr() { allocateRecord(); }

// The record starts from the initial values so that it is defined even when
// the source has no record to copy.
KvoGmo3::KvoGmo3(const KvoGmo3& other) : KvoErr() {
  allocateRecord();
  *this = other;
}

// The source keeps its codes but ends with a null record, so its destructor frees nothing.
KvoGmo3::KvoGmo3(KvoGmo3&& other) noexcept
    : KvoErr(other), storageVersion_(std::exchange(other.storageVersion_, 0)),
      record_(std::exchange(other.record_, nullptr)) {}

KvoGmo3& KvoGmo3::operator=(KvoGmo3&& other) noexcept {
  // Without this test a self-move would free the record and then store the freed pointer again.
  if (this != &other) {
    KvoErr::operator=(other);
    delete[] record_;
    storageVersion_ = std::exchange(other.storageVersion_, 0);
    record_ = std::exchange(other.record_, nullptr);
  }
  return *this;
}

KvoGmo3::~KvoGmo3() { delete[] record_; }

KvoGmo3& KvoGmo3::operator=(const KvoGmo3& other) {
  if (this == &other) {
    return *this;
  }
  KvoErr::operator=(other);
  // Comes after the codes are copied; in the other order the source's codes would hide the 2071.
  if (!requireRecord()) {
    return *this;
  }
  if (other.hasRecord()) {
    std::memcpy(record_, other.record_, KVGMO_VERSION_3_LENGTH);
  }
  return *this;
}

void KvoGmo3::allocateRecord() {
  // The nothrow form yields null on failure, which the test below turns into codes; plain new
  // would throw out of the constructor.
  record_ = new (std::nothrow)::KVGMO[1]();
  if (!hasRecord()) {
    setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    return;
  }
  storageVersion_ = kStorageVersion;
  std::memcpy(record_, &gmoDefaultRecord(), KVGMO_VERSION_3_LENGTH);
  // Stamped after the copy, because the shared initial record carries version 0 and would
  // overwrite it.
  record_->version = static_cast<std::int32_t>(versionSupported.load(std::memory_order_relaxed));
}

bool KvoGmo3::requireRecord() {
  if (!hasRecord()) {
    setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    return false;
  }
  return true;
}

KvoStr KvoGmo3::resolvedQueueName() const {
  if (!hasRecord()) {
    return KvoStr();
  }
  return trimmedText(record_->resolvedQueueName);
}

bool KvoGmo3::syncPointParticipation() const {
  return hasRecord() && gmoParticipates(record_->options);
}

void KvoGmo3::setSyncPointParticipation(const unsigned char participation) {
  if (requireRecord()) {
    record_->options = gmoWithParticipation(record_->options, participation != 0);
  }
}

KvoBin KvoGmo3::messageToken() const {
  if (!hasRecord()) {
    return KvoBin();
  }
  return fieldBytes(record_->messageToken);
}

void KvoGmo3::setMessageToken(const unsigned char* token) {
  if (requireRecord()) {
    setFieldBytes(record_->messageToken, token);
  }
}

bool KvoGmo3::setMessageToken(const KvoBin& token) {
  // Without a record the length is never looked at; otherwise *this receives the 6111, for example
  // for 15 bytes.
  return requireRecord() && setFieldBytes(record_->messageToken, token, *this);
}

void KvoGmo3::setVersionSupported(const long version) {
  versionSupported.store(version, std::memory_order_relaxed);
}
