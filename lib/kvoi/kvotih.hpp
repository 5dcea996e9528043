#ifndef KVOI_KVOTIH_HPP
#define KVOI_KVOTIH_HPP

/// \file
/// KvoTih, the transaction-server bridge header, and its record KVTIH.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kvobin.hpp"
#include "kvohdr.hpp"
#include "kvostr.hpp"

/// The transaction-server bridge header record: 180 bytes in version 2, of
/// which version 1 is the first 164; 32-bit little-endian integers, character
/// fields without terminator when full, the facility token as raw bytes. Its
/// encoding, character set and format describe the data behind the header.
/// The fieldNNN and reservedNNN members (named by their offset) belong to the
/// bridge: they are defaulted and carried, never interpreted here.
struct KVTIH {
  ///@{
  /// A field of the record, in the order in which the record travels.
  char structureId[4];
  std::int32_t version;
  std::int32_t structureLength;
  std::int32_t encoding;
  std::int32_t characterSet;
  char format[8];
  std::int32_t flags;
  std::int32_t bridgeReturnCode;
  std::int32_t bridgeCompletionCode;
  std::int32_t bridgeReasonCode;
  std::int32_t UOWControl;
  std::int32_t getWaitInterval;
  std::int32_t linkType;
  std::int32_t outputDataLength;
  std::int32_t facilityKeepTime;
  std::int32_t ADSDescriptor;
  std::int32_t conversationalTask;
  std::int32_t taskEndStatus;
  unsigned char facilityToken[8];
  char function[4];
  char bridgeAbendCode[4];
  char authenticator[8];
  char reserved100[8];
  char replyToFormat[8];
  char field116[4];
  char field120[4];
  char transactionIdentifier[4];
  char facilityLike[4];
  char attentionIdentifier[4];
  char startCode[4];
  char bridgeCancelCode[4];
  char nextTransactionIdentifier[4];
  char reserved148[8];
  char reserved156[8];
  ///@}
  ///@{
  /// Version 2 only.
  std::int32_t cursorPosition;
  std::int32_t bridgeErrorOffset;
  std::int32_t field172;
  std::int32_t reserved176;
  ///@}
};

static_assert(sizeof(KVTIH) == 180, "KVTIH is 180 bytes");
static_assert(kvoHasSharedHeaderLayout<KVTIH>(), "KVTIH header and description fields");
static_assert(offsetof(KVTIH, bridgeReturnCode) == 32 &&
                  offsetof(KVTIH, bridgeCompletionCode) == 36 &&
                  offsetof(KVTIH, bridgeReasonCode) == 40 && offsetof(KVTIH, UOWControl) == 44 &&
                  offsetof(KVTIH, getWaitInterval) == 48 && offsetof(KVTIH, linkType) == 52,
              "KVTIH control fields");
static_assert(offsetof(KVTIH, outputDataLength) == 56 &&
                  offsetof(KVTIH, facilityKeepTime) == 60 &&
                  offsetof(KVTIH, ADSDescriptor) == 64 &&
                  offsetof(KVTIH, conversationalTask) == 68 &&
                  offsetof(KVTIH, taskEndStatus) == 72 && offsetof(KVTIH, facilityToken) == 76,
              "KVTIH task fields");
static_assert(offsetof(KVTIH, function) == 84 && offsetof(KVTIH, bridgeAbendCode) == 88 &&
                  offsetof(KVTIH, authenticator) == 92 && offsetof(KVTIH, reserved100) == 100 &&
                  offsetof(KVTIH, replyToFormat) == 108 && offsetof(KVTIH, field116) == 116 &&
                  offsetof(KVTIH, field120) == 120,
              "KVTIH text fields");
static_assert(offsetof(KVTIH, transactionIdentifier) == 124 &&
                  offsetof(KVTIH, facilityLike) == 128 &&
                  offsetof(KVTIH, attentionIdentifier) == 132 &&
                  offsetof(KVTIH, startCode) == 136 && offsetof(KVTIH, bridgeCancelCode) == 140 &&
                  offsetof(KVTIH, nextTransactionIdentifier) == 144 &&
                  offsetof(KVTIH, reserved148) == 148 && offsetof(KVTIH, reserved156) == 156,
              "KVTIH transaction fields");
static_assert(offsetof(KVTIH, cursorPosition) == 164 &&
                  offsetof(KVTIH, bridgeErrorOffset) == 168 && offsetof(KVTIH, field172) == 172 &&
                  offsetof(KVTIH, reserved176) == 176,
              "KVTIH version-2 fields");

