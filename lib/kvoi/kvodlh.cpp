/*
 * Keeps a dead-letter header as one fixed record and moves it in and out of messages. The
 * constructor prepares the record, setters edit it in place, and copyOut and pasteIn pass that
 * same record to the shared header routines. Each text field has a C-string pair and a string-view
 * pair of accessors over the same bytes, so text written through one pair is readable through the
 * other.
 */
#include "kvodlh.hpp"

#include "internal/fields.hpp"
#include "internal/header_io.hpp"
#include "kvowire.hpp"

using namespace kvoi_internal;

namespace {
constexpr std::int32_t kVersion = 1;
} // namespace

// record_ is already zeroed by its member initializer, which is what leaves the names, date and
// time empty.
KvoDlh::KvoDlh() {
  startHeader(*this, record_, KVSID_DEAD_LETTER_HEADER, kVersion);
  setPutApplicationType(0);
}

KvoDlh::KvoDlh(const KvoDlh& other) = default;

KvoDlh::~KvoDlh() = default;

// Overwrites the field bytes in place, so views taken earlier from this object no longer hold
// their old text.
KvoDlh& KvoDlh::operator=(const KvoDlh& other) = default;

// The braced list holds one range, the whole record, because this header has no variable-length
// part behind it.
bool KvoDlh::copyOut(KvoMsg& message) {
  return writeHeader(*this, descriptionOf(record_), message, KVFMT_DEAD_LETTER_HEADER,
                     {{&record_, sizeof record_}});
}

// The bytes land directly in record_, replacing values set before; headerFlags_ lies outside the
// record.
bool KvoDlh::pasteIn(KvoMsg& message) {
  return readHeader(*this, message, KVSID_DEAD_LETTER_HEADER, KVFMT_DEAD_LETTER_HEADER, &record_,
                    sizeof record_, descriptionOf(record_));
}

// Differs from the other getters by keeping blanks: after setFormat("ABC") it returns ABC and five
// blanks.
KvoStr KvoDlh::format() const { return formatText(record_.format); }

bool KvoDlh::setFormat(const char* format) { return setFormatText(record_.format, format); }

KvoStr KvoDlh::destinationQueueName() const { return trimmedText(record_.destinationQueueName); }

// A 50-character name keeps its first 48, leaving no NUL in the field.
bool KvoDlh::setDestinationQueueName(const char* name) {
  return setNulPaddedText(record_.destinationQueueName, name);
}

KvoStr KvoDlh::destinationQueueManagerName() const {
  return trimmedText(record_.destinationQueueManagerName);
}

bool KvoDlh::setDestinationQueueManagerName(const char* name) {
  return setNulPaddedText(record_.destinationQueueManagerName, name);
}

KvoStr KvoDlh::putApplicationName() const { return trimmedText(record_.putApplicationName); }

bool KvoDlh::setPutApplicationName(const char* name) {
  return setNulPaddedText(record_.putApplicationName, name);
}

KvoStr KvoDlh::putDate() const { return trimmedText(record_.putDate); }

bool KvoDlh::setPutDate(const char* date) { return setNulPaddedText(record_.putDate, date); }

KvoStr KvoDlh::putTime() const { return trimmedText(record_.putTime); }

bool KvoDlh::setPutTime(const char* time) { return setNulPaddedText(record_.putTime, time); }

// The false keeps trailing blanks, matching format(); the other view getters pass true to drop
// them.
std::string_view KvoDlh::formatView() const { return textView(record_.format, false); }

bool KvoDlh::setFormatView(std::string_view text) { return setTextView(record_.format, text, ' '); }

std::string_view KvoDlh::destinationQueueNameView() const {
  return textView(record_.destinationQueueName, true);
}

bool KvoDlh::setDestinationQueueNameView(std::string_view text) {
  return setTextView(record_.destinationQueueName, text, '\0');
}

std::string_view KvoDlh::destinationQueueManagerNameView() const {
  return textView(record_.destinationQueueManagerName, true);
}

bool KvoDlh::setDestinationQueueManagerNameView(std::string_view text) {
  return setTextView(record_.destinationQueueManagerName, text, '\0');
}

std::string_view KvoDlh::putApplicationNameView() const {
  return textView(record_.putApplicationName, true);
}

bool KvoDlh::setPutApplicationNameView(std::string_view text) {
  return setTextView(record_.putApplicationName, text, '\0');
}

std::string_view KvoDlh::putDateView() const { return textView(record_.putDate, true); }

bool KvoDlh::setPutDateView(std::string_view text) {
  return setTextView(record_.putDate, text, '\0');
}

// A full 8-character time ends at the record's last byte, offset 171, so data() must be used with
// size(), not as a C string.
std::string_view KvoDlh::putTimeView() const { return textView(record_.putTime, true); }

bool KvoDlh::setPutTimeView(std::string_view text) {
  return setTextView(record_.putTime, text, '\0');
}
