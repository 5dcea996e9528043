#ifndef KVOI_KVODLH_HPP
#define KVOI_KVODLH_HPP

/// \file
/// KvoDlh, the dead-letter header, and its record KVDLH.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kvohdr.hpp"
#include "kvostr.hpp"

/// The dead-letter header record: 172 bytes, version 1, 32-bit little-endian
/// integers, character fields without terminator when full. Its encoding,
/// character set and format describe the data behind the header. field8 is the
/// reason the message could not be delivered (a reason code, 0 by default); the
/// library only carries it (KvoDlh::reason, KvoDlh::setReason).
struct KVDLH {
  ///@{
  /// A field of the record, in the order in which the record travels.
  char structureId[4];
  std::int32_t version;
  std::int32_t field8;
  char destinationQueueName[48];
  char destinationQueueManagerName[48];
  std::int32_t encoding;
  std::int32_t characterSet;
  char format[8];
  std::int32_t putApplicationType;
  char putApplicationName[28];
  char putDate[8];
  char putTime[8];
  ///@}
};

static_assert(sizeof(KVDLH) == 172, "KVDLH is 172 bytes");
static_assert(offsetof(KVDLH, structureId) == 0 && offsetof(KVDLH, version) == 4 &&
                  offsetof(KVDLH, field8) == 8,
              "KVDLH header fields");
static_assert(offsetof(KVDLH, destinationQueueName) == 12 &&
                  offsetof(KVDLH, destinationQueueManagerName) == 60,
              "KVDLH destination fields");
static_assert(offsetof(KVDLH, encoding) == 108 && offsetof(KVDLH, characterSet) == 112 &&
                  offsetof(KVDLH, format) == 116,
              "KVDLH description fields");
static_assert(offsetof(KVDLH, putApplicationType) == 124 &&
                  offsetof(KVDLH, putApplicationName) == 128 && offsetof(KVDLH, putDate) == 156 &&
                  offsetof(KVDLH, putTime) == 164,
              "KVDLH origin fields");

/// The dead-letter header: a KVDLH record, written in front of the message data
/// under the format "KVDEAD  " and read back from the data pointer.
///
/// A new header holds structure id "DLH ", version 1, encoding 546, character
/// set 0, a format of 8 blanks, put application type 0 and empty (all NUL)
/// names, date and time. The record has no flags field: the header flags live
/// in the object, are copied with it, and never travel in a message.
///
/// copyOut and pasteIn follow the header protocol (KvoHdr) with the 172-byte
/// record. Getters and setters set no codes.
class KVOI_EXPORT KvoDlh : public KvoHdr {
public:
  /// A new header, as described above.
  KvoDlh();
  ///@{
  /// Codes, record and header flags equal the source's.
  KvoDlh(const KvoDlh& other);
  ~KvoDlh() override;
  KvoDlh& operator=(const KvoDlh& other);
  ///@}

  KVOI_NODISCARD bool copyOut(KvoMsg& message) override;
  KVOI_NODISCARD bool pasteIn(KvoMsg& message) override;

  long characterSet() const override { return record_.characterSet; }
  long encoding() const override { return record_.encoding; }
  /// The 8 characters of the format field, trailing blanks kept.
  KvoStr format() const override;
  long headerFlags() const override { return headerFlags_; }
  void setCharacterSet(const long characterSet) override {
    record_.characterSet = static_cast<std::int32_t>(characterSet);
  }
  void setEncoding(const long encoding) override {
    record_.encoding = static_cast<std::int32_t>(encoding);
  }
  /// Blank-padded.
  bool setFormat(const char* format) override;
  void setHeaderFlags(const long flags) override {
    headerFlags_ = static_cast<std::int32_t>(flags);
  }

  ///@{
  /// Text fields: getters stop at the first NUL and drop trailing blanks;
  /// setters cut at the field's width and pad with NUL (a null text empties the
  /// field). Each setter reports the copy's result, true for these fields.
  KvoStr destinationQueueName() const;
  bool setDestinationQueueName(const char* name);
  KvoStr destinationQueueManagerName() const;
  bool setDestinationQueueManagerName(const char* name);
  KvoStr putApplicationName() const;
  bool setPutApplicationName(const char* name);
  KvoStr putDate() const;
  bool setPutDate(const char* date);
  KvoStr putTime() const;
  bool setPutTime(const char* time);
  ///@}

  ///@{
  /// The put application type; the setter stores 32 bits.
  long putApplicationType() const { return record_.putApplicationType; }
  void setPutApplicationType(const long type) {
    record_.putApplicationType = static_cast<std::int32_t>(type);
  }
  ///@}

  ///@{
  /// The reason the message could not be delivered: the integer at offset 8, a
  /// reason code of the library's list or of whoever dead-lettered it. 0 in a
  /// new header; read and copied with the record; the setter stores 32 bits.
  long reason() const { return record_.field8; }
  void setReason(const long reason) { record_.field8 = static_cast<std::int32_t>(reason); }
  ///@}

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
  std::string_view destinationQueueNameView() const;
  bool setDestinationQueueNameView(std::string_view text);
  std::string_view destinationQueueManagerNameView() const;
  bool setDestinationQueueManagerNameView(std::string_view text);
  std::string_view putApplicationNameView() const;
  bool setPutApplicationNameView(std::string_view text);
  std::string_view putDateView() const;
  bool setPutDateView(std::string_view text);
  std::string_view putTimeView() const;
  bool setPutTimeView(std::string_view text);
  ///@}

private:
  std::int32_t headerFlags_ = 0;
  KVDLH record_{};
};

#endif
