#include "chain.hpp"

namespace kvomsg_tool {

namespace {

std::string formatOf(const Message& message) {
  const char* format = message.KVMD()->format;
  return std::string(format, sizeof message.KVMD()->format);
}

// The rest of the data, for a format that no class reads.
ShownItem unknownItem(Message& message) {
  ShownItem item;
  item.format = formatOf(message);
  item.offset = message.dataOffset();
  item.length = message.dataLength();
  const auto* data = reinterpret_cast<const unsigned char*>(message.dataPointer());
  FieldValue bytes;
  bytes.kind = FieldKind::Bytes;
  if (item.length > 0) {
    bytes.bytes.assign(data, data + item.length);
  }
  item.fields.push_back({"bytes", bytes});
  message.setDataOffset(message.messageLength());
  return item;
}

} // namespace

ChainReport readChain(Message& message) {
  ChainReport report;
  report.dataLength = message.dataLength();
  if (!readFields(message, report.descriptor, report.failure.codes)) {
    // No item has been read: the failure's null kind names the descriptor.
    report.failed = true;
    report.failure.format = formatOf(message);
    return report;
  }
  for (;;) {
    const std::string format = formatOf(message);
    const ItemKind* kind = itemKindForFormat(format.c_str());
    if (kind == nullptr) {
      report.items.push_back(unknownItem(message));
      break;
    }
    ShownItem item;
    item.kind = kind;
    item.format = format;
    item.offset = message.dataOffset();
    if (!kind->read(message, item.fields, report.failure.codes)) {
      report.failed = true;
      report.failure.kind = kind;
      report.failure.format = format;
      report.failure.offset = item.offset;
      break;
    }
    item.length = message.dataOffset() - item.offset;
    report.items.push_back(item);
    // Every header the library reads moves the data pointer past itself;
    // should one not, stop rather than read it again for ever.
    if (!kind->isHeader() || item.length == 0) {
      break;
    }
  }
  report.unreadBytes = message.dataLength();
  return report;
}

} // namespace kvomsg_tool
