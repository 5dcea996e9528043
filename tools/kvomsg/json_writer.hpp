#ifndef KVOMSG_JSON_WRITER_HPP
#define KVOMSG_JSON_WRITER_HPP

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace kvomsg_tool {

// Writes one JSON value to a stream as it is described, member by member,
// so that nothing but the current nesting is held in memory. Objects and
// arrays are indented by two blanks per level, or all on one line when the
// writer is compact; a member's key comes first through key(). Strings are
// written as UTF-8, with the bytes of a sequence that is no valid UTF-8
// replaced by U+FFFD. The caller keeps the calls balanced.
class JsonWriter {
public:
  explicit JsonWriter(std::ostream& out, bool compact = false) : out_(out), compact_(compact) {}

  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  void key(const std::string& name);
  void string(const std::string& text);
  void string(const unsigned char* text, std::size_t size);
  // Bytes as a string of lower-case hexadecimal digits, two for each.
  void hexString(const unsigned char* bytes, std::size_t size);
  void integer(std::int64_t value);
  void null();

private:
  struct Level {
    bool isArray;
    bool empty;
  };

  // Separates a value from what came before it in its array, or follows its
  // key in an object.
  void beforeValue();
  void newline(std::size_t depth);
  void close(char bracket);

  std::ostream& out_;
  bool compact_;
  bool afterKey_ = false;
  std::vector<Level> levels_;
};

// Writes the text as a JSON string literal, quotes included.
void writeJsonString(std::ostream& out, const unsigned char* text, std::size_t size);

} // namespace kvomsg_tool

#endif
