/*
 * Keeps a work information header as one fixed record and hands it to the shared header routines,
 * which write it in front of message data or read it back. The setters edit that record in place
 * and copyOut sends it as it stands, so no separate step is needed before writing. The view
 * functions work on the same bytes as the text functions.
 */
#include "kvowih.hpp"

#include "internal/fields.hpp"
#include "internal/header_io.hpp"
#include "kvowire.hpp"

using namespace kvoi_internal;

namespace {
constexpr std::int32_t kVersion = 1;
} // namespace

KvoWih::KvoWih() {
  startHeader(*this, record_, KVSID_WORK_INFORMATION_HEADER, kVersion);
  record_.structureLength = sizeof record_;
  // A virtual call inside a constructor runs this class's version, which writes the flags into
  // this record.
  setHeaderFlags(0);
  // Null turns the NUL bytes of the value-initialised text fields into blanks, the padding their
  // setters use.
  setServiceName(nullptr);
  setServiceStep(nullptr);
  setMessageToken(nullptr);
  // Until a pasteIn or an assignment brings other bytes, the reserved field
  // travels as the NUL bytes of the value-initialised record, so that a new
  // header always writes the same record.
}

KvoWih::KvoWih(const KvoWih& other) = default;

KvoWih::~KvoWih() = default;

KvoWih& KvoWih::operator=(const KvoWih& other) = default;

bool KvoWih::copyOut(KvoMsg& message) {
  // The format name passed here labels the header itself, while the description inside the record
  // concerns the data behind it.
  return writeHeader(*this, descriptionOf(record_), message, KVFMT_WORK_INFORMATION_HEADER,
                     {{&record_, sizeof record_}});
}

bool KvoWih::pasteIn(KvoMsg& message) {
  return readHeader(*this, message, KVSID_WORK_INFORMATION_HEADER, KVFMT_WORK_INFORMATION_HEADER,
                    &record_, sizeof record_, descriptionOf(record_));
}

KvoStr KvoWih::format() const { return formatText(record_.format); }

bool KvoWih::setFormat(const char* format) { return setFormatText(record_.format, format); }

// The false keeps trailing blanks: a name set as "PAY" is read back as 32 characters, 29 of them
// blanks.
KvoStr KvoWih::serviceName() const { return fieldText(record_.serviceName, false); }

bool KvoWih::setServiceName(const char* name) {
  return setFieldText(record_.serviceName, name, ' ');
}

KvoStr KvoWih::serviceStep() const { return fieldText(record_.serviceStep, false); }

bool KvoWih::setServiceStep(const char* step) {
  return setFieldText(record_.serviceStep, step, ' ');
}

KvoBin KvoWih::messageToken() const { return fieldBytes(record_.messageToken); }

void KvoWih::setMessageToken(const unsigned char* token) {
  setFieldBytes(record_.messageToken, token);
}

// The header is passed along so that a wrong length can be reported in its codes. The pointer
// overload has no length to check, so its caller must supply 16 readable bytes.
bool KvoWih::setMessageToken(const KvoBin& token) {
  return setFieldBytes(record_.messageToken, token, *this);
}

std::string_view KvoWih::formatView() const { return textView(record_.format, false); }

bool KvoWih::setFormatView(std::string_view text) { return setTextView(record_.format, text, ' '); }

std::string_view KvoWih::serviceNameView() const { return textView(record_.serviceName, false); }

bool KvoWih::setServiceNameView(std::string_view text) {
  return setTextView(record_.serviceName, text, ' ');
}

std::string_view KvoWih::serviceStepView() const { return textView(record_.serviceStep, false); }

bool KvoWih::setServiceStepView(std::string_view text) {
  return setTextView(record_.serviceStep, text, ' ');
}
