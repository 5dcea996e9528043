#ifndef KVOI_KVOHIH_HPP
#define KVOI_KVOHIH_HPP

/// \file
/// KvoHih, the transaction-database bridge header, and its record KVHIH.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kvobin.hpp"
#include "kvohdr.hpp"
#include "kvostr.hpp"

/// The transaction-database bridge header record: 84 bytes, version 1, 32-bit
/// little-endian integers, character fields without terminator when full. Its
/// encoding, character set and format describe the data behind the header; its
/// first 32 bytes are laid out as in every header that carries its own length
/// and flags. The three one-character settings and the reserved byte belong to
/// the bridge: they are defaulted and carried, never interpreted here.
struct KVHIH {
  ///@{
  /// A field of the record, in the order in which the record travels.
  char structureId[4];
  std::int32_t version;
  std::int32_t structureLength;
  std::int32_t encoding;
  std::int32_t characterSet;
  char format[8];
  std::int32_t flags;
  char logicalTerminalOverride[8];
  char messageFormatServicesMapName[8];
  char replyToFormat[8];
  char authenticator[8];
  unsigned char transactionInstanceId[16];
  char firstSetting;
  char secondSetting;
  char thirdSetting;
  char reserved;
  ///@}
};

static_assert(sizeof(KVHIH) == 84, "KVHIH is 84 bytes");
static_assert(kvoHasSharedHeaderLayout<KVHIH>(), "KVHIH header and description fields");
static_assert(offsetof(KVHIH, logicalTerminalOverride) == 32 &&
                  offsetof(KVHIH, messageFormatServicesMapName) == 40 &&
                  offsetof(KVHIH, replyToFormat) == 48 && offsetof(KVHIH, authenticator) == 56,
              "KVHIH text fields");
static_assert(offsetof(KVHIH, transactionInstanceId) == 64 &&
                  offsetof(KVHIH, firstSetting) == 80 && offsetof(KVHIH, secondSetting) == 81 &&
                  offsetof(KVHIH, thirdSetting) == 82 && offsetof(KVHIH, reserved) == 83,
              "KVHIH transaction fields");

/// The transaction-database bridge header: a KVHIH record, written in front of
/// the message data under the format "KVHLX   " and read back from the data
/// pointer.
///
/// A new header holds structure id "HIH ", version 1, length 84, encoding 546,
/// character set 0, a format of 8 blanks, flags 0, blanks in the four 8-character
/// text fields, a zero transaction instance identifier, and the settings blank,
/// '0' and 'C' followed by a blank reserved byte. The header flags are the
/// record's own field, so they travel with it.
///
/// copyOut and pasteIn follow the header protocol (KvoHdr) with the 84-byte
/// record. A successful pasteIn replaces the whole record, settings and
/// reserved byte included.
class KVOI_EXPORT KvoHih : public KvoHdr {
public:
  /// A new header, as described above.
  KvoHih();
  ///@{
  /// Codes and record equal the source's.
  KvoHih(const KvoHih& other);
  ~KvoHih() override;
  KvoHih& operator=(const KvoHih& other);
  ///@}

  KVOI_NODISCARD bool copyOut(KvoMsg& message) override;
  KVOI_NODISCARD bool pasteIn(KvoMsg& message) override;

  long characterSet() const override { return record_.characterSet; }
  long encoding() const override { return record_.encoding; }
  /// The 8 characters of the format field, trailing blanks kept.
  KvoStr format() const override;
  long headerFlags() const override { return record_.flags; }
  void setCharacterSet(const long characterSet) override {
    record_.characterSet = static_cast<std::int32_t>(characterSet);
  }
  void setEncoding(const long encoding) override {
    record_.encoding = static_cast<std::int32_t>(encoding);
  }
  /// Blank-padded.
  bool setFormat(const char* format) override;
  void setHeaderFlags(const long flags) override {
    record_.flags = static_cast<std::int32_t>(flags);
  }

  ///@{
  /// Text fields, 8 characters each, cut at the width; a null text counts as
  /// empty. Each setter reports the copy's result, true for these fields.
  /// Getters return the characters up to the first NUL, then:
  /// logical terminal override and map name: padded with NUL, trailing blanks
  /// dropped; reply-to format: padded with blanks, blanks kept; authenticator:
  /// padded with NUL, blanks kept (a field that arrives blank-padded comes
  /// back with its blanks).
  KvoStr logicalTerminalOverride() const;
  bool setLogicalTerminalOverride(const char* name);
  KvoStr messageFormatServicesMapName() const;
  bool setMessageFormatServicesMapName(const char* name);
  KvoStr replyToFormat() const;
  bool setReplyToFormat(const char* format);
  KvoStr authenticator() const;
  bool setAuthenticator(const char* authenticator);
  ///@}

  /// The 16 bytes of the transaction instance identifier.
  KvoBin transactionInstanceId() const;
  /// Copies 16 bytes from id; null gives 16 zero bytes.
  void setTransactionInstanceId(const unsigned char* id);
  /// A byte string of 16 bytes is copied, an empty one gives 16 zero bytes;
  /// any other length fails with 6111 and leaves the field as it was.
  KVOI_NODISCARD bool setTransactionInstanceId(const KvoBin& id);

  ///@{
  /// Copy-free access to the text fields. A view getter gives the characters
  /// of the getter of the same name (up to the first NUL, trailing blanks
  /// removed where that getter removes them) as a view of the field's own
  /// bytes, valid until the field next changes or the object goes; it takes no
  /// storage. A view setter writes the bytes that the setter of the same name
  /// writes from the view's characters as a text (up to a NUL within the
  /// view), and reports a cut text in the same way, without scanning for a
  /// terminator.
  std::string_view formatView() const;
  bool setFormatView(std::string_view text);
  std::string_view logicalTerminalOverrideView() const;
  bool setLogicalTerminalOverrideView(std::string_view text);
  std::string_view messageFormatServicesMapNameView() const;
  bool setMessageFormatServicesMapNameView(std::string_view text);
  std::string_view replyToFormatView() const;
  bool setReplyToFormatView(std::string_view text);
  std::string_view authenticatorView() const;
  bool setAuthenticatorView(std::string_view text);
  ///@}

private:
  KVHIH record_{};
};

#endif
