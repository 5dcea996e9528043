#include "unwrap.hpp"

#include <cstring>

#include <kvoi/kvochain.hpp>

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

} // namespace kvomsg_tool
