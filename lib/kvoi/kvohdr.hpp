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
class KVOI_EXPORT KvoHdr : public KvoItm {
public:
  ///@{
  /// Codes 0; copies and assignment carry the codes and nothing else.
  KvoHdr();
  KvoHdr(const KvoHdr& other);
  ~KvoHdr() override;
  KvoHdr& operator=(const KvoHdr& other);
  ///@}

  /// Puts the header in front of the message data: the message's format,
  /// encoding and character set go into the header (they now describe the data
  /// behind it), and the message gets the header's own format name, encoding
  /// 546 and character set 0.
  KVOI_NODISCARD bool copyOut(KvoMsg& message) override = 0;
  /// Reads the header at the data pointer and hands its format, encoding and
  /// character set to the message, which then names the next item.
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
