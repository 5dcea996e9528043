#ifndef KVOI_KVOHDR_HPP
#define KVOI_KVOHDR_HPP

/// \file
/// KvoHdr, the header protocol.

#include <cstddef>

#include "kvoitm.hpp"
#include "kvostr.hpp"

/// A header: an item written in front of the message data. Its encoding,
/// character set and format describe the data that follows it in the message,
/// so that a chain of headers names one item after the other.
///
/// Every header class follows one protocol, described here once; each class
/// says only what is its own (its record, its format name, its own checks):
///
/// - copyOut makes room for the header and all of the message data before
///   anything changes. A message that cannot hold both fails with its codes
///   copied into the header (6113 for an application buffer, 2071 when an
///   automatic buffer cannot grow), and message, data pointer and header stay
///   as they were. Otherwise the message's format, encoding and character set
///   go into the header (they now describe the data behind it), the message
///   gets the header's format name, encoding 546 and character set 0, and the
///   header's bytes are written at the data pointer, followed by the data; the
///   data pointer and the message length end behind the data. Where the
///   buffer has as much room in front of it (a KvoMsgRoom's, or an automatic
///   buffer's, KvoCac), the header goes there and the data stays in place.
/// - pasteIn checks, in this order, the 4-character structure id at the data
///   pointer (6107, also for fewer than 4 bytes), the message's encoding 546
///   (6106), the message's format against the header's format name (6119),
///   and that the header's bytes remain (6114). A failed check changes nothing:
///   the header's record, the message's description, its data pointer and its
///   codes are as they were. Otherwise the header takes its bytes, the data
///   pointer moves behind them, and the header hands its format, encoding and
///   character set to the message, which so names the next item.
/// - A success leaves the header's codes as they were. Fixed-width text
///   setters set no codes: a text cut to its field's width leaves the warning
///   6115 in the library-wide pair, not in the header.
class KVOI_EXPORT KvoHdr : public KvoItm {
public:
  ///@{
  /// Codes 0; copies and assignment carry the codes and nothing else.
  KvoHdr();
  KvoHdr(const KvoHdr& other);
  ~KvoHdr() override;
  KvoHdr& operator=(const KvoHdr& other);
  ///@}

  /// Puts the header in front of the message data, as the protocol above says.
  KVOI_NODISCARD bool copyOut(KvoMsg& message) override = 0;
  /// Reads the header at the data pointer and hands its description on to the
  /// message, as the protocol above says.
  KVOI_NODISCARD bool pasteIn(KvoMsg& message) override = 0;
  ///@{
  /// The character set and encoding of the data after the header.
  virtual long characterSet() const = 0;
  virtual long encoding() const = 0;
  ///@}
  /// The 8-character format name of the data after the header, blanks kept.
  virtual KvoStr format() const = 0;
  /// The header's flags.
  virtual long headerFlags() const = 0;
  ///@{
  /// Set the description of the data after the header (32 bits are stored).
  virtual void setCharacterSet(const long characterSet) = 0;
  virtual void setEncoding(const long encoding) = 0;
  ///@}
  /// Sets the format name of the data after the header, blank-padded to its 8
  /// characters.
  KVOI_NODISCARD virtual bool setFormat(const char* format) = 0;
  /// Sets the header's flags (32 bits are stored).
  virtual void setHeaderFlags(const long flags) = 0;
};

///@{
/// For the layout checks of the records of the headers that carry their own
/// length and flags: true when Record begins with the 32 bytes that they all
/// lay out alike, the structure id at 0, version at 4, structure length at 8,
/// encoding at 12, character set at 16, the 8-character format at 20 and the
/// flags at 28.
template <typename Record>
constexpr bool kvoHasSharedHeaderLayout() {
  return offsetof(Record, structureId) == 0 && offsetof(Record, version) == 4 &&
         offsetof(Record, structureLength) == 8 && offsetof(Record, encoding) == 12 &&
         offsetof(Record, characterSet) == 16 && offsetof(Record, format) == 20 &&
         offsetof(Record, flags) == 28;
}
///@}

#endif
