#ifndef KVOMSG_TEXT_OUTPUT_HPP
#define KVOMSG_TEXT_OUTPUT_HPP

// What show prints for people: lines, each part as it comes, holding nothing
// of what went before. The JSON form (json_output.hpp) prints the same fields
// in the same order.

#include <cstddef>
#include <memory>
#include <ostream>

#include "chain.hpp"

namespace kvomsg_tool {

// Lines: the descriptor, then each item with every field, then the failure
// if there was one: the item, its offset, the reason code with its name and
// meaning.
std::unique_ptr<ChainVisitor> makeTextPrinter(std::ostream& out);

// One item as the lines show it: "item 2 at data offset 172 (file offset
// 536), 162 bytes: KvoRfh, reference message header", then its fields;
// after a blank line that parts it from what came before, unless it is the
// first thing printed.
void printItem(std::size_t number, const ShownItem& item, std::ostream& out, bool first = false);
// The failure as the lines show it; one without an item is the descriptor's,
// which follows the descriptor's fields read before it.
void printFailure(std::size_t number, const ReadFailure& failure, std::ostream& out);

// A held report, printed.
void printText(const ChainReport& report, std::ostream& out);

} // namespace kvomsg_tool

#endif
