#include "unwrap.hpp"

#include <cstring>
#include <ostream>

#include <kvoi/kvochain.hpp>

#include "json_writer.hpp"
#include "output.hpp"
#include "output_file.hpp"

namespace kvomsg_tool {

UnwrapResult unwrapMessage(Message& message, bool all) {
  UnwrapResult result;
  KvoChain chain(message.dataOffset());
  // What the message is after the headers read so far.
  std::memcpy(&result.descriptor, message.KVMD(), sizeof result.descriptor);
  result.dataOffset = message.dataOffset();
  while (chain.next(message)) {
    ShownItem item;
    item.kind = chain.formatKnown() ? itemKindOf(*chain.item()) : nullptr;
    if (item.kind == nullptr || !item.kind->isHeader()) {
      break;
    }
    item.format = chain.format();
    item.offset = chain.offset();
    item.length = chain.length();
    if (!item.kind->readItemFields(*chain.item(), item.fields, result.failure.codes)) {
      result.failed = true;
      result.failure.kind = item.kind;
      result.failure.format = item.format;
      result.failure.offset = item.offset;
      result.number = result.headers.size() + 1;
      return result;
    }
    result.headers.push_back(item);
    std::memcpy(&result.descriptor, message.KVMD(), sizeof result.descriptor);
    result.dataOffset = message.dataOffset();
    if (!all) {
      break;
    }
  }
  if (chain.failed()) {
    result.failed = true;
    result.failure.kind = chain.item() != nullptr ? itemKindOf(*chain.item()) : nullptr;
    result.failure.format = chain.format();
    result.failure.offset = chain.offset();
    result.failure.codes = chain;
    result.number = result.headers.size() + 1;
    return result;
  }
  if (result.headers.empty()) {
    std::string what = "of a format that no class of the library reads";
    if (chain.item() != nullptr && chain.formatKnown()) {
      const ItemKind* kind = itemKindOf(*chain.item());
      what = std::string("a ") + kind->description() + " (" + kind->className() + ")";
    }
    result.problem = "the message holds no header: its data are " + what;
  }
  return result;
}

bool deadLetterDestination(const ShownItem& header, std::string& queue, std::string& manager) {
  if (header.kind == nullptr || std::strcmp(header.kind->className(), "KvoDlh") != 0) {
    return false;
  }
  for (const ShownField& field : header.fields) {
    if (std::strcmp(field.name, "destinationQueueName") == 0) {
      queue = field.value.text;
    } else if (std::strcmp(field.name, "destinationQueueManagerName") == 0) {
      manager = field.value.text;
    }
  }
  return true;
}

// What unwrap took off, as lines.
void printUnwrapped(const UnwrapResult& result, const std::string& outputPath, std::ostream& out) {
  for (std::size_t at = 0; at < result.headers.size(); ++at) {
    printItem(at + 1, result.headers[at], out);
    std::string queue;
    std::string manager;
    if (deadLetterDestination(result.headers[at], queue, manager)) {
      out << "  the message was going to queue \"" << queue << "\" on queue manager \"" << manager
          << "\"\n";
    }
  }
  out << "\n"
      << (result.headers.size() == 1 ? "1 header"
                                     : std::to_string(result.headers.size()) + " headers")
      << " taken off; " << outputName(outputPath) << " holds the rest, format \""
      << std::string(result.descriptor.format, sizeof result.descriptor.format) << "\", encoding "
      << result.descriptor.encoding << ", character set " << result.descriptor.characterSet << "\n";
}

// The same as one JSON object.
void printUnwrappedJson(const UnwrapResult& result, const std::string& outputPath,
                        unsigned dataLength, std::ostream& out) {
  JsonWriter json(out);
  json.beginObject();
  json.key("headers");
  json.beginArray();
  for (const ShownItem& header : result.headers) {
    writeItemJson(json, header);
  }
  json.endArray();
  json.key("destination");
  bool found = false;
  for (const ShownItem& header : result.headers) {
    std::string queue;
    std::string manager;
    if (!found && deadLetterDestination(header, queue, manager)) {
      found = true;
      json.beginObject();
      json.key("queueName");
      json.string(queue);
      json.key("queueManagerName");
      json.string(manager);
      json.endObject();
    }
  }
  if (!found) {
    json.null();
  }
  json.key("output");
  json.beginObject();
  json.key("file");
  json.string(outputPath);
  json.key("format");
  json.string(std::string(result.descriptor.format, sizeof result.descriptor.format));
  json.key("encoding");
  json.integer(result.descriptor.encoding);
  json.key("characterSet");
  json.integer(result.descriptor.characterSet);
  json.key("dataLength");
  json.integer(dataLength);
  json.endObject();
  json.endObject();
  out << "\n";
}

} // namespace kvomsg_tool
