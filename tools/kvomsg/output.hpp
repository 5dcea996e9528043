#ifndef KVOMSG_OUTPUT_HPP
#define KVOMSG_OUTPUT_HPP

// The two forms in which show prints what it read: lines for people and one
// JSON document for scripts. Both print the same fields in the same order,
// and both print each part as it comes, holding nothing of what went before.

#include <memory>
#include <ostream>

#include "chain.hpp"

namespace kvomsg_tool {

// Lines: the descriptor, then each item with every field, then the failure
// if there was one: the item, its offset, the reason code with its name and
// meaning.
std::unique_ptr<ChainVisitor> makeTextPrinter(std::ostream& out);

// One JSON object: "descriptor", "dataLength", "items" (each with "class",
// "description", "format", "offset", "length" and "fields"), "unreadBytes"
// and "error" (null, or the failure). Texts are JSON strings, integers
// numbers and bytes strings of hexadecimal digits; a text that is no valid
// UTF-8 has its faulty bytes replaced by U+FFFD.
std::unique_ptr<ChainVisitor> makeJsonPrinter(std::ostream& out);

// One item as the lines show it: "item 2 at data offset 172 (file offset
// 536), 162 bytes: KvoRfh, reference message header", then its fields.
void printItem(std::size_t number, const ShownItem& item, std::ostream& out);
// The failure as the lines show it; one without an item is the descriptor's,
// which follows the descriptor's fields read before it.
void printFailure(std::size_t number, const ReadFailure& failure, std::ostream& out);

class JsonWriter;
// The key "class" of an item's object: its class name, null for data of a
// format that no class reads.
void writeItemClassJson(JsonWriter& json, const ItemKind* kind);
// The keys "format", "offset" (in the data) and "length" of an item's object.
void writeItemPlaceJson(JsonWriter& json, const std::string& format, unsigned offset,
                        unsigned length);
// One item as a JSON object, as show writes it in "items".
void writeItemJson(JsonWriter& json, const ShownItem& item);
// The failure as the JSON object of show's "error".
void writeFailureJson(JsonWriter& json, const ReadFailure& failure);

// A held report, printed.
void printText(const ChainReport& report, std::ostream& out);
void printJson(const ChainReport& report, std::ostream& out);

} // namespace kvomsg_tool

#endif
