#include "json_writer.hpp"

#include <cstdio>

namespace kvomsg_tool {

namespace {

// The length of the valid UTF-8 sequence at text[at], or 0 when none starts
// there; sets invalid to the bytes that one replacement character stands
// for (the longest start of a sequence that could still have been valid).
std::size_t utf8Sequence(const std::string& text, std::size_t at, std::size_t& invalid) {
  const auto byte = [&](std::size_t offset) {
    return static_cast<unsigned char>(text[at + offset]);
  };
  const unsigned char first = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xbf;
  if (first < 0x80) {
    return 1;
  } else if (first >= 0xc2 && first <= 0xdf) {
    length = 2;
  } else if (first >= 0xe0 && first <= 0xef) {
    length = 3;
    low = first == 0xe0 ? 0xa0 : 0x80;
    high = first == 0xed ? 0x9f : 0xbf;
  } else if (first >= 0xf0 && first <= 0xf4) {
    length = 4;
    low = first == 0xf0 ? 0x90 : 0x80;
    high = first == 0xf4 ? 0x8f : 0xbf;
  } else {
    invalid = 1;
    return 0;
  }
  for (std::size_t offset = 1; offset < length; ++offset) {
    const bool inRange = at + offset < text.size() && byte(offset) >= (offset == 1 ? low : 0x80) &&
                         byte(offset) <= (offset == 1 ? high : 0xbf);
    if (!inRange) {
      invalid = offset;
      return 0;
    }
  }
  return length;
}

} // namespace

std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    std::size_t invalid = 0;
    const std::size_t length = utf8Sequence(text, at, invalid);
    if (length == 0) {
      out += "\xef\xbf\xbd";
      at += invalid;
      continue;
    }
    if (length > 1) {
      out.append(text, at, length);
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\b') {
      out += "\\b";
    } else if (c == '\f') {
      out += "\\f";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
    at += length;
  }
  return out + "\"";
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
  out_ << jsonString(name) << ": ";
  afterKey_ = true;
}

void JsonWriter::string(const std::string& text) {
  beforeValue();
  out_ << jsonString(text);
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
