/*
 * Holds five tracking fields behind pointers, a null pointer meaning unset, so one set of code
 * serves both storage the tracker allocates and storage bound by a derived class. Setters and
 * assignment go through storeBytes or storeFeedback, which obtain missing storage and then write
 * through the pointer. The bound_ flag matters only when fields are released: it decides whether
 * the arrays are deleted or merely forgotten.
 */
#include "kvomtr.hpp"

#include <new>

#include "internal/fields.hpp"

namespace {
KvoBin fieldBytes(const unsigned char* field, unsigned width) {
  return field == nullptr ? KvoBin() : kvoi_internal::fieldBytes(field, width);
}
} // namespace

// The field pointers start null, so the assignment allocates separate arrays and the two trackers
// share no storage.
KvoMtr::KvoMtr(const KvoMtr& other) : KvoErr() { *this = other; }

KvoMtr::~KvoMtr() { freeFields(); }

// Unset fields are null, which delete[] accepts. Ending in unbindFields leaves every pointer null
// and bound_ false, so a second call does nothing.
void KvoMtr::freeFields() {
  if (!bound_) {
    delete[] accountingToken_;
    delete[] correlationId_;
    delete[] feedback_;
    delete[] groupId_;
    delete[] messageId_;
  }
  unbindFields();
}

void KvoMtr::bindFields(unsigned char* accountingToken, unsigned char* correlationId,
                        std::int32_t* feedback, unsigned char* groupId, unsigned char* messageId) {
  // Must come before the pointers are overwritten, as they are the only record of arrays the
  // tracker owns.
  freeFields();
  accountingToken_ = accountingToken;
  correlationId_ = correlationId;
  feedback_ = feedback;
  groupId_ = groupId;
  messageId_ = messageId;
  bound_ = true;
}

void KvoMtr::unbindFields() {
  accountingToken_ = correlationId_ = groupId_ = messageId_ = nullptr;
  feedback_ = nullptr;
  bound_ = false;
}

KvoMtr& KvoMtr::operator=(const KvoMtr& other) {
  if (this == &other) {
    return *this;
  }
  // Codes come first, so that a storage failure below replaces the copied ones.
  KvoErr::operator=(other);
  // Straight from the source's storage: going through its getters would
  // need a byte string per field, and one that could not get storage would
  // arrive empty and quietly zero the field.
  bool stored = storeBytes(accountingToken_, kAccountingTokenLength, other.accountingToken_);
  // The store stands left of && so that it runs even after an earlier field has failed.
  stored = storeBytes(correlationId_, kIdentifierLength, other.correlationId_) && stored;
  stored = storeFeedback(other.feedback()) && stored;
  stored = storeBytes(groupId_, kIdentifierLength, other.groupId_) && stored;
  stored = storeBytes(messageId_, kIdentifierLength, other.messageId_) && stored;
  if (!stored) {
    setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  }
  return *this;
}

KvoBin KvoMtr::accountingToken() const {
  return fieldBytes(accountingToken_, kAccountingTokenLength);
}

KvoBin KvoMtr::correlationId() const { return fieldBytes(correlationId_, kIdentifierLength); }

KvoBin KvoMtr::groupId() const { return fieldBytes(groupId_, kIdentifierLength); }

KvoBin KvoMtr::messageId() const { return fieldBytes(messageId_, kIdentifierLength); }

long KvoMtr::feedback() const { return feedback_ == nullptr ? 0 : *feedback_; }

// Takes the pointer by reference so that a new array lands in the member itself. New bytes are
// uninitialised, and the caller must fill them or free them.
unsigned char* KvoMtr::storage(unsigned char*& field, unsigned width) {
  if (field == nullptr) {
    field = new (std::nothrow) unsigned char[width];
  }
  return field;
}

bool KvoMtr::storeBytes(unsigned char*& field, unsigned width, const unsigned char* bytes) {
  if (storage(field, width) == nullptr) {
    return false;
  }
  kvoi_internal::setFieldBytes(field, width, bytes);
  return true;
}

bool KvoMtr::storeBytes(unsigned char*& field, unsigned width, const KvoBin& bytes) {
  // Read before storage() makes the field non-null. With a 10-byte value for an unset 24-byte
  // group identifier, the new array is deleted again; a field already set, bound ones included, is
  // never deleted here.
  const bool wasSet = field != nullptr;
  if (storage(field, width) == nullptr) {
    setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    return false;
  }
  if (!kvoi_internal::setFieldBytes(field, width, bytes, *this)) {
    // Storage just obtained holds no value yet: the field stays unset rather
    // than showing undefined bytes.
    if (!wasSet) {
      delete[] field;
      field = nullptr;
    }
    return false;
  }
  return true;
}

// The field is 32 bits wide, so a value outside that range is not preserved where long is wider.
bool KvoMtr::storeFeedback(long feedback) {
  if (feedback_ == nullptr) {
    // An array of one, as all of the tracker's storage.
    feedback_ = new (std::nothrow) std::int32_t[1];
    if (feedback_ == nullptr) {
      return false;
    }
  }
  *feedback_ = static_cast<std::int32_t>(feedback);
  return true;
}

// The raw setters have no result: a field that cannot get storage stays unset.
void KvoMtr::setAccountingToken(const unsigned char* bytes) {
  static_cast<void>(storeBytes(accountingToken_, kAccountingTokenLength, bytes));
}

bool KvoMtr::setAccountingToken(const KvoBin& bytes) {
  return storeBytes(accountingToken_, kAccountingTokenLength, bytes);
}

void KvoMtr::setCorrelationId(const unsigned char* bytes) {
  static_cast<void>(storeBytes(correlationId_, kIdentifierLength, bytes));
}

bool KvoMtr::setCorrelationId(const KvoBin& bytes) {
  return storeBytes(correlationId_, kIdentifierLength, bytes);
}

void KvoMtr::setGroupId(const unsigned char* bytes) {
  static_cast<void>(storeBytes(groupId_, kIdentifierLength, bytes));
}

bool KvoMtr::setGroupId(const KvoBin& bytes) {
  return storeBytes(groupId_, kIdentifierLength, bytes);
}

void KvoMtr::setMessageId(const unsigned char* bytes) {
  static_cast<void>(storeBytes(messageId_, kIdentifierLength, bytes));
}

bool KvoMtr::setMessageId(const KvoBin& bytes) {
  return storeBytes(messageId_, kIdentifierLength, bytes);
}

// When storage is refused the result is dropped, and feedback() goes on returning 0.
void KvoMtr::setFeedback(const long feedback) { static_cast<void>(storeFeedback(feedback)); }
