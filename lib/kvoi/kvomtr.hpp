#ifndef KVOI_KVOMTR_HPP
#define KVOI_KVOMTR_HPP

/// \file
/// KvoMtr, the message tracker.

#include <cstdint>

#include "kvobin.hpp"
#include "kvoerr.hpp"

/// The identifiers by which messages are tracked: accounting token (32 bytes),
/// correlation, group and message identifiers (24 bytes each) and feedback.
///
/// Standalone, a field has no storage until it is first set (its getter then
/// returns an empty byte string, feedback 0) and the tracker owns what it
/// allocates. Inside a message the fields are bound to the message descriptor's
/// own fields for the tracker's whole life, so they are always set and the
/// tracker allocates and frees nothing. After an assignment every field is set.
///
/// Storage that cannot be obtained leaves the field unset: the raw setters
/// and setFeedback have no way to say so; the validating setters and
/// assignment report 2071 with KVCC_FAILED.
class KVOI_EXPORT KvoMtr : public virtual KvoErr {
public:
  ///@{
  /// The widths in bytes of the accounting token and of the three identifiers.
  static constexpr unsigned kAccountingTokenLength = 32;
  static constexpr unsigned kIdentifierLength = 24;
  ///@}

  /// A standalone tracker, every field unset.
  KvoMtr() = default;
  /// An unset tracker, then assignment.
  KvoMtr(const KvoMtr& other);
  /// Frees what a standalone tracker allocated.
  ~KvoMtr() override;
  /// Codes copied, then all five fields: those unset in other become zero
  /// bytes (feedback 0), so every field of the target is set afterwards.
  KvoMtr& operator=(const KvoMtr& other);

  ///@{
  /// Full-width copies of the fields; empty while a field is unset.
  KvoBin accountingToken() const;
  KvoBin correlationId() const;
  KvoBin groupId() const;
  KvoBin messageId() const;
  long feedback() const;
  ///@}

  ///@{
  /// Raw setters copy the field's width from bytes (zero bytes for null); bytes
  /// must point at at least that many. No codes are set.
  /// Validating setters take a byte string of exactly the field's width, or an
  /// empty one for zero bytes; any other length fails with 6111 and leaves the
  /// field as it was (a field never set stays unset).
  void setAccountingToken(const unsigned char* bytes);
  KVOI_NODISCARD bool setAccountingToken(const KvoBin& bytes);
  void setCorrelationId(const unsigned char* bytes);
  KVOI_NODISCARD bool setCorrelationId(const KvoBin& bytes);
  void setGroupId(const unsigned char* bytes);
  KVOI_NODISCARD bool setGroupId(const KvoBin& bytes);
  void setMessageId(const unsigned char* bytes);
  KVOI_NODISCARD bool setMessageId(const KvoBin& bytes);
  void setFeedback(const long feedback);
  ///@}

protected:
  /// Binds the fields to storage that the caller owns and keeps for the
  /// tracker's life; any storage the tracker owned before is freed.
  void bindFields(unsigned char* accountingToken, unsigned char* correlationId,
                  std::int32_t* feedback, unsigned char* groupId, unsigned char* messageId);
  /// Forgets bound fields without freeing them.
  void unbindFields();

private:
  /// The field's storage, allocated on first use; null when it cannot be had.
  static unsigned char* storage(unsigned char*& field, unsigned width);
  /// The raw setter's work; false when the field has no storage.
  KVOI_NODISCARD static bool storeBytes(unsigned char*& field, unsigned width,
                                        const unsigned char* bytes);
  KVOI_NODISCARD bool storeBytes(unsigned char*& field, unsigned width, const KvoBin& bytes);
  KVOI_NODISCARD bool storeFeedback(long feedback);
  void freeFields();

  unsigned char* accountingToken_ = nullptr;
  unsigned char* correlationId_ = nullptr;
  std::int32_t* feedback_ = nullptr;
  unsigned char* groupId_ = nullptr;
  unsigned char* messageId_ = nullptr;
  bool bound_ = false;
};

#endif
