#ifndef KVOMSG_OUTPUT_HPP
#define KVOMSG_OUTPUT_HPP

// The two forms in which show prints what it read: lines for people and one
// JSON document for scripts. Both print the same fields in the same order,
// and both print each part as it comes, holding nothing of what went before.

#include <cstddef>
#include <memory>
#include <ostream>
#include <vector>

#include "chain.hpp"

namespace kvomsg_tool {

// Receives what was read from a message, in the order in which it was read:
// the descriptor, each item, then where the reading stopped.
class ChainPrinter {
public:
  virtual ~ChainPrinter() = default;

  // The descriptor's fields: all of them, or those read before a failure of
  // the descriptor itself. dataLength is the length of the message data.
  virtual void descriptor(unsigned dataLength, const std::vector<ShownField>& fields) = 0;
  // Item number (from 1), as it was read.
  virtual void item(std::size_t number, const ShownItem& item) = 0;
  // The end: failure is the item that could not be read, number its number,
  // or null when the reading came to the end of the data it understood.
  // unreadBytes counts the bytes of the message data that no item took: from
  // where the reading stopped to the end.
  virtual void finish(const ReadFailure* failure, std::size_t number, unsigned unreadBytes) = 0;
};

// Lines: the descriptor, then each item with every field, then the failure
// if there was one: the item, its offset, the reason code with its name and
// meaning.
std::unique_ptr<ChainPrinter> makeTextPrinter(std::ostream& out);

// One JSON object: "descriptor", "dataLength", "items" (each with "class",
// "description", "format", "offset", "length" and "fields"), "unreadBytes"
// and "error" (null, or the failure). Texts are JSON strings, integers
// numbers and bytes strings of hexadecimal digits; a text that is no valid
// UTF-8 has its faulty bytes replaced by U+FFFD.
std::unique_ptr<ChainPrinter> makeJsonPrinter(std::ostream& out);

// Hands a whole report to a printer.
void printReport(const ChainReport& report, ChainPrinter& printer);
void printText(const ChainReport& report, std::ostream& out);
void printJson(const ChainReport& report, std::ostream& out);

} // namespace kvomsg_tool

#endif
