#ifndef KVOI_KVORFH_HPP
#define KVOI_KVORFH_HPP

/// \file
/// KvoRfh, the reference message header, and its record KVRMH.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kvobin.hpp"
#include "kvohdr.hpp"
#include "kvostr.hpp"

/// The fixed part of the reference message header: 108 bytes, 32-bit
/// little-endian integers, character fields without terminator when full. Four
/// texts of any length travel behind it; each length and offset pair locates
/// one of them, the offset counted from the first byte of the header, and
/// structureLength is the length of the whole header on the wire. The version
/// and the three tail values belong to the queuing system: they are defaulted
/// and carried, never interpreted here.
struct KVRMH {
  ///@{
  /// A field of the record, in the order in which the record travels.
  char structureId[4];
  std::int32_t version;
  std::int32_t structureLength;
  std::int32_t encoding;
  std::int32_t characterSet;
  char format[8];
  std::int32_t flags;
  char referenceType[8];
  unsigned char instanceId[24];
  std::int32_t sourceEnvironmentLength;
  std::int32_t sourceEnvironmentOffset;
  std::int32_t sourceNameLength;
  std::int32_t sourceNameOffset;
  std::int32_t destinationEnvironmentLength;
  std::int32_t destinationEnvironmentOffset;
  std::int32_t destinationNameLength;
  std::int32_t destinationNameOffset;
  std::int32_t tailValue1;
  std::int32_t tailValue2;
  std::int32_t tailValue3;
  ///@}
};

static_assert(sizeof(KVRMH) == 108, "KVRMH is 108 bytes");
static_assert(kvoHasSharedHeaderLayout<KVRMH>(), "KVRMH header and description fields");
static_assert(offsetof(KVRMH, referenceType) == 32 && offsetof(KVRMH, instanceId) == 40,
              "KVRMH reference fields");
static_assert(offsetof(KVRMH, sourceEnvironmentLength) == 64 &&
                  offsetof(KVRMH, sourceEnvironmentOffset) == 68 &&
                  offsetof(KVRMH, sourceNameLength) == 72 &&
                  offsetof(KVRMH, sourceNameOffset) == 76,
              "KVRMH source fields");
static_assert(offsetof(KVRMH, destinationEnvironmentLength) == 80 &&
                  offsetof(KVRMH, destinationEnvironmentOffset) == 84 &&
                  offsetof(KVRMH, destinationNameLength) == 88 &&
                  offsetof(KVRMH, destinationNameOffset) == 92,
              "KVRMH destination fields");
static_assert(offsetof(KVRMH, tailValue1) == 96 && offsetof(KVRMH, tailValue2) == 100 &&
                  offsetof(KVRMH, tailValue3) == 104,
              "KVRMH tail fields");

/// The reference message header: a KVRMH fixed part followed by four texts,
/// written in front of the message data under the format "KVHREF  " and read
/// back from the data pointer.
///
/// A new header holds structure id "RMH ", version 1, encoding 546, character
/// set 0, a format of 8 blanks, header flags 1, an empty (all NUL) reference
/// type, a zero instance identifier, tail values 0 and four empty texts. The
/// header flags are the fixed part's own field, so they travel with it.
///
/// copyOut lays the texts out behind the fixed part, in the order source
/// environment, source name, destination environment, destination name, with
/// nothing between them, and stores their lengths and offsets and the
/// structure length in the fixed part; a header with four empty texts is 108
/// bytes. A header longer than 2^31-1 bytes cannot be described by its own
/// length field and fails with 2071 before anything changes. A buffer without
/// room for the header and the data (6113, or 2071 when it cannot grow) keeps
/// the new layout in the fixed part and leaves the message and the rest of the
/// header as they were.
///
/// pasteIn makes the checks of the header protocol (KvoHdr), the bytes that
/// must remain being the 108 of the fixed part. It then takes the fixed part and each text that lies wholly
/// within the data after the data pointer, wherever its offset puts it (inside
/// the fixed part too); a text whose length is 0 or less keeps its value. A
/// text outside the data fails with 6114 once the other texts are taken; a
/// structureLength that ends before the last text fails with 6123, and one
/// that runs past the data with 6114, as the data pointer never moves beyond
/// the data; a text whose storage cannot be obtained fails at once with 2071
/// and keeps its value. After these later failures what was read stays in the
/// header, while the data pointer, the message's description and the
/// message's codes are as they were. On success the data pointer moves on by
/// structureLength, skipping any bytes that it counts behind the last text.
///
/// A text setter that cannot obtain storage keeps the old text and sets 2071
/// with KVCC_FAILED; so does a copy or assignment that cannot copy a text,
/// which leaves that text empty.
class KVOI_EXPORT KvoRfh : public KvoHdr {
public:
  /// A new header, as described above, with empty texts.
  KvoRfh();
  ///@{
  /// Codes, fixed part and texts equal the source's.
  KvoRfh(const KvoRfh& other);
  ~KvoRfh() override;
  KvoRfh& operator=(const KvoRfh& other);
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
  /// 8 characters, padded with NUL (a null text empties the field); the getter
  /// stops at the first NUL and drops trailing blanks. The setter reports the
  /// copy's result, true for this field.
  KvoStr referenceType() const;
  bool setReferenceType(const char* type);
  ///@}

