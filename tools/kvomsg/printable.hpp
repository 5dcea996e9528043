#ifndef KVOMSG_PRINTABLE_HPP
#define KVOMSG_PRINTABLE_HPP

// Bytes that come from outside (a message's fields, file names, names typed
// or listed) as they may stand in a line of text: every byte shows, and none
// can end the line, move the cursor or change how a terminal shows what
// follows. The JSON writer keeps to the same rules for what it escapes.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

namespace kvomsg_tool {

// The length of the valid UTF-8 sequence at text[at] (1 for an ASCII byte),
// or 0 when none starts there; invalid is then set to the number of bytes
// that one replacement stands for (the longest start of a sequence that could
// still have been valid), at least 1.
std::size_t utf8Sequence(const unsigned char* text, std::size_t size, std::size_t at,
                         std::size_t& invalid);

// The code point of a valid UTF-8 sequence of that length.
std::uint32_t codePointOf(const unsigned char* sequence, std::size_t length);

// A character that does not show but acts: the C0 and C1 controls and DEL,
// the line and paragraph separators, and the marks that change the direction
// of the text around them.
bool isControlCharacter(std::uint32_t codePoint);

// The text with every byte that is not part of a shown character escaped:
// valid UTF-8 stays as it is, a quote is \", a backslash \\, and every byte
// of a control character or of no valid sequence \xNN.
std::string printable(const std::string& text);
void appendPrintable(const unsigned char* text, std::size_t size, std::string& out);

// The printable text in double quotes.
std::string quotedText(const std::string& text);

// Writes the text in double quotes in blocks, so that a long text needs no
// quoted copy of itself: append(text, size, at, block) appends to the block
// what the text at `at` becomes and gives how many bytes of it that took.
template <class Append>
void writeQuotedInBlocks(const unsigned char* text, std::size_t size, std::ostream& out,
                         Append append) {
  constexpr std::size_t kBlock = 65536;
  std::string block = "\"";
  for (std::size_t at = 0; at < size;) {
    if (block.size() >= kBlock) {
      out << block;
      block.clear();
    }
    at += append(text, size, at, block);
  }
  out << block << '"';
}
// The same, written in blocks.
void printQuoted(const unsigned char* text, std::size_t size, std::ostream& out);

} // namespace kvomsg_tool

#endif