/// The transaction-server bridge header: a KVTIH record in storage of the
/// object's own, written in front of the message data under the format
/// "KVTXRN  " and read back from the data pointer.
///
/// A new header is version 2, structure length 180, encoding 546, character
/// set 0, a format of 8 blanks, flags 0, unit-of-work control 273, get wait
/// interval -2, link type 1, output data length -1, the other integers 0, a
/// zero facility token and blanks in every character field. The header flags
/// are the record's own field, so they travel with it.
///
/// The record's version decides what copyOut writes: version 1 the first 164
/// bytes, version 2 all 180; any other version fails with 6128 before anything
/// changes. The structure-length field goes into the message as the length
/// written (164 or 180), while the record's own field keeps what it held (180
/// from construction, or what pasteIn brought). pasteIn reads as many bytes
/// as the version that the message itself carries says (164 or 180), whatever
/// the object's version was, and fails with 6128 for any other version, with
/// 6114 when fewer bytes remain than that version needs, and otherwise as the
/// header protocol (KvoHdr) says; after every failure the record, the
/// message's description and its data pointer are as they were.
///
/// When the record's storage cannot be obtained at construction the object
/// holds none and reports 2071 with KVCC_FAILED: every operation with a result
/// then fails with 2071 without touching a message, integer getters return 0,
/// text and byte getters an empty string, and setters without a result do
/// nothing. Copying such an object gives another without a record; assigning a
/// healthy one obtains the record.
///
/// Setters check nothing beyond what their comments say.
class KVOI_EXPORT KvoTih : public KvoHdr {
public:
  /// A new header of version 2, as described above, or none and 2071.
  KvoTih();
  ///@{
  /// Codes and record equal the source's, in a record of the copy's own.
  KvoTih(const KvoTih& other);
  ~KvoTih() override;
  KvoTih& operator=(const KvoTih& other);
  ///@}
  ///@{
  /// Takes over the other's record and codes (the target's record is freed);
  /// the other is left without a record, its codes as they were: getters give
  /// empty values, and every other operation fails with 2071 until it is
  /// assigned from a header with a record.
  KvoTih(KvoTih&& other) noexcept;
  KvoTih& operator=(KvoTih&& other) noexcept;
  ///@}

  KVOI_NODISCARD bool copyOut(KvoMsg& message) override;
  KVOI_NODISCARD bool pasteIn(KvoMsg& message) override;

  long characterSet() const override { return get(&KVTIH::characterSet); }
  long encoding() const override { return get(&KVTIH::encoding); }
  /// The 8 characters of the format field, trailing blanks kept.
  KvoStr format() const override;
  long headerFlags() const override { return get(&KVTIH::flags); }
  void setCharacterSet(const long characterSet) override {
    set(&KVTIH::characterSet, characterSet);
  }
  void setEncoding(const long encoding) override { set(&KVTIH::encoding, encoding); }
  /// Blank-padded.
  KVOI_NODISCARD bool setFormat(const char* format) override;
  void setHeaderFlags(const long flags) override { set(&KVTIH::flags, flags); }

  /// The record's version, 1 or 2.
  long version() const { return get(&KVTIH::version); }
  /// Versions 1 and 2 are stored; any other fails with 6128 and leaves the
  /// record as it was. Only the version field changes.
  KVOI_NODISCARD bool setVersion(const long version);

  ///@{
  /// Integer fields set by the application.
  long UOWControl() const { return get(&KVTIH::UOWControl); }
  void setUOWControl(const long control) { set(&KVTIH::UOWControl, control); }
  long getWaitInterval() const { return get(&KVTIH::getWaitInterval); }
  void setGetWaitInterval(const long interval) { set(&KVTIH::getWaitInterval, interval); }
  long linkType() const { return get(&KVTIH::linkType); }
  void setLinkType(const long type) { set(&KVTIH::linkType, type); }
  long outputDataLength() const { return get(&KVTIH::outputDataLength); }
  void setOutputDataLength(const long length) { set(&KVTIH::outputDataLength, length); }
  long facilityKeepTime() const { return get(&KVTIH::facilityKeepTime); }
  void setFacilityKeepTime(const long time) { set(&KVTIH::facilityKeepTime, time); }
  long ADSDescriptor() const { return get(&KVTIH::ADSDescriptor); }
  void setADSDescriptor(const long descriptor) { set(&KVTIH::ADSDescriptor, descriptor); }
  long conversationalTask() const { return get(&KVTIH::conversationalTask); }
  void setConversationalTask(const long task) { set(&KVTIH::conversationalTask, task); }
  ///@}
  ///@{
  /// Version 2 only: not written by a version-1 header.
  long cursorPosition() const { return get(&KVTIH::cursorPosition); }
  void setCursorPosition(const long position) { set(&KVTIH::cursorPosition, position); }
  ///@}

