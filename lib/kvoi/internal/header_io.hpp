#ifndef KVOI_INTERNAL_HEADER_IO_HPP
#define KVOI_INTERNAL_HEADER_IO_HPP

// The marshalling that every header class shares, written once.
//
// Writing puts a header at the very front of the message data, followed byte
// for byte by everything the message held, and chains the description: the
// header takes over the message's encoding, character set and format (they now
// describe the data behind it), and the message is described as beginning with
// the header (encoding 546, character set 0, the header's format name).
//
// A new header starts as startHeader leaves it. Reading goes the other way, at the message's data pointer: the checks, then
// the header's bytes, then the header hands its description back to the
// message. A header with a record of one fixed length reads with
// readHeader; one that reads its record in pieces, or looks at variable
// parts in place, calls the three steps itself.

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "../kvohdr.hpp"
#include "../kvowire.hpp"

class KvoErr;
class KvoMsg;

namespace kvoi_internal {

// What every new header holds before the values of its own class: its
// structure identifier and version in its value-initialised record, and the
// description of no data (encoding 546, character set 0, the format of 8
// blanks).
template <typename Record>
void startHeader(KvoHdr& header, Record& record, const char* structureId, std::int32_t version) {
  std::memcpy(record.structureId, structureId, sizeof record.structureId);
  record.version = version;
  header.setEncoding(KVENC_NATIVE);
  header.setCharacterSet(0);
  // A header that got no record has its 2071 already.
  static_cast<void>(header.setFormat(KVFMT_NONE));
}

// One run of bytes of a header as it travels in message data: the record, or
// a variable part behind it. A piece of length 0 may have a null pointer.
struct HeaderPiece {
  const void* bytes;
  unsigned length;
};

// Writes the header in front of the message data.
//
// pieces are the header's bytes on the wire in order (the record first). They
// must point at the header's own storage: the header's description is updated
// from the message before they are written, so the bytes written carry it.
// format is the header's 8-character format name.
//
// Room for the header and all of the message data is made before anything
// changes, so a buffer that cannot hold them both fails with the message's
// codes (6113 for an application buffer, 2071 when an automatic buffer cannot
// grow) and leaves message, data pointer and header as they were. The data is
// moved once and never copied aside: in place when the buffer has room, else
// into the grown buffer. That takes one allocation, of the buffer length
// that room for the header behind the data pointer and then the write of the
// data behind it would reach, each growing as moreBytes does: with the data
// pointer at 0, 7 bytes in a 7-byte buffer end in a buffer of twice the header
// length. On success the data pointer and the message
// length stand at the end of the data and the header's codes are left as
// they were.
KVOI_NODISCARD bool writeHeader(KvoHdr& header, KvoMsg& message, const char* format,
                                 std::initializer_list<HeaderPiece> pieces);

// The description fields of a header's own record: the encoding, character
// set and format of the data behind it.
struct HeaderDescription {
  std::int32_t* encoding;
  std::int32_t* characterSet;
  char* format;
};

template <typename Record> HeaderDescription descriptionOf(Record& record) {
  return {&record.encoding, &record.characterSet, record.format};
}

// The same for a header whose description lies in its record's fields: the
// message's description goes straight into them, with the bytes that the
// header's setters would give them, without the virtual calls and the text
// built for the format.
KVOI_NODISCARD bool writeHeader(KvoHdr& header, const HeaderDescription& description,
                                 KvoMsg& message, const char* format,
                                 std::initializer_list<HeaderPiece> pieces);

// The checks that come before a header's bytes are read, in this order: the
// 4-character structureId at the data pointer (6107, also for fewer than 4
// bytes of data), the message's encoding 546 (6106), the message's 8-character
// format equal to format (6119). structureId and format are the library's
// own, of 4 and 8 characters. A failed check sets the reason, then
// KVCC_FAILED on codes and returns false; the message, its codes and its data
// pointer are never changed.
KVOI_NODISCARD bool checkHeader(KvoErr& codes, const KvoMsg& message, const char* structureId,
                                 const char* format);

// Reads length bytes at the data pointer into into and moves the data pointer
// on by length. When fewer bytes remain (the message's 6114), codes takes
// over the message's codes, reason first, and into and the data pointer are
// left as they were.
KVOI_NODISCARD bool readHeaderBytes(KvoErr& codes, KvoMsg& message, void* into,
                                     unsigned length);

// Describes the data behind the header to the message: its encoding and
// character set become the header's, its format the 8 characters at
// formatField (the header's own format field, which needs no terminator).
// Takes no storage, so it cannot fail.
void handOnDescription(const KvoHdr& header, const char* formatField, KvoMsg& message);
// The same from the header's own record fields.
void handOnDescription(const HeaderDescription& description, KvoMsg& message);

// The whole read of a header of one fixed length: checkHeader, then
// readHeaderBytes of length bytes into record, then handOnDescription
// with formatField (inside record). A failure sets the header's codes and
// leaves record and data pointer as they were.
KVOI_NODISCARD bool readHeader(KvoHdr& header, KvoMsg& message, const char* structureId,
                                const char* format, void* record, unsigned length,
                                const char* formatField);
// The same, the description handed on from the record's fields.
KVOI_NODISCARD bool readHeader(KvoHdr& header, KvoMsg& message, const char* structureId,
                                const char* format, void* record, unsigned length,
                                const HeaderDescription& description);

} // namespace kvoi_internal

#endif
