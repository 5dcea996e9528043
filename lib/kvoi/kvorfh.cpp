#include "kvorfh.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "internal/fields.hpp"
#include "internal/header_io.hpp"
#include "internal/reference_io.hpp"
#include "kvomsg.hpp"
#include "kvowire.hpp"

using namespace kvoi_internal;

namespace {
constexpr std::int32_t kVersion = 1;

// Sets a text to length bytes; a failure leaves it as it was, codes
// included, and puts the failure's codes on the header. Where the text's
// storage already has the length that KvoStr::set gives it, the text is set
// in place, taking no storage: a header set again, or read again, with texts
// of the same lengths takes none. Otherwise the text is built aside, as a
// set that finds no storage would leave the text empty.
bool setTextOf(KvoRfh& header, KvoStr& text, const char* bytes, unsigned length) {
  const bool terminated = length > 0 && std::memchr(bytes, '\0', length) != nullptr;
  const std::uint64_t storage = length == 0 ? 0 : std::uint64_t(length) + (terminated ? 0 : 1);
  if (storage == text.storage()) {
    const long completion = text.completionCode();
    const long reason = text.reasonCode();
    if (text.set(bytes, length)) {
      return true;
    }
    header.takeCodes(text);
    text.setCodes(completion, reason);
    return false;
  }
  KvoStr copy;
  if (!copy.set(bytes, length)) {
    header.takeCodes(copy);
    return false;
  }
  text = std::move(copy);
  return true;
}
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
  std::uint64_t lengths[4];
  for (unsigned i = 0; i < 4; ++i) {
    lengths[i] = (this->*kTextSlots[i].text).length();
  }
  if (!layOutReference(*this, record_, lengths)) {
    return false;
  }
  const auto piece = [this, &lengths](unsigned i) {
    return HeaderPiece{static_cast<const char*>(this->*kTextSlots[i].text),
                       static_cast<unsigned>(lengths[i])};
  };
  return writeHeader(*this, descriptionOf(record_), message, KVFMT_REFERENCE_HEADER,
                     {{&record_, sizeof record_}, piece(0), piece(1), piece(2), piece(3)});
}

bool KvoRfh::pasteIn(KvoMsg& message) {
  return readReference(*this, message, record_,
                       [this](unsigned slot, const char* bytes, unsigned length) {
                         return setTextOf(*this, this->*kTextSlots[slot].text, bytes, length);
                       });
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

std::string_view KvoRfh::formatView() const { return textView(record_.format, false); }

bool KvoRfh::setFormatView(std::string_view text) { return setTextView(record_.format, text, ' '); }

std::string_view KvoRfh::referenceTypeView() const { return textView(record_.referenceType, true); }

bool KvoRfh::setReferenceTypeView(std::string_view text) {
  return setTextView(record_.referenceType, text, '\0');
}

bool KvoRfh::setText(KvoStr& target, std::string_view text) {
  if (!setTextOf(*this, target, text.data(), static_cast<unsigned>(text.size()))) {
    setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    return false;
  }
  return true;
}
