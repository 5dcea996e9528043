#include "header_io.hpp"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

#include "../kvocac.hpp"
#include "../kvohdr.hpp"
#include "../kvomsg.hpp"
#include "../kvowire.hpp"
#include "buffer_access.hpp"
#include "buffer_storage.hpp"
#include "bytes.hpp"

namespace {

// A format field's 8 characters as a terminated text, for the setters, which
// take text up to its terminator.
struct FormatName {
  explicit FormatName(const char* field) {
    std::memcpy(text, field, KVFMT_LENGTH);
    text[KVFMT_LENGTH] = '\0';
  }
  char text[KVFMT_LENGTH + 1];
};

// Gives a format field the format of another field or name: its characters
// up to the first NUL or the eighth, padded with blanks, as setFormat makes
// it from the field's text, without a text to be built and scanned again.
void copyFormat(char* format, const char* field) {
  if (kvoi_internal::nulOffset(field, KVFMT_LENGTH) == KVFMT_LENGTH) {
    std::memcpy(format, field, KVFMT_LENGTH);
    return;
  }
  unsigned at = 0;
  for (; at < KVFMT_LENGTH && field[at] != '\0'; ++at) {
    format[at] = field[at];
  }
  for (; at < KVFMT_LENGTH; ++at) {
    format[at] = ' ';
  }
}

void setMessageFormat(KvoMsg& message, const char* field) {
  copyFormat(message.KVMD()->format, field);
}
} // namespace

namespace kvoi_internal {

bool writeHeader(KvoHdr& header, KvoMsg& message, const char* format,
                 std::initializer_list<HeaderPiece> pieces) {
  return writeHeader(header, HeaderDescription{nullptr, nullptr, nullptr}, message, format, pieces);
}

namespace {

// The message's storage (its room in front included), which the data's move,
// or the header written into the room, may overwrite or free before a
// piece is written.
struct Storage {
  explicit Storage(const KvoMsg& message) : storage(BufferAccess::storage(message)) {}

  // Whether the piece's bytes lie in it, in part or whole.
  bool holds(const HeaderPiece& piece) const {
    return storage.overlaps(static_cast<const char*>(piece.bytes), piece.length);
  }

