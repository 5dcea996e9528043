#ifndef KVOMSG_JSON_OUTPUT_HPP
#define KVOMSG_JSON_OUTPUT_HPP

// What show prints for scripts: one JSON document, written part by part as
// the chain is read. The fields and their order are those of the lines
// (text_output.hpp).

#include <memory>
#include <ostream>
#include <string>

#include "chain.hpp"

namespace kvomsg_tool {

// One JSON object: "descriptor", "dataLength", "items" (each with "class",
// "description", "format", "offset", "length" and "fields"), "unreadBytes"
// and "error" (null, or the failure). Texts are JSON strings, integers
// numbers and bytes strings of hexadecimal digits; a text that is no valid
// UTF-8 has its faulty bytes replaced by U+FFFD.
std::unique_ptr<ChainVisitor> makeJsonPrinter(std::ostream& out);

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
void printJson(const ChainReport& report, std::ostream& out);

} // namespace kvomsg_tool

#endif
