/*
 * Makes text of unknown content fit to show: valid UTF-8 passes through, while control characters
 * and faulty bytes become visible escapes. utf8Sequence checks one sequence, codePointOf decodes
 * it once it has passed, and isControlCharacter judges the result. appendOne joins these steps for
 * one character and returns the bytes it took, by which its callers move on.
 */
#include "printable.hpp"

#include <cstdio>

namespace kvomsg_tool {

// Needs at < size. A result of 0 comes with invalid of at least 1, so a caller that skips that
// many bytes moves forward.
std::size_t utf8Sequence(const unsigned char* text, std::size_t size, std::size_t at,
                         std::size_t& invalid) {
  const auto byte = [&](std::size_t offset) { return text[at + offset]; };
  const unsigned char first = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xbf;
  if (first < 0x80) {
    return 1;
  } else if (first >= 0xc2 && first <= 0xdf) {
    // Leads c0 and c1 are left out because they could only encode values below 0x80, which have a
    // one-byte form.
    length = 2;
  } else if (first >= 0xe0 && first <= 0xef) {
    length = 3;
    // The second byte's range is narrowed to shut out overlong forms, as e0 a0 80 is U+0800, and
    // surrogates, as ed 9f bf is U+D7FF, the last value before them.
    low = first == 0xe0 ? 0xa0 : 0x80;
    high = first == 0xed ? 0x9f : 0xbf;
  } else if (first >= 0xf0 && first <= 0xf4) {
    length = 4;
    // The same for four bytes: f0 90 80 80 is U+10000 and f4 8f bf bf is U+10FFFF, the last code
    // point.
    low = first == 0xf0 ? 0x90 : 0x80;
    high = first == 0xf4 ? 0x8f : 0xbf;
  } else {
    invalid = 1;
    return 0;
  }
  for (std::size_t offset = 1; offset < length; ++offset) {
    // The size is tested first, so a sequence cut off by the end of the text is not read past it.
    const bool inRange = at + offset < size && byte(offset) >= (offset == 1 ? low : 0x80) &&
                         byte(offset) <= (offset == 1 ? high : 0xbf);
    if (!inRange) {
      // Counts only the bytes before the one that failed, which may itself start a character and
      // is looked at again.
      invalid = offset;
      return 0;
    }
  }
  return length;
}

// Needs a sequence that utf8Sequence accepted, with its length of 1 to 4. For e2 82 ac the value
// goes from 0x2 to 0x82 to 0x20ac.
std::uint32_t codePointOf(const unsigned char* sequence, std::size_t length) {
  static const unsigned char kLeadBits[] = {0, 0x7f, 0x1f, 0x0f, 0x07};
  std::uint32_t codePoint = sequence[0] & kLeadBits[length];
  for (std::size_t at = 1; at < length; ++at) {
    codePoint = (codePoint << 6) | (sequence[at] & 0x3fu);
  }
  return codePoint;
}

// Besides the C0 and C1 ranges and DEL, this takes in line and paragraph separators and the marks
// that change text direction, which could break or reorder a printed line.
bool isControlCharacter(std::uint32_t codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7f && codePoint <= 0x9f) || codePoint == 0x200e ||
         codePoint == 0x200f || codePoint == 0x2028 || codePoint == 0x2029 ||
         (codePoint >= 0x202a && codePoint <= 0x202e) ||
         (codePoint >= 0x2066 && codePoint <= 0x2069);
}

namespace {

void appendEscapedByte(unsigned char c, std::string& out) {
  char escape[5];
  std::snprintf(escape, sizeof escape, "\\x%02x", c);
  out += escape;
}

// Appends what the character or byte at text[at] shows as; gives how many
// bytes it took.
std::size_t appendOne(const unsigned char* text, std::size_t size, std::size_t at,
                      std::string& out) {
  const unsigned char c = text[at];
  // Escaping the backslash keeps a literal \x0a in the text, shown as \\x0a, apart from the escape
  // of a real line feed.
  if (c == '"' || c == '\\') {
    out += '\\';
    out += static_cast<char>(c);
    return 1;
  }
  std::size_t invalid = 0;
  const std::size_t length = utf8Sequence(text, size, at, invalid);
  if (length == 0) {
    for (std::size_t offset = 0; offset < invalid; ++offset) {
      appendEscapedByte(text[at + offset], out);
    }
    return invalid;
  }
  // Escaped byte by byte, not as a code point: U+2028 shows as \xe2\x80\xa8.
  if (isControlCharacter(codePointOf(text + at, length))) {
    for (std::size_t offset = 0; offset < length; ++offset) {
      appendEscapedByte(text[at + offset], out);
    }
  } else {
    out.append(reinterpret_cast<const char*>(text + at), length);
  }
  return length;
}

} // namespace

void appendPrintable(const unsigned char* text, std::size_t size, std::string& out) {
  for (std::size_t at = 0; at < size;) {
    at += appendOne(text, size, at, out);
  }
}

std::string printable(const std::string& text) {
  std::string out;
  appendPrintable(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out);
  return out;
}

std::string quotedText(const std::string& text) { return "\"" + printable(text) + "\""; }

void printQuoted(const unsigned char* text, std::size_t size, std::ostream& out) {
  writeQuotedInBlocks(text, size, out, appendOne);
}

} // namespace kvomsg_tool
