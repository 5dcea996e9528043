/*
 * Holds a reference header as one fixed record and four views of text, each cut at its first NUL.
 * On writing, the text lengths go into the record first, then record and texts go out as five
 * consecutive pieces. On reading, the flow reverses: the shared reader fills the record and hands
 * each text to a callback that points a slot at it.
 */
#include "kvorfhview.hpp"

#include <cstring>

#include "internal/bytes.hpp"
#include "internal/fields.hpp"
#include "internal/header_io.hpp"
#include "internal/reference_io.hpp"
#include "kvomsg.hpp"
#include "kvowire.hpp"

using namespace kvoi_internal;

namespace {
constexpr std::int32_t kVersion = 1;

// The characters of a view up to a NUL within it, as a text read from bytes
// ends there.
std::string_view untilNul(const char* bytes, std::size_t length) {
  // Length 0 skips the scan, as an empty view may have a null pointer. The five bytes "ab\0cd"
  // give the view "ab".
  return std::string_view(bytes, length == 0 ? 0 : nulOffset(bytes, length));
}
} // namespace

KvoRfhView::KvoRfhView() {
  startHeader(*this, record_, KVSID_REFERENCE_HEADER, kVersion);
  setHeaderFlags(1);
  setReferenceTypeView(std::string_view());
  setInstanceId(nullptr);
}

KvoRfhView::KvoRfhView(const KvoRfhView& other) = default;

KvoRfhView::~KvoRfhView() = default;

KvoRfhView& KvoRfhView::operator=(const KvoRfhView& other) = default;

bool KvoRfhView::copyOut(KvoMsg& message) {
  const std::uint64_t lengths[4] = {texts_[0].size(), texts_[1].size(), texts_[2].size(),
                                    texts_[3].size()};
  // Must precede the write: it refuses oversized headers while the lengths are still 64-bit, so
  // the narrowing casts below lose nothing.
  if (!layOutReference(*this, record_, lengths)) {
    return false;
  }
  return writeHeader(*this, descriptionOf(record_), message, KVFMT_REFERENCE_HEADER,
                     {{&record_, sizeof record_},
                      {texts_[0].data(), static_cast<unsigned>(lengths[0])},
                      {texts_[1].data(), static_cast<unsigned>(lengths[1])},
                      {texts_[2].data(), static_cast<unsigned>(lengths[2])},
                      {texts_[3].data(), static_cast<unsigned>(lengths[3])}});
}

bool KvoRfhView::pasteIn(KvoMsg& message) {
  return readReference(*this, message, record_,
                       [this](unsigned slot, const char* bytes, unsigned length) {
                         // Nothing is allocated, so the callback cannot fail. A text cut here is
                         // written shorter by a later copyOut.
                         texts_[slot] = untilNul(bytes, length);
                         return true;
                       });
}

KvoStr KvoRfhView::format() const { return formatText(record_.format); }

bool KvoRfhView::setFormat(const char* format) { return setFormatText(record_.format, format); }

std::string_view KvoRfhView::formatView() const { return textView(record_.format, false); }

bool KvoRfhView::setFormatView(std::string_view format) {
  return setTextView(record_.format, format, ' ');
}

std::string_view KvoRfhView::referenceTypeView() const {
  return textView(record_.referenceType, true);
}

// Padded with NULs, unlike the blank-padded format.
bool KvoRfhView::setReferenceTypeView(std::string_view type) {
  return setTextView(record_.referenceType, type, '\0');
}

void KvoRfhView::setInstanceId(const unsigned char* id) { setFieldBytes(record_.instanceId, id); }

// slot must be 0 to 3, in travelling order.
void KvoRfhView::setText(unsigned slot, std::string_view text) {
  texts_[slot] = untilNul(text.data(), text.size());
}
