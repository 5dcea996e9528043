#ifndef KVOI_KVOMTR_HPP
#define KVOI_KVOMTR_HPP

#include <cstdint>

#include "kvobin.hpp"
#include "kvoerr.hpp"

// The identifiers by which messages are tracked: accounting token (32 bytes),
// correlation, group and message identifiers (24 bytes each) and feedback.
//
// Standalone, a field has no storage until it is first set (its getter then
// returns an empty byte string, feedback 0) and the tracker owns what it
// allocates. Inside a message the fields are bound to the message descriptor's
// own fields for the tracker's whole life, so they are always set and the
// tracker allocates and frees nothing. After an assignment every field is set.
class KVOI_EXPORT KvoMtr : public virtual KvoErr {
public:
  static constexpr unsigned kAccountingTokenLength = 32;
  static constexpr unsigned kIdentifierLength = 24;

  KvoMtr() = default;
  KvoMtr(const KvoMtr& other);
  ~KvoMtr() override;
  KvoMtr& operator=(const KvoMtr& other);

  KvoBin accountingToken() const;
  KvoBin correlationId() const;
  KvoBin groupId() const;
  KvoBin messageId() const;
  long feedback() const;

  // Raw setters copy the field's width from bytes (zero bytes for null).
  // Validating setters take a byte string of exactly the field's width, or an
  // empty one for zero bytes; any other length fails with 6111.
  void setAccountingToken(const unsigned char* bytes);
  bool setAccountingToken(const KvoBin& bytes);
  void setCorrelationId(const unsigned char* bytes);
  bool setCorrelationId(const KvoBin& bytes);
  void setGroupId(const unsigned char* bytes);
  bool setGroupId(const KvoBin& bytes);
  void setMessageId(const unsigned char* bytes);
  bool setMessageId(const KvoBin& bytes);
  void setFeedback(const long feedback);

protected:
  // Binds the fields to storage that the caller owns and keeps for the
  // tracker's life; any storage the tracker owned before is freed.
  void bindFields(unsigned char* accountingToken, unsigned char* correlationId,
                  std::int32_t* feedback, unsigned char* groupId, unsigned char* messageId);
  // Forgets bound fields without freeing them.
  void unbindFields();

private:
  unsigned char* accountingToken_ = nullptr;
  unsigned char* correlationId_ = nullptr;
  std::int32_t* feedback_ = nullptr;
  unsigned char* groupId_ = nullptr;
  unsigned char* messageId_ = nullptr;
  bool bound_ = false;
};

#endif