  ///@{
  /// Integer fields that only the bridge fills, brought by pasteIn.
  long bridgeReturnCode() const { return get(&KVTIH::bridgeReturnCode); }
  long bridgeCompletionCode() const { return get(&KVTIH::bridgeCompletionCode); }
  long bridgeReasonCode() const { return get(&KVTIH::bridgeReasonCode); }
  long taskEndStatus() const { return get(&KVTIH::taskEndStatus); }
  long bridgeErrorOffset() const { return get(&KVTIH::bridgeErrorOffset); }
  ///@}

  ///@{
  /// Text fields: setters cut at the width and pad with blanks (a null text
  /// gives all blanks) and report the copy's result, true for these fields;
  /// getters return the characters up to the first NUL with their trailing
  /// blanks kept. Widths: authenticator and reply-to format 8, the others 4.
  KvoStr authenticator() const;
  KVOI_NODISCARD bool setAuthenticator(const char* authenticator);
  KvoStr replyToFormat() const;
  KVOI_NODISCARD bool setReplyToFormat(const char* format);
  KvoStr transactionIdentifier() const;
  KVOI_NODISCARD bool setTransactionIdentifier(const char* identifier);
  KvoStr facilityLike() const;
  KVOI_NODISCARD bool setFacilityLike(const char* facilityLike);
  KvoStr attentionIdentifier() const;
  KVOI_NODISCARD bool setAttentionIdentifier(const char* identifier);
  KvoStr startCode() const;
  KVOI_NODISCARD bool setStartCode(const char* code);
  KvoStr bridgeCancelCode() const;
  KVOI_NODISCARD bool setBridgeCancelCode(const char* code);
  ///@}
  ///@{
  /// Text fields that only the bridge fills, brought by pasteIn.
  KvoStr function() const;
  KvoStr bridgeAbendCode() const;
  KvoStr nextTransactionIdentifier() const;
  ///@}

  /// The 8 bytes of the facility token.
  KvoBin facilityToken() const;
  /// Copies 8 bytes from token; null gives 8 zero bytes.
  void setFacilityToken(const unsigned char* token);
  /// A byte string of 8 bytes is copied, an empty one gives 8 zero bytes; any
  /// other length fails with 6111 and leaves the token as it was.
  KVOI_NODISCARD bool setFacilityToken(const KvoBin& token);

  ///@{
  /// Copy-free access to the text fields. A view getter gives the characters
  /// of the getter of the same name (up to the first NUL, trailing blanks
  /// removed where that getter removes them) as a view of the field's own
  /// bytes, valid until the field next changes or the object goes; it takes no
  /// storage. A view setter writes the bytes that the setter of the same name
  /// writes from the view's characters as a text (up to a NUL within the
  /// view), and reports a cut text in the same way, without scanning for a
  /// terminator. Without a record the views are empty and the setters fail
  /// with 2071.
  std::string_view formatView() const;
  KVOI_NODISCARD bool setFormatView(std::string_view text);
  std::string_view authenticatorView() const;
  KVOI_NODISCARD bool setAuthenticatorView(std::string_view text);
  std::string_view replyToFormatView() const;
  KVOI_NODISCARD bool setReplyToFormatView(std::string_view text);
  std::string_view transactionIdentifierView() const;
  KVOI_NODISCARD bool setTransactionIdentifierView(std::string_view text);
  std::string_view facilityLikeView() const;
  KVOI_NODISCARD bool setFacilityLikeView(std::string_view text);
  std::string_view attentionIdentifierView() const;
  KVOI_NODISCARD bool setAttentionIdentifierView(std::string_view text);
  std::string_view startCodeView() const;
  KVOI_NODISCARD bool setStartCodeView(std::string_view text);
  std::string_view bridgeCancelCodeView() const;
  KVOI_NODISCARD bool setBridgeCancelCodeView(std::string_view text);
  std::string_view functionView() const;
  std::string_view bridgeAbendCodeView() const;
  std::string_view nextTransactionIdentifierView() const;
  ///@}

private:
  long get(std::int32_t KVTIH::*field) const { return hasRecord() ? record_->*field : 0; }
  void set(std::int32_t KVTIH::*field, long value) {
    if (hasRecord()) {
      record_->*field = static_cast<std::int32_t>(value);
    }
  }
  ///@{
  /// A character field's text, blanks kept; empty without a record.
  template <std::size_t Width>
  KvoStr text(const char (KVTIH::*field)[Width]) const;
  ///@}
  ///@{
  /// Writes a blank-padded character field; fails with 2071 without a record.
  template <std::size_t Width>
  KVOI_NODISCARD bool setText(char (KVTIH::*field)[Width], const char* text);
  ///@}
  /// Whether the object holds its record (its storage was obtained).
  bool hasRecord() const { return record_ != nullptr; }
  /// The guard of the operations that need the record: false, with 2071 and
  /// KVCC_FAILED, when the object holds none.
  KVOI_NODISCARD bool requireRecord();

  std::int32_t highestVersion_;
  KVTIH* record_;
};

#endif
