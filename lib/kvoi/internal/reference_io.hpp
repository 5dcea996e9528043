#ifndef KVOI_INTERNAL_REFERENCE_IO_HPP
#define KVOI_INTERNAL_REFERENCE_IO_HPP

// The layout and the reading of the reference message header's four texts,
// shared by the header that keeps copies of them (KvoRfh) and the one that
// keeps views (KvoRfhView), so that both lay out and accept the same bytes.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "../kvohdr.hpp"
#include "../kvomsg.hpp"
#include "../kvorfh.hpp"
#include "../kvowire.hpp"
#include "header_io.hpp"

namespace kvoi_internal {

// The length and offset fields of each text, in the order in which the texts
// travel behind the fixed part: source environment, source name, destination
// environment, destination name.
struct ReferenceSlot {
  std::int32_t KVRMH::*length;
  std::int32_t KVRMH::*offset;
};

inline constexpr ReferenceSlot kReferenceSlots[4] = {
    {&KVRMH::sourceEnvironmentLength, &KVRMH::sourceEnvironmentOffset},
    {&KVRMH::sourceNameLength, &KVRMH::sourceNameOffset},
    {&KVRMH::destinationEnvironmentLength, &KVRMH::destinationEnvironmentOffset},
    {&KVRMH::destinationNameLength, &KVRMH::destinationNameOffset},
};

constexpr std::int64_t kReferenceFixedLength = sizeof(KVRMH);
// The length fields of the header are signed 32-bit.
constexpr std::int64_t kMaxReferenceLength = 0x7FFFFFFF;

// Stores the texts' lengths and offsets and the structure length in the
// fixed part, the texts following it in order with nothing between them.
// Summed in 64 bits and checked against the signed 32-bit fields that must
// hold the result: texts long enough together would otherwise wrap the sum
// and lay out offsets that point back into the header. Such texts fail with
// 2071 on codes and change nothing.
inline bool layOutReference(KvoErr& codes, KVRMH& record, const std::uint64_t (&lengths)[4]) {
  std::uint64_t headerLength = kReferenceFixedLength;
  for (std::uint64_t length : lengths) {
    headerLength += length;
  }
  if (headerLength > std::uint64_t(kMaxReferenceLength)) {
    codes.setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    return false;
  }
  std::int32_t offset = static_cast<std::int32_t>(kReferenceFixedLength);
  for (unsigned i = 0; i < 4; ++i) {
    record.*kReferenceSlots[i].length = static_cast<std::int32_t>(lengths[i]);
    record.*kReferenceSlots[i].offset = offset;
    offset += static_cast<std::int32_t>(lengths[i]);
  }
  record.structureLength = offset;
  return true;
}

// The read of a reference message header at the message's data pointer:
// the checks, the fixed part into record, then each text that lies wholly
// within the data handed to take(slot, bytes, length), which keeps it and
// returns false (having set the header's codes) when it cannot. A text whose
// length is 0 or less is not handed over; a text outside the data fails with
// 6114 once the others are taken; a structure length before the end of the
// last text fails with 6123 and one past the data with 6114. Only on success
// do the data pointer and the message's description change.
template <typename Take>
bool readReference(KvoHdr& header, KvoMsg& message, KVRMH& record, Take take) {
  if (!checkHeader(header, message, KVSID_REFERENCE_HEADER, KVFMT_REFERENCE_HEADER)) {
    return false;
  }
  // The fixed part is looked at in place, so a short one is the header's own
  // failure: nothing was read and the message's codes stay as they were.
  if (message.dataLength() < sizeof record) {
    header.setCodes(KVCC_FAILED, KVRC_INSUFFICIENT_DATA);
    return false;
  }
  const char* const bytes = message.dataPointer();
  const std::int64_t available = message.dataLength();
  std::memcpy(&record, bytes, sizeof record);

  // Every length and offset comes from outside the process. They are taken
  // as signed 32-bit values and added in 64 bits, so that no sum wraps, and a
  // text is read only when it lies wholly within the data.
  std::int64_t end = kReferenceFixedLength;
  bool outside = false;
  for (unsigned i = 0; i < 4; ++i) {
    const std::int64_t length = record.*kReferenceSlots[i].length;
    const std::int64_t offset = record.*kReferenceSlots[i].offset;
    if (length <= 0) {
      continue;
    }
    if (offset < 0 || offset + length > available) {
      outside = true;
      continue;
    }
    if (!take(i, bytes + offset, static_cast<unsigned>(length))) {
      return false;
    }
    end = std::max(end, offset + length);
  }
  if (outside) {
    header.setCodes(KVCC_FAILED, KVRC_INSUFFICIENT_DATA);
    return false;
  }

  const std::int64_t structureLength = record.structureLength;
  if (structureLength < end) {
    header.setCodes(KVCC_FAILED, KVRC_HEADER_LENGTH_INCONSISTENT);
    return false;
  }
  // The buffer would accept a data pointer beyond the end of the data and
  // lengthen the message with bytes that it never held.
  if (structureLength > available) {
    header.setCodes(KVCC_FAILED, KVRC_INSUFFICIENT_DATA);
    return false;
  }
  if (!message.setDataOffset(message.dataOffset() + static_cast<unsigned>(structureLength))) {
    header.takeCodes(message);
    return false;
  }
  handOnDescription(descriptionOf(record), message);
  return true;
}

} // namespace kvoi_internal

#endif