  BufferStorage storage;
};

} // namespace

namespace {

// Hands the message's description to the header and describes the message
// as beginning with the header.
void takeDescription(KvoHdr& header, const HeaderDescription& description, KvoMsg& message,
                     const char* format) {
  if (description.format != nullptr) {
    store32(description.encoding, static_cast<std::int32_t>(message.encoding()));
    store32(description.characterSet, static_cast<std::int32_t>(message.characterSet()));
    copyFormat(description.format, message.KVMD()->format);
  } else {
    header.setEncoding(message.encoding());
    header.setCharacterSet(message.characterSet());
    // Every header's copyOut has its record before it gets here, so its
    // setter cannot fail.
    static_cast<void>(header.setFormat(FormatName(message.KVMD()->format).text));
  }
  message.setEncoding(KVENC_NATIVE);
  message.setCharacterSet(0);
  // The header's own format name: 8 characters, no NUL.
  std::memcpy(message.KVMD()->format, format, KVFMT_LENGTH);
}

} // namespace

bool writeHeader(KvoHdr& header, const HeaderDescription& description, KvoMsg& message,
                 const char* format, std::initializer_list<HeaderPiece> pieces) {
  // A record of one piece, the header's own (every header but the reference
  // header): room, description, one copy, without the general case's
  // bookkeeping of pieces.
  if (pieces.size() == 1) {
    const HeaderPiece& record = *pieces.begin();
    const std::uint64_t total = std::uint64_t(record.length) + message.messageLength();
    if (record.bytes != nullptr && record.length > 0 && total <= kMaxLength &&
        !Storage(message).holds(record)) {
      if (!BufferAccess::makeRoomInFront(message, record.length)) {
        header.takeCodes(message);
        return false;
      }
      takeDescription(header, description, message, format);
      std::memcpy(message.bufferPointer(), record.bytes, record.length);
      return message.setDataOffset(message.messageLength());
    }
  }
  std::uint64_t headerLength = 0;
  // Which pieces lie in the message's storage, one bit each (a header has
  // a handful of pieces).
  std::uint32_t inMessage = 0;
  unsigned index = 0;
  const Storage storage(message);
  for (const HeaderPiece& piece : pieces) {
    headerLength += piece.length;
    if (index < 32 && storage.holds(piece)) {
      inMessage |= std::uint32_t(1) << index;
    }
    ++index;
  }
  const bool aside = inMessage != 0;

  // Room for the header and everything behind it, before anything changes: a
  // write that failed halfway would leave the header record without the data
  // that it describes, and the data would be gone.
  const std::uint64_t total = headerLength + message.messageLength();
  if (total > kMaxLength) {
    header.setCodes(KVCC_FAILED,
                    message.automaticBuffer() ? KVRC_OUT_OF_STORAGE : KVRC_BUFFER_TOO_SMALL);
    return false;
  }
  // Bytes in the message's own storage (texts viewed in the message that the
  // header now goes into) are copied aside first; nothing else is.
  std::unique_ptr<char[]> copies;
  if (aside) {
    copies.reset(new (std::nothrow) char[static_cast<std::size_t>(headerLength)]);
    if (copies == nullptr) {
      header.setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
      return false;
    }
  }
  // The data moves once, whatever the data pointer, or not at all: into the
  // room in front of the buffer, in place behind the room for the header, or
  // straight behind it into the grown buffer. No copy of it is set aside, so
  // a prepend needs no storage beyond the buffer itself.
  std::size_t copied = 0;
  index = 0;
  for (const HeaderPiece& piece : pieces) {
    if ((inMessage >> index & 1) != 0) {
      std::memcpy(copies.get() + copied, piece.bytes, piece.length);
    }
    copied += piece.length;
    ++index;
  }
  if (!BufferAccess::makeRoomInFront(message, static_cast<unsigned>(headerLength))) {
    header.takeCodes(message);
    return false;
  }

  takeDescription(header, description, message, format);

  // The room is made: the pieces go straight into it, behind each other.
  // They are read only now, so that the record carries the description just
  // handed over.
  char* const room = message.bufferPointer();
  unsigned offset = 0;
  index = 0;
  for (const HeaderPiece& piece : pieces) {
    const bool wasInMessage = (inMessage >> index & 1) != 0;
    ++index;
    if (piece.length == 0) {
      continue;
    }
    if (piece.bytes == nullptr) {
      // The write of a piece with a length and no bytes fails (6108). The
      // data behind the room is no longer whole, so the message ends behind
      // the pieces written.
      // Within the message, and shortening it: neither can fail; the
      // write fails, as it must, with the codes that it leaves.
      static_cast<void>(message.setDataOffset(offset));
      static_cast<void>(message.write(piece.length, nullptr));
      static_cast<void>(message.setMessageLength(offset));
      header.takeCodes(message);
      return false;
    }
    const char* const bytes =
        wasInMessage ? copies.get() + offset : static_cast<const char*>(piece.bytes);
    std::memcpy(room + offset, bytes, piece.length);
    offset += piece.length;
  }
  // Within the message: cannot fail.
  static_cast<void>(message.setDataOffset(message.messageLength()));
  return true;
}

bool checkHeader(KvoErr& codes, const KvoMsg& message, const char* structureId,
                 const char* format) {
  // The library's own identifiers and names, of their full length: compared
  // as the 4 and 8 bytes that structureIdIs and formatIs compare, without a
  // call for each.
  if (message.dataLength() < KVSID_LENGTH ||
      std::memcmp(message.dataPointer(), structureId, KVSID_LENGTH) != 0) {
    codes.setCodes(KVCC_FAILED, KVRC_STRUCTURE_ID_MISMATCH);
    return false;
  }
  // Headers in any other encoding are refused, never converted.
  if (message.encoding() != KVENC_NATIVE) {
    codes.setCodes(KVCC_FAILED, KVRC_ENCODING_NOT_NATIVE);
    return false;
  }
  if (std::memcmp(message.KVMD()->format, format, KVFMT_LENGTH) != 0) {
    codes.setCodes(KVCC_FAILED, KVRC_FORMAT_MISMATCH);
    return false;
  }
  return true;
}

bool readHeaderBytes(KvoErr& codes, KvoMsg& message, void* into, unsigned length) {
  // A header's own record, never in the message: copied at once when the
  // data holds it, and through read for the failure's codes when not.
  if (length <= message.dataLength() && length > 0) {
    std::memcpy(into, message.dataPointer(), length);
    return message.setDataOffset(message.dataOffset() + length);
  }
  char* destination = static_cast<char*>(into);
  if (!message.read(length, destination)) {
    codes.takeCodes(message);
    return false;
  }
  return true;
}

void handOnDescription(const KvoHdr& header, const char* formatField, KvoMsg& message) {
  message.setEncoding(header.encoding());
  message.setCharacterSet(header.characterSet());
  setMessageFormat(message, formatField);
}

void handOnDescription(const HeaderDescription& description, KvoMsg& message) {
  message.setEncoding(load32(description.encoding));
  message.setCharacterSet(load32(description.characterSet));
  setMessageFormat(message, description.format);
}

bool readHeader(KvoHdr& header, KvoMsg& message, const char* structureId, const char* format,
                void* record, unsigned length, const char* formatField) {
  if (!checkHeader(header, message, structureId, format) ||
      !readHeaderBytes(header, message, record, length)) {
    return false;
  }
  handOnDescription(header, formatField, message);
  return true;
}

bool readHeader(KvoHdr& header, KvoMsg& message, const char* structureId, const char* format,
                void* record, unsigned length, const HeaderDescription& description) {
  if (!checkHeader(header, message, structureId, format) ||
      !readHeaderBytes(header, message, record, length)) {
    return false;
  }
  handOnDescription(description, message);
  return true;
}

} // namespace kvoi_internal
