/*
 * Turns a run of calls into JSON text on a stream, keeping only a stack of open levels and one
 * flag between calls. Each value passes through beforeValue(), which writes the comma and line
 * break due before it. key() writes those itself and sets the flag, so the value that follows
 * stays on the key's line; a member of an object therefore needs key() first.
 */
#include "json_writer.hpp"

#include "printable.hpp"

#include <cstdio>

namespace kvomsg_tool {

namespace {

// Appends what the character or byte at text[at] becomes in a JSON string;
// gives how many bytes it took.
std::size_t appendJson(const unsigned char* text, std::size_t size, std::size_t at,
                       std::string& block) {
  const unsigned char c = text[at];
  std::size_t invalid = 0;
  const std::size_t length = c < 0x80 ? 1 : utf8Sequence(text, size, at, invalid);
  // One U+FFFD stands for the whole faulty run: for e2 82 41, invalid is 2, so two bytes are
  // replaced at once and 41 is read next as A.
  if (length == 0) {
    block += "\xef\xbf\xbd";
    return invalid;
  }
  const std::uint32_t codePoint = codePointOf(text + at, length);
  if (length > 1 && !isControlCharacter(codePoint)) {
    block.append(reinterpret_cast<const char*>(text + at), length);
  } else if (c == '"') {
    block += "\\\"";
  } else if (c == '\\') {
    block += "\\\\";
  } else if (c == '\b') {
    block += "\\b";
  } else if (c == '\f') {
    block += "\\f";
  } else if (c == '\n') {
    block += "\\n";
  } else if (c == '\r') {
    block += "\\r";
  } else if (c == '\t') {
    block += "\\t";
  } else if (isControlCharacter(codePoint)) {
    char escape[8];
    // Four digits are enough because isControlCharacter accepts nothing above U+2069.
    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(codePoint));
    block += escape;
  } else {
    block += static_cast<char>(c);
  }
  return length;
}

} // namespace

void writeJsonString(std::ostream& out, const unsigned char* text, std::size_t size) {
  writeQuotedInBlocks(text, size, out, appendJson);
}

void JsonWriter::newline(std::size_t depth) {
  if (!compact_) {
    out_ << '\n' << std::string(2 * depth, ' ');
  }
}

void JsonWriter::beforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!levels_.empty()) {
    if (!levels_.back().empty) {
      out_ << (compact_ ? ", " : ",");
    }
    levels_.back().empty = false;
    newline(levels_.size());
  }
}

void JsonWriter::beginObject() {
  beforeValue();
  out_ << '{';
  levels_.push_back({false, true});
}

void JsonWriter::beginArray() {
  beforeValue();
  out_ << '[';
  levels_.push_back({true, true});
}

void JsonWriter::close(char bracket) {
  // Read before the pop, which brings the depth back to the parent's: the bracket lines up with
  // the line that opened it, and an empty level closes at once as {} or [].
  const bool empty = levels_.back().empty;
  levels_.pop_back();
  if (!empty) {
    newline(levels_.size());
  }
  out_ << bracket;
}

void JsonWriter::endObject() { close('}'); }

void JsonWriter::endArray() { close(']'); }

void JsonWriter::key(const std::string& name) {
  Level& level = levels_.back();
  if (!level.empty) {
    out_ << (compact_ ? ", " : ",");
  }
  level.empty = false;
  newline(levels_.size());
  writeJsonString(out_, reinterpret_cast<const unsigned char*>(name.data()), name.size());
  out_ << ": ";
  afterKey_ = true;
}

void JsonWriter::string(const std::string& text) {
  string(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

void JsonWriter::string(const unsigned char* text, std::size_t size) {
  beforeValue();
  writeJsonString(out_, text, size);
}

void JsonWriter::hexString(const unsigned char* bytes, std::size_t size) {
  beforeValue();
  static const char kDigits[] = "0123456789abcdef";
  constexpr std::size_t kBlock = 32768;
  std::string block = "\"";
  for (std::size_t at = 0; at < size; ++at) {
    // The opening quote makes the first block's length odd, so it goes out at 65537 characters and
    // later ones at 65536; a test for equality would miss the first.
    if (block.size() >= 2 * kBlock) {
      out_ << block;
      block.clear();
    }
    block += kDigits[bytes[at] >> 4];
    block += kDigits[bytes[at] & 0x0f];
  }
  block += '"';
  out_ << block;
}

void JsonWriter::integer(std::int64_t value) {
  beforeValue();
  out_ << value;
}

void JsonWriter::null() {
  beforeValue();
  out_ << "null";
}

} // namespace kvomsg_tool