  /// The 24 bytes of the instance identifier, zero bytes included.
  KvoBin instanceId() const;
  /// Copies 24 bytes from id; null gives 24 zero bytes.
  void setInstanceId(const unsigned char* id);
  /// A byte string of 24 bytes is copied, an empty one gives 24 zero bytes;
  /// any other length fails with 6111 and leaves the field as it was.
  KVOI_NODISCARD bool setInstanceId(const KvoBin& id);

  ///@{
  /// Copies of the texts.
  KvoStr sourceEnvironment() const { return sourceEnvironment_; }
  KvoStr sourceName() const { return sourceName_; }
  KvoStr destinationEnvironment() const { return destinationEnvironment_; }
  KvoStr destinationName() const { return destinationName_; }
  ///@}
  ///@{
  /// A copy of the text, of any length; null or empty text gives an empty text.
  void setSourceEnvironment(const char* text) { setText(sourceEnvironment_, text); }
  void setSourceName(const char* text) { setText(sourceName_, text); }
  void setDestinationEnvironment(const char* text) { setText(destinationEnvironment_, text); }
  void setDestinationName(const char* text) { setText(destinationName_, text); }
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
  std::string_view referenceTypeView() const;
  bool setReferenceTypeView(std::string_view text);
  ///@}

  ///@{
  /// The four texts as views of the header's own storage, valid until the
  /// text next changes or the header goes; they take no storage. The view
  /// setters keep a copy of the view's characters (up to a NUL within the
  /// view), as the text setters do for a text: empty for an empty view, the
  /// old text and 2071 with KVCC_FAILED when storage is refused. KvoRfhView
  /// carries the texts without copies of its own.
  std::string_view sourceEnvironmentView() const { return sourceEnvironment_.view(); }
  std::string_view sourceNameView() const { return sourceName_.view(); }
  std::string_view destinationEnvironmentView() const { return destinationEnvironment_.view(); }
  std::string_view destinationNameView() const { return destinationName_.view(); }
  KVOI_NODISCARD bool setSourceEnvironmentView(std::string_view text) {
    return setText(sourceEnvironment_, text);
  }
  KVOI_NODISCARD bool setSourceNameView(std::string_view text) {
    return setText(sourceName_, text);
  }
  KVOI_NODISCARD bool setDestinationEnvironmentView(std::string_view text) {
    return setText(destinationEnvironment_, text);
  }
  KVOI_NODISCARD bool setDestinationNameView(std::string_view text) {
    return setText(destinationName_, text);
  }
  ///@}

private:
  /// A text with its length and offset fields in the fixed part.
  struct TextSlot {
    KvoStr KvoRfh::*text;
    std::int32_t KVRMH::*length;
    std::int32_t KVRMH::*offset;
  };
  /// The texts in the order in which they travel behind the fixed part.
  static const TextSlot kTextSlots[4];

  void setText(KvoStr& target, const char* text);
  KVOI_NODISCARD bool setText(KvoStr& target, std::string_view text);

  KvoStr destinationEnvironment_;
  KvoStr destinationName_;
  KvoStr sourceEnvironment_;
  KvoStr sourceName_;
  KVRMH record_{};
};

#endif
