#include "kvorfh.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "internal/fields.hpp"
#include "internal/header_io.hpp"
#include "kvomsg.hpp"
#include "kvowire.hpp"

using namespace kvoi_internal;

namespace {
constexpr std::int32_t kVersion = 1;
constexpr std::int64_t kFixedLength = sizeof(KVRMH);
// The length fields of the header are signed 32-bit.
constexpr std::int64_t kMaxHeaderLength = 0x7FFFFFFF;
} // namespace

const KvoRfh::TextSlot KvoRfh::kTextSlots[4] = {
    {&KvoRfh::sourceEnvironment_, &KVRMH::sourceEnvironmentLength,
     &KVRMH::sourceEnvironmentOffset},
    {&KvoRfh::sourceName_, &KVRMH::sourceNameLength, &KVRMH::sourceNameOffset},
    {&KvoRfh::destinationEnvironment_, &KVRMH::destinationEnvironmentLength,
     &KVRMH::destinationEnvironmentOffset},
    {&KvoRfh::destinationName_, &KVRMH::destinationNameLength, &KVRMH::destinationNameOffset},
};

KvoRfh::KvoRfh() {
  // The lengths, offsets and structure length mean nothing until copyOut or
  // pasteIn sets them; they keep the 0 of the value-initialised record.
  startHeader(*this, record_, KVSID_REFERENCE_HEADER, kVersion);
  setHeaderFlags(1);
  setReferenceType(nullptr);
  setInstanceId(nullptr);
}

KvoRfh::KvoRfh(const KvoRfh& other) : KvoHdr() { *this = other; }

KvoRfh::~KvoRfh() = default;

KvoRfh& KvoRfh::operator=(const KvoRfh& other) {
  if (this != &other) {
    KvoHdr::operator=(other);
    std::memcpy(&record_, &other.record_, sizeof record_);
    bool copied = destinationEnvironment_.assign(other.destinationEnvironment_);
    copied = destinationName_.assign(other.destinationName_) && copied;
    copied = sourceEnvironment_.assign(other.sourceEnvironment_) && copied;
    copied = sourceName_.assign(other.sourceName_) && copied;
    if (!copied) {
      setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    }
  }
  return *this;
}

bool KvoRfh::copyOut(KvoMsg& message) {
  // Summed in 64 bits and checked against the signed 32-bit fields that must
  // hold the result: texts long enough together would otherwise wrap the sum
  // and lay out offsets that point back into the header.
  unsigned lengths[4];
  std::int64_t headerLength = kFixedLength;
  for (unsigned i = 0; i < 4; ++i) {
    lengths[i] = (this->*kTextSlots[i].text).length();
    headerLength += lengths[i];
  }
  if (headerLength > kMaxHeaderLength) {
    setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    return false;
  }

  std::int32_t offset = static_cast<std::int32_t>(kFixedLength);
  for (unsigned i = 0; i < 4; ++i) {
    record_.*kTextSlots[i].length = static_cast<std::int32_t>(lengths[i]);
    record_.*kTextSlots[i].offset = offset;
    offset += static_cast<std::int32_t>(lengths[i]);
  }
  record_.structureLength = offset;

  const auto piece = [this, &lengths](unsigned i) {
    return HeaderPiece{static_cast<const char*>(this->*kTextSlots[i].text), lengths[i]};
  };
  return writeHeader(*this, message, KVFMT_REFERENCE_HEADER,
                     {{&record_, sizeof record_}, piece(0), piece(1), piece(2), piece(3)});
}

bool KvoRfh::pasteIn(KvoMsg& message) {
  if (!checkHeader(*this, message, KVSID_REFERENCE_HEADER, KVFMT_REFERENCE_HEADER)) {
    return false;
  }
  // The fixed part is looked at in place, so a short one is the header's own
  // failure: nothing was read and the message's codes stay as they were.
  if (message.dataLength() < sizeof record_) {
    setCodes(KVCC_FAILED, KVRC_INSUFFICIENT_DATA);
    return false;
  }
  const char* const header = message.dataPointer();
  const std::int64_t available = message.dataLength();
  std::memcpy(&record_, header, sizeof record_);

  // Every length and offset comes from outside the process. They are taken
  // as signed 32-bit values and added in 64 bits, so that no sum wraps, and a
  // text is read only when it lies wholly within the data.
  std::int64_t end = kFixedLength;
  bool outside = false;
  for (const TextSlot& slot : kTextSlots) {
    const std::int64_t length = record_.*slot.length;
    const std::int64_t offset = record_.*slot.offset;
    if (length <= 0) {
      continue;
    }
    if (offset < 0 || offset + length > available) {
      outside = true;
      continue;
    }
    // Built aside, so that a text whose storage fails keeps its value.
    KvoStr text;
    if (!text.set(header + offset, static_cast<unsigned>(length))) {
      takeCodes(text);
      return false;
    }
    this->*slot.text = std::move(text);
    end = std::max(end, offset + length);
  }
  if (outside) {
    setCodes(KVCC_FAILED, KVRC_INSUFFICIENT_DATA);
    return false;
  }

  const std::int64_t structureLength = record_.structureLength;
  if (structureLength < end) {
    setCodes(KVCC_FAILED, KVRC_HEADER_LENGTH_INCONSISTENT);
    return false;
  }
  // The buffer would accept a data pointer beyond the end of the data and
  // lengthen the message with bytes that it never held.
  if (structureLength > available) {
    setCodes(KVCC_FAILED, KVRC_INSUFFICIENT_DATA);
    return false;
  }
  if (!message.setDataOffset(message.dataOffset() + static_cast<unsigned>(structureLength))) {
    takeCodes(message);
    return false;
  }
  handOnDescription(*this, record_.format, message);
  return true;
}

KvoStr KvoRfh::format() const { return formatText(record_.format); }

bool KvoRfh::setFormat(const char* format) { return setFormatText(record_.format, format); }

KvoStr KvoRfh::referenceType() const { return trimmedText(record_.referenceType); }

bool KvoRfh::setReferenceType(const char* type) {
  return setNulPaddedText(record_.referenceType, type);
}

KvoBin KvoRfh::instanceId() const { return fieldBytes(record_.instanceId); }

void KvoRfh::setInstanceId(const unsigned char* id) { setFieldBytes(record_.instanceId, id); }

bool KvoRfh::setInstanceId(const KvoBin& id) {
  return setFieldBytes(record_.instanceId, id, *this);
}

void KvoRfh::setText(KvoStr& target, const char* text) {
  // Built aside, so that a text whose storage fails keeps its value.
  KvoStr copy(text);
  if (copy.completionCode() != KVCC_OK) {
    setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    return;
  }
  target = std::move(copy);
}
