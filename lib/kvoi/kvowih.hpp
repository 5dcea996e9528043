#ifndef KVOI_KVOWIH_HPP
#define KVOI_KVOWIH_HPP

/// \file
/// KvoWih, the work information header, and its record KVWIH.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kvobin.hpp"
#include "kvohdr.hpp"
#include "kvostr.hpp"

/// The work information header record: 120 bytes, version 1, 32-bit
/// little-endian integers, character fields without terminator when full. Its
/// encoding, character set and format describe the data behind the header; its
/// first 32 bytes are laid out as in every header that carries its own length
/// and flags. The 32 reserved bytes are carried, never interpreted here.
struct KVWIH {
  ///@{
  /// A field of the record, in the order in which the record travels.
  char structureId[4];
  std::int32_t version;
  std::int32_t structureLength;
  std::int32_t encoding;
  std::int32_t characterSet;
  char format[8];
  std::int32_t flags;
  char serviceName[32];
  char serviceStep[8];
  unsigned char messageToken[16];
  unsigned char reserved[32];
  ///@}
};

static_assert(sizeof(KVWIH) == 120, "KVWIH is 120 bytes");
static_assert(kvoHasSharedHeaderLayout<KVWIH>(), "KVWIH header and description fields");
static_assert(offsetof(KVWIH, serviceName) == 32 && offsetof(KVWIH, serviceStep) == 64 &&
                  offsetof(KVWIH, messageToken) == 72 && offsetof(KVWIH, reserved) == 88,
              "KVWIH work fields");

/// The work information header: a KVWIH record, written in front of the message
/// data under the format "KVHWIH  " and read back from the data pointer.
///
/// A new header holds structure id "WIH ", version 1, length 120, encoding 546,
/// character set 0, a format of 8 blanks, flags 0, a blank service name and
/// service step, a zero message token and 32 NUL reserved bytes. The header
/// flags are the record's own field, so they travel with it. The reserved bytes
/// that a pasteIn or an assignment brings are written unchanged by copyOut.
///
/// copyOut and pasteIn follow the header protocol (KvoHdr) with the 120-byte
/// record.
class KVOI_EXPORT KvoWih : public KvoHdr {
public:
  /// A new header, as described above.
  KvoWih();
  ///@{
  /// Codes and record equal the source's, reserved bytes included.
  KvoWih(const KvoWih& other);
  ~KvoWih() override;
  KvoWih& operator=(const KvoWih& other);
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
  /// Text fields (service name 32 characters, service step 8): setters cut at
  /// the width and pad with blanks (a null text gives all blanks) and report
  /// the copy's result, true for these fields; getters return the characters
  /// up to the first NUL with their trailing blanks kept.
  KvoStr serviceName() const;
  bool setServiceName(const char* name);
  KvoStr serviceStep() const;
  bool setServiceStep(const char* step);
  ///@}

  /// The 16 bytes of the message token.
  KvoBin messageToken() const;
  /// Copies 16 bytes from token; null gives 16 zero bytes.
  void setMessageToken(const unsigned char* token);
  /// A byte string of 16 bytes is copied, an empty one gives 16 zero bytes;
  /// any other length fails with 6111 and leaves the token as it was.
  KVOI_NODISCARD bool setMessageToken(const KvoBin& token);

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
  std::string_view serviceNameView() const;
  bool setServiceNameView(std::string_view text);
  std::string_view serviceStepView() const;
  bool setServiceStepView(std::string_view text);
  ///@}

private:
  KVWIH record_{};
};

#endif
