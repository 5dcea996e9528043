/*
 * Carries field values between command-line text, the library's string and byte objects, and
 * printed output, and words the messages about values that do not fit. Failures in parsing are
 * reported as false plus a reason, while the functions that look for a problem return an empty
 * string when they find none. Values either own their content or view that of a library object; a
 * view must be made owned before that object changes or goes away. The only lasting data are
 * constants.
 */
#include "fields.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "printable.hpp"

namespace kvomsg_tool {

namespace {

int hexDigitValue(char digit) {
  if (digit >= '0' && digit <= '9') {
    return digit - '0';
  }
  if (digit >= 'a' && digit <= 'f') {
    return digit - 'a' + 10;
  }
  if (digit >= 'A' && digit <= 'F') {
    return digit - 'A' + 10;
  }
  return -1;
}

bool parseInteger(const std::string& text, long& integer, std::string& why) {
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long long parsed = std::strtoll(start, &end, 10);
  // strtoll skips leading white space and accepts a sign, so " +7" parses as 7; what it leaves
  // unread, as in "7x", makes the text invalid.
  if (text.empty() || *end != '\0' || end == start) {
    why = quotedText(text) + " is not a decimal integer";
    return false;
  }
  // The value is held in a long long because long may have only 32 bits: 2147483648 must be seen
  // as too large before the cast below narrows it.
  if (errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) {
    why = quotedText(text) + " does not fit in the 32 bits of the record's field";
    return false;
  }
  integer = static_cast<long>(parsed);
  return true;
}

// Empty text succeeds with no bytes. On a bad digit, bytes keeps the pairs read before it, so use
// it only after true. "1f" gives 1 * 16 + 15 = 31.
bool parseBytes(const std::string& text, std::vector<unsigned char>& bytes, std::string& why) {
  if (text.size() % 2 != 0) {
    why = quotedText(text) + " is not an even number of hexadecimal digits";
    return false;
  }
  bytes.clear();
  for (std::size_t at = 0; at < text.size(); at += 2) {
    const int high = hexDigitValue(text[at]);
    const int low = hexDigitValue(text[at + 1]);
    if (high < 0 || low < 0) {
      why = quotedText(text) + " holds a character that is not a hexadecimal digit";
      return false;
    }
    bytes.push_back(static_cast<unsigned char>(high * 16 + low));
  }
  return true;
}

} // namespace

FieldValue textValue(const KvoStr& text) {
  FieldValue value;
  value.kind = FieldKind::Text;
  const char* characters = text;
  // A string object may convert to a null pointer, which std::string must not be assigned from.
  value.text = characters == nullptr ? "" : characters;
  return value;
}

FieldValue integerValue(long integer) {
  FieldValue value;
  value.kind = FieldKind::Integer;
  value.integer = integer;
  return value;
}

FieldValue bytesValue(const KvoBin& bytes) {
  FieldValue value;
  value.kind = FieldKind::Bytes;
  value.bytes.assign(bytes.dataPointer(), bytes.dataPointer() + bytes.dataLength());
  return value;
}

FieldValue textView(const KvoStr& text) {
  FieldValue value;
  value.kind = FieldKind::Text;
  const char* characters = text;
  static const unsigned char kNothing = 0;
  // FieldValue recognizes a view by a non-null pointer, so an empty text still needs an address.
  // The static byte supplies one that outlives the call, with length 0.
  value.view =
      characters == nullptr ? &kNothing : reinterpret_cast<const unsigned char*>(characters);
  value.viewLength = characters == nullptr ? 0 : text.length();
  return value;
}

FieldValue bytesView(const KvoBin& bytes) {
  FieldValue value;
  value.kind = FieldKind::Bytes;
  static const unsigned char kNothing = 0;
  value.view = bytes.dataLength() == 0 ? &kNothing : bytes.dataPointer();
  value.viewLength = bytes.dataLength();
  return value;
}

// The copy comes before the pointer is cleared, since data() and size() switch to the owned
// content once view is null. Calling it again, or on a value that is no view, does nothing.
void FieldValue::own() {
  if (view == nullptr) {
    return;
  }
  if (kind == FieldKind::Text) {
    text.assign(reinterpret_cast<const char*>(view), viewLength);
  } else {
    bytes.assign(view, view + viewLength);
  }
  view = nullptr;
  viewLength = 0;
}

bool parseValue(FieldKind kind, const std::string& text, FieldValue& value, std::string& why) {
  // Starting afresh drops a view or content left from earlier use, which data() would otherwise
  // still return.
  value = FieldValue();
  value.kind = kind;
  switch (kind) {
  case FieldKind::Text:
    value.text = text;
    return true;
  case FieldKind::Integer:
    return parseInteger(text, value.integer, why);
  case FieldKind::Bytes:
    return parseBytes(text, value.bytes, why);
  }
  return false;
}

namespace {

// "1 or 2" with " or " between two versions, "1 to 3" for more.
std::string versionRange(const FieldForm& form, const char* between) {
  const std::string lowest = std::to_string(form.lowestVersion);
  if (form.highestVersion == form.lowestVersion) {
    return lowest;
  }
  return lowest + (form.highestVersion == form.lowestVersion + 1 ? between : " to ") +
         std::to_string(form.highestVersion);
}

} // namespace

std::string describeForm(const FieldForm& form) {
  const std::string width = std::to_string(form.width);
  switch (form.shape) {
  case FieldForm::Shape::Integer:
    return "a 32-bit decimal integer";
  case FieldForm::Shape::Characters:
    return width + " characters";
  case FieldForm::Shape::Date:
    return width + " characters, a date YYYYMMDD";
  case FieldForm::Shape::Time:
    return width + " characters, a time HHMMSSTH";
  case FieldForm::Shape::Bytes:
    return width + " bytes, written as " + std::to_string(2 * form.width) + " hex digits";
  case FieldForm::Shape::AnyText:
    return "text of any length";
  case FieldForm::Shape::AnyBytes:
    return "bytes of any length, written as hex digits";
  case FieldForm::Shape::Version:
    return "version " + versionRange(form, " or ");
  case FieldForm::Shape::ReasonCode:
    return "a reason code: a 32-bit decimal integer or its KVRC_ name";
  }
  return "";
}

namespace {

bool allDigits(const std::string& text) {
  return text.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

namespace {

// The number in text[at, at + length), all digits.
int digitsAt(const std::string& text, std::size_t at, std::size_t length) {
  int value = 0;
  for (std::size_t end = at + length; at < end; ++at) {
    value = value * 10 + (text[at] - '0');
  }
  return value;
}

// Expects exactly eight digits, which calendarProblem has checked. The month is tested before it
// indexes kDays. For 19000229 the year divides by 100 but not by 400, so February has 28 days and
// the 29th is refused; 20000229 passes.
std::string dateProblem(const std::string& text) {
  const int year = digitsAt(text, 0, 4);
  const int month = digitsAt(text, 4, 2);
  const int day = digitsAt(text, 6, 2);
  if (year == 0) {
    return "no date: there is no year 0000";
  }
  if (month < 1 || month > 12) {
    return "no date: there is no month " + text.substr(4, 2);
  }
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int days = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  if (day < 1 || day > days) {
    return "no date: month " + text.substr(4, 2) + " of " + text.substr(0, 4) + " has no day " +
           text.substr(6, 2);
  }
  return "";
}

// The last two digits need no test, as every pair from 00 to 99 is a valid fraction. A leap
// second, 60, is refused.
std::string timeProblem(const std::string& text) {
  if (digitsAt(text, 0, 2) > 23) {
    return "no time: there is no hour " + text.substr(0, 2);
  }
  if (digitsAt(text, 2, 2) > 59) {
    return "no time: there is no minute " + text.substr(2, 2);
  }
  if (digitsAt(text, 4, 2) > 59) {
    return "no time: there is no second " + text.substr(4, 2);
  }
  return "";
}

} // namespace

std::string calendarProblem(const FieldForm& form, const std::string& text) {
  if ((form.shape != FieldForm::Shape::Date && form.shape != FieldForm::Shape::Time) ||
      text.empty()) {
    return "";
  }
  // Length and digits come first because the checks below read fixed positions without testing
  // them.
  if (text.size() != form.width || !allDigits(text)) {
    return "not of the form " +
           std::string(form.shape == FieldForm::Shape::Date ? "YYYYMMDD" : "HHMMSSTH");
  }
  return form.shape == FieldForm::Shape::Date ? dateProblem(text) : timeProblem(text);
}

// Looks at shape and length only: 20230230 gets no hint here, while calendarProblem rejects it.
// The Version case gives its text for every value, so call this only after a value was refused or
// cut.
std::string formMismatch(const FieldForm& form, const std::string& text) {
  switch (form.shape) {
  case FieldForm::Shape::Date:
  case FieldForm::Shape::Time:
    if (!text.empty() && (text.size() != form.width || !allDigits(text))) {
      return "the field is " + describeForm(form);
    }
    return "";
  case FieldForm::Shape::Bytes:
    if (!text.empty() && text.size() != 2 * std::size_t(form.width)) {
      return "the field is " + describeForm(form);
    }
    return "";
  case FieldForm::Shape::Characters:
    if (text.size() > form.width) {
      return "the field is " + describeForm(form);
    }
    return "";
  case FieldForm::Shape::Version:
    return "the versions supported are " + versionRange(form, " and ");
  default:
    return "";
  }
}

std::string hexDigits(const std::vector<unsigned char>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string digits;
  digits.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) {
    // The high half goes first, so the byte 31 becomes "1f", the order parseBytes reads.
    digits += kDigits[byte >> 4];
    digits += kDigits[byte & 0x0f];
  }
  return digits;
}

} // namespace kvomsg_tool
