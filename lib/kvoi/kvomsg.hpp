#ifndef KVOI_KVOMSG_HPP
#define KVOI_KVOMSG_HPP

/// \file
/// KvoMsg, the message, and its descriptor record KVMD.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kvocac.hpp"
#include "kvoitm.hpp"
#include "kvomtr.hpp"
#include "kvostr.hpp"

/// The message descriptor record: 364 bytes, 32-bit little-endian integers,
/// character fields without terminator. The fieldNNN members (named by their
/// offset) belong to the queuing system: they are defaulted and copied, never
/// interpreted here.
struct KVMD {
  ///@{
  /// A field of the record, in the order in which the record travels.
  char structureId[4];
  std::int32_t version;
  std::int32_t field8;
  std::int32_t field12;
  std::int32_t field16;
  std::int32_t feedback;
  std::int32_t encoding;
  std::int32_t characterSet;
  char format[8];
  std::int32_t field40;
  std::int32_t field44;
  unsigned char messageId[24];
  unsigned char correlationId[24];
  std::int32_t field96;
  char replyToQueueName[48];
  char replyToQueueManagerName[48];
  char userId[12];
  unsigned char accountingToken[32];
  char applicationIdData[32];
  std::int32_t putApplicationType;
  char putApplicationName[28];
  char putDate[8];
  char putTime[8];
  char applicationOriginData[4];
  unsigned char groupId[24];
  std::int32_t field348;
  std::int32_t field352;
  std::int32_t field356;
  std::int32_t field360;
  ///@}
};

static_assert(sizeof(KVMD) == 364, "KVMD is 364 bytes");
static_assert(offsetof(KVMD, version) == 4 && offsetof(KVMD, field8) == 8 &&
                  offsetof(KVMD, field12) == 12 && offsetof(KVMD, field16) == 16,
              "KVMD header fields");
static_assert(offsetof(KVMD, feedback) == 20 && offsetof(KVMD, encoding) == 24 &&
                  offsetof(KVMD, characterSet) == 28 && offsetof(KVMD, format) == 32,
              "KVMD description fields");
static_assert(offsetof(KVMD, field40) == 40 && offsetof(KVMD, field44) == 44 &&
                  offsetof(KVMD, messageId) == 48 && offsetof(KVMD, correlationId) == 72 &&
                  offsetof(KVMD, field96) == 96,
              "KVMD identifier fields");
static_assert(offsetof(KVMD, replyToQueueName) == 100 &&
                  offsetof(KVMD, replyToQueueManagerName) == 148 && offsetof(KVMD, userId) == 196 &&
                  offsetof(KVMD, accountingToken) == 208 && offsetof(KVMD, applicationIdData) == 240,
              "KVMD context fields");
static_assert(offsetof(KVMD, putApplicationType) == 272 &&
                  offsetof(KVMD, putApplicationName) == 276 && offsetof(KVMD, putDate) == 304 &&
                  offsetof(KVMD, putTime) == 312 && offsetof(KVMD, applicationOriginData) == 320,
              "KVMD origin fields");
static_assert(offsetof(KVMD, groupId) == 324 && offsetof(KVMD, field348) == 348 &&
                  offsetof(KVMD, field352) == 352 && offsetof(KVMD, field356) == 356 &&
                  offsetof(KVMD, field360) == 360,
              "KVMD group fields");

/// A message: its descriptor together with its data buffer (KvoCac) and the
/// tracker (KvoMtr) whose fields are the descriptor's own, for the message's
/// whole life: the tracker reads and writes the descriptor and never allocates.
/// Buffer, tracker and message share one pair of codes; the message's own
/// operations set none of their own.
///
/// A new message has an empty automatic buffer and the default descriptor
/// (structure identifier "MD  ", format 8 blanks, encoding 546, character set
/// 0, text fields NUL, identifiers zero) with the version that
/// setVersionSupported last set (2 unless changed).
class KVOI_EXPORT KvoMsg : public KvoCac, public KvoMtr {
public:
  /// An empty automatic buffer and the default descriptor (see above).
  KvoMsg();
  /// The tracker bound to the copy's own descriptor, then assignment.
  KvoMsg(const KvoMsg& other);
  /// The tracker bound to the new message's own descriptor, a copy of the
  /// other's; the other's buffer, codes and auxiliary value taken over as
  /// KvoCac's move does. The other is left a message without data, its
  /// descriptor as it was.
  KvoMsg(KvoMsg&& other) noexcept;
  /// Frees an automatic buffer, as KvoCac does.
  ~KvoMsg() override;
  /// Buffer, tracker, the whole descriptor and the auxiliary value. The target
  /// ends with the source's codes unless copying the buffer or the tracker gave
  /// a worse completion code (2071, 6112, or 6115 into a small application
  /// buffer); on a tie the earlier codes stay. When the automatic buffer cannot
  /// grow to the source's message, nothing is copied: descriptor, buffer, data
  /// pointer and auxiliary value stay as they were, and the codes are 2071.
  KvoMsg& operator=(const KvoMsg& other);
  /// Frees this message's automatic buffer, then takes over the other's
  /// buffer, codes, descriptor (into its own, to which the tracker stays
  /// bound) and auxiliary value; the other is left without data.
  KvoMsg& operator=(KvoMsg&& other) noexcept;

