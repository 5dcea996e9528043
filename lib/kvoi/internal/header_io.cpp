#include "header_io.hpp"

#include <cstdint>
#include <cstring>

#include "../kvocac.hpp"
#include "../kvohdr.hpp"
#include "../kvomsg.hpp"
#include "../kvowire.hpp"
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

// Reaches the one buffer operation that only the header marshalling uses.
class BufferAccess {
public:
  static bool makeRoomInFront(KvoCac& buffer, unsigned length) {
    return buffer.makeRoomInFront(length);
  }
};

bool writeHeader(KvoHdr& header, KvoMsg& message, const char* format,
                 std::initializer_list<HeaderPiece> pieces) {
  return writeHeader(header, nullptr, message, format, pieces);
}

bool writeHeader(KvoHdr& header, char* formatField, KvoMsg& message, const char* format,
                 std::initializer_list<HeaderPiece> pieces) {
  std::uint64_t headerLength = 0;
  for (const HeaderPiece& piece : pieces) {
    headerLength += piece.length;
  }

  // Room for the header and everything behind it, before anything changes: a
  // write that failed halfway would leave the header record without the data
  // that it describes, and the data would be gone.
  const std::uint64_t total = headerLength + message.messageLength();
  if (total > kMaxLength) {
    header.setCodes(KVCC_FAILED,
                    message.automaticBuffer() ? KVRC_OUT_OF_STORAGE : KVRC_BUFFER_TOO_SMALL);
    return false;
  }
  // The data moves once, whatever the data pointer: in place behind the room
  // for the header, or straight behind it into the grown buffer. No copy of
  // it is set aside, so a prepend needs no storage beyond the buffer itself.
  if (!BufferAccess::makeRoomInFront(message, static_cast<unsigned>(headerLength))) {
    header.takeCodes(message);
    return false;
  }

  header.setEncoding(message.encoding());
  header.setCharacterSet(message.characterSet());
  if (formatField != nullptr) {
    copyFormat(formatField, message.KVMD()->format);
  } else {
    header.setFormat(FormatName(message.KVMD()->format).text);
  }
  message.setEncoding(KVENC_NATIVE);
  message.setCharacterSet(0);
  setMessageFormat(message, format);

  bool written = true;
  for (const HeaderPiece& piece : pieces) {
    written = written && message.write(piece.length, static_cast<const char*>(piece.bytes));
  }
  if (!written) {
    // Only a piece with a length and no bytes fails here. The data behind the
    // room is no longer whole, so the message ends behind the pieces written.
    message.setMessageLength(message.dataOffset());
    header.takeCodes(message);
    return false;
  }
  message.setDataOffset(message.messageLength());
  return true;
}

bool checkHeader(KvoErr& codes, const KvoMsg& message, const char* structureId,
                 const char* format) {
  if (!KvoItm::structureIdIs(structureId, message)) {
    codes.setCodes(KVCC_FAILED, KVRC_STRUCTURE_ID_MISMATCH);
    return false;
  }
  // Headers in any other encoding are refused, never converted.
  if (message.encoding() != KVENC_NATIVE) {
    codes.setCodes(KVCC_FAILED, KVRC_ENCODING_NOT_NATIVE);
    return false;
  }
  if (!message.formatIs(format)) {
    codes.setCodes(KVCC_FAILED, KVRC_FORMAT_MISMATCH);
    return false;
  }
  return true;
}

bool readHeaderBytes(KvoErr& codes, KvoMsg& message, void* into, unsigned length) {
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

bool readHeader(KvoHdr& header, KvoMsg& message, const char* structureId, const char* format,
                void* record, unsigned length, const char* formatField) {
  if (!checkHeader(header, message, structureId, format) ||
      !readHeaderBytes(header, message, record, length)) {
    return false;
  }
  handOnDescription(header, formatField, message);
  return true;
}

} // namespace kvoi_internal
