/*
 * Holds what the models of the single items share: snapshots of a message before a read, the order
 * in which a header's defects are reported, and the rules for the message's description
 * afterwards. A data item leaves the description as it was, whereas a header replaces it with its
 * own fields, which tell what follows it.
 */
#include "read_check.hpp"

#include <cstring>

namespace kvoi_fuzz {

Position::Position(const KvoMsg& message)
    : offset(message.dataOffset()), messageLength(message.messageLength()),
      format(messageFormat(message)), encoding(message.encoding()),
      characterSet(message.characterSet()) {}

bool Position::operator==(const Position& other) const {
  return offset == other.offset && messageLength == other.messageLength &&
         format == other.format && encoding == other.encoding &&
         characterSet == other.characterSet;
}

// The bytes are copied, so they can still be compared after the message has moved on.
BeforeRead::BeforeRead(const KvoMsg& message)
    : at(message), wire(message.dataPointer(), message.dataLength()) {}

// The first defect in this order gives the reason: a wrong structure id in a foreign encoding is
// reported as the id. On success reason stays unset, so callers may read it only after false.
bool passesHeaderChecks(const Position& at, const unsigned char* data, unsigned available,
                        const char* structureId, const char* format, long& reason) {
  if (available < 4 || std::memcmp(data, structureId, 4) != 0) {
    reason = KVRC_STRUCTURE_ID_MISMATCH;
  } else if (at.encoding != KVENC_NATIVE) {
    reason = KVRC_ENCODING_NOT_NATIVE;
  } else if (at.format != format) {
    reason = KVRC_FORMAT_MISMATCH;
  } else {
    return true;
  }
  return false;
}

Outcome fixedHeaderOutcome(const Position& at, const unsigned char* data, unsigned available,
                           const char* structureId, const char* format, unsigned length) {
  long reason;
  if (!passesHeaderChecks(at, data, available, structureId, format, reason)) {
    return Outcome::failure(reason);
  }
  return available < length ? Outcome::failure(KVRC_INSUFFICIENT_DATA) : Outcome::success(length);
}

void DataItemKind::checkDescription(const KvoItm&, const KvoMsg& message, const Position& before) {
  KVOI_FUZZ_CHECK(messageFormat(message) == before.format);
  KVOI_FUZZ_CHECK(message.encoding() == before.encoding);
  KVOI_FUZZ_CHECK(message.characterSet() == before.characterSet);
}

void HeaderKind::checkDescription(const KvoHdr& header, const KvoMsg& message, const Position&) {
  KVOI_FUZZ_CHECK(messageFormat(message) == paddedFormat(text(header.format())));
  KVOI_FUZZ_CHECK(message.encoding() == header.encoding());
  KVOI_FUZZ_CHECK(message.characterSet() == header.characterSet());
}

// The reverse of checkDescription: the message takes on the description that the header carries.
void HeaderKind::describe(KvoMsg& message, const KvoHdr& header) {
  message.setEncoding(header.encoding());
  message.setCharacterSet(header.characterSet());
  message.setFormat(text(header.format()).c_str());
}

} // namespace kvoi_fuzz
