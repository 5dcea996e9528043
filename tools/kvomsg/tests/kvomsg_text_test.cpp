// The tool's own text handling: JSON strings and lines of text from any
// bytes, and the suggestions for misspelt names.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "json_writer.hpp"
#include "printable.hpp"
#include "suggest.hpp"

namespace kvomsg_tool {
namespace {

std::string json(const std::string& text) {
  std::ostringstream out;
  writeJsonString(out, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  return out.str();
}

const std::string kReplacement = "\xef\xbf\xbd";

TEST(KvomsgJsonString, EscapesAndReplacesWhatIsNoUtf8) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
      {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\\u007f\""},
      // Characters that act instead of showing: a C1 control (NEL), a line
      // separator and a right-to-left override.
      {"a\xc2\x85\xe2\x80\xa8\xe2\x80\xaez", "\"a\\u0085\\u2028\\u202ez\""},
      // Valid sequences of two, three and four bytes stay as they are.
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\""},
      // A lone continuation byte, a byte that never starts a sequence.
      {"a\x80z", "\"a" + kReplacement + "z\""},
      {"\xff", "\"" + kReplacement + "\""},
      // Overlong forms and surrogates are no UTF-8.
      {"\xc0\xaf", "\"" + kReplacement + kReplacement + "\""},
      {"\xe0\x80\xaf", "\"" + kReplacement + kReplacement + kReplacement + "\""},
      {"\xed\xa0\x80", "\"" + kReplacement + kReplacement + kReplacement + "\""},
      {"\xf4\x90\x80\x80", "\"" + kReplacement + kReplacement + kReplacement + kReplacement + "\""},
      // A sequence cut short is one replacement, and what follows it stays.
      {"\xe2\x82z", "\"" + kReplacement + "z\""},
      {"\xf0\x9f\x98", "\"" + kReplacement + "\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json(c.text), c.expected) << "for the bytes of \"" << c.text << "\"";
  }
}

TEST(KvomsgJsonString, WritesLongTextsWhole) {
  // Longer than the blocks it is written in, with an escape at the border.
  std::string text(70000, 'x');
  text[65535] = '"';
  const std::string written = json(text);
  ASSERT_EQ(written.size(), text.size() + 3);
  EXPECT_EQ(written.substr(65535, 4), "x\\\"x");
}

// In lines of text every byte shows and none acts: valid UTF-8 as it is,
// whatever else as \xNN, byte by byte.
TEST(KvomsgPrintable, ShowsTextAndEscapesTheRest) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"C:\\outbox \"a\"", "\"C:\\\\outbox \\\"a\\\"\""},
      // A newline would split the line, an escape sequence drive the terminal.
      {"x.kvm\nok", "\"x.kvm\\x0aok\""},
      {"\x1b[31mred\x7f", "\"\\x1b[31mred\\x7f\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      {"\xc2\x9b\xe2\x80\xae", "\"\\xc2\\x9b\\xe2\\x80\\xae\""},
      // No UTF-8: a lone continuation, an overlong form, a sequence cut short.
      {"a\x80\xff", "\"a\\x80\\xff\""},
      {"\xc0\xaf", "\"\\xc0\\xaf\""},
      {"\xe2\x82z", "\"\\xe2\\x82z\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quotedText(c.text), c.expected) << "for the bytes of " << c.expected;
    std::ostringstream streamed;
    printQuoted(reinterpret_cast<const unsigned char*>(c.text.data()), c.text.size(), streamed);
    EXPECT_EQ(streamed.str(), c.expected);
  }
  EXPECT_EQ(printable("a\nb"), "a\\x0ab");
}

TEST(KvomsgJsonWriter, NestsAndSeparates) {
  std::ostringstream pretty;
  JsonWriter writer(pretty);
  writer.beginObject();
  writer.key("a");
  writer.beginArray();
  writer.integer(1);
  writer.beginObject();
  writer.endObject();
  writer.endArray();
  writer.key("b");
  writer.beginArray();
  writer.endArray();
  writer.key("c");
  writer.null();
  writer.endObject();
  EXPECT_EQ(pretty.str(), "{\n  \"a\": [\n    1,\n    {}\n  ],\n  \"b\": [],\n  \"c\": null\n}");

  std::ostringstream compact;
  JsonWriter line(compact, true);
  line.beginObject();
  line.key("a");
  line.hexString(reinterpret_cast<const unsigned char*>("\x01\xff"), 2);
  line.key("b");
  line.string("x");
  line.endObject();
  EXPECT_EQ(compact.str(), "{\"a\": \"01ff\", \"b\": \"x\"}");
}

TEST(KvomsgSuggest, NamesTheNearestOrNone) {
  const std::vector<std::string> commands = {"build", "show", "unwrap", "wrap", "check"};
  const std::vector<std::string> options = {"--output", "--text", "--trigger", "--json"};
  struct Case {
    const char* word;
    const std::vector<std::string>* candidates;
    const char* expected;
  };
  const Case cases[] = {
      {"shwo", &commands, "show"},  // neighbours swapped
      {"buld", &commands, "build"}, // one left out
      {"unwarp", &commands, "unwrap"}, {"chek", &commands, "check"},
      {"--jsn", &options, "--json"},   {"--out", &options, "--output"}, // the only one it begins
      {"--t", &options, ""},                                            // begins two: no guess
      {"frobnicate", &commands, ""},   {"", &commands, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(closestMatch(c.word, *c.candidates), c.expected) << c.word;
  }
}

} // namespace
} // namespace kvomsg_tool