  /// The descriptor version of messages constructed from now on; existing
  /// messages keep theirs. No check is made.
  static void setVersionSupported(const long version);

  ///@{
  /// Record access for the layer that sends and receives the message.
  ::KVMD* KVMD() { return &descriptor_; }
  const ::KVMD* KVMD() const { return &descriptor_; }
  ///@}

  ///@{
  /// The descriptor's encoding and character set, those of the message data;
  /// the setters store 32 bits without a check.
  long encoding() const { return descriptor_.encoding; }
  void setEncoding(long encoding) { descriptor_.encoding = static_cast<std::int32_t>(encoding); }
  long characterSet() const { return descriptor_.characterSet; }
  void setCharacterSet(long characterSet) {
    descriptor_.characterSet = static_cast<std::int32_t>(characterSet);
  }
  ///@}

  /// The 8-character format, blanks kept.
  KvoStr format() const;
  /// True when the 8 format characters equal the first 8 of name; false for
  /// null. A name shorter than 8 characters is read only up to its terminator
  /// (it cannot equal a blank-padded format).
  bool formatIs(const char* name) const;
  /// Cut at 8 characters, padded with blanks; null counts as empty.
  bool setFormat(const char* format);

  ///@{
  /// Text fields: getters stop at the first NUL and drop trailing blanks;
  /// setters cut at the field's width and pad with NUL (null counts as empty).
  /// A cut text leaves the message's codes as they were. Widths: application
  /// identity data 32, application origin data 4, put application name 28,
  /// put date 8, put time 8, reply-to queue manager name 48, reply-to queue
  /// name 48, user identifier 12.
  KvoStr applicationIdData() const;
  bool setApplicationIdData(const char* text);
  KvoStr applicationOriginData() const;
  bool setApplicationOriginData(const char* text);
  KvoStr putApplicationName() const;
  bool setPutApplicationName(const char* text);
  KvoStr putDate() const;
  bool setPutDate(const char* text);
  KvoStr putTime() const;
  bool setPutTime(const char* text);
  KvoStr replyToQueueManagerName() const;
  bool setReplyToQueueManagerName(const char* text);
  KvoStr replyToQueueName() const;
  bool setReplyToQueueName(const char* text);
  KvoStr userId() const;
  bool setUserId(const char* text);
  ///@}

  ///@{
  /// A 32-bit value that the message holds for its user: 0 in a new message,
  /// copied with the message, read or changed by nothing else in the library.
  long auxiliaryValue() const { return auxiliaryValue_; }
  void setAuxiliaryValue(long value) { auxiliaryValue_ = static_cast<std::int32_t>(value); }
  ///@}

  ///@{
  /// Write or read an item (its copyOut or pasteIn), then copy the item's
  /// codes into the message whatever the result, so that the message also
  /// shows a warning or an earlier failure that the item still holds.
  KVOI_NODISCARD bool writeItem(KvoItm& item);
  KVOI_NODISCARD bool readItem(KvoItm& item);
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
  std::string_view applicationIdDataView() const;
  bool setApplicationIdDataView(std::string_view text);
  std::string_view applicationOriginDataView() const;
  bool setApplicationOriginDataView(std::string_view text);
  std::string_view putApplicationNameView() const;
  bool setPutApplicationNameView(std::string_view text);
  std::string_view putDateView() const;
  bool setPutDateView(std::string_view text);
  std::string_view putTimeView() const;
  bool setPutTimeView(std::string_view text);
  std::string_view replyToQueueManagerNameView() const;
  bool setReplyToQueueManagerNameView(std::string_view text);
  std::string_view replyToQueueNameView() const;
  bool setReplyToQueueNameView(std::string_view text);
  std::string_view userIdView() const;
  bool setUserIdView(std::string_view text);
  ///@}

private:
  void bindTracker();

  ::KVMD descriptor_;
  std::int32_t auxiliaryValue_ = 0;
};

#endif
