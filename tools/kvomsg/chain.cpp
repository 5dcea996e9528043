#include "chain.hpp"

#include <kvoi/kvochain.hpp>

namespace kvomsg_tool {

namespace {

std::string formatOf(const Message& message) {
  const char* format = message.KVMD()->format;
  return std::string(format, sizeof message.KVMD()->format);
}

// Data under a format that no class reads: the library took them as bytes.
void showBytes(const KvoBin& bytes, ShownItem& item) {
  FieldValue value;
  value.kind = FieldKind::Bytes;
  if (bytes.dataLength() > 0) {
    value.bytes.assign(bytes.dataPointer(), bytes.dataPointer() + bytes.dataLength());
  }
  item.fields.push_back({"bytes", value});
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
  KvoChain chain(message.dataOffset());
  while (chain.next(message)) {
    ShownItem item;
    item.format.assign(chain.format(), 8);
    item.offset = chain.offset();
    item.length = chain.length();
    if (!chain.formatKnown()) {
      showBytes(*chain.itemAs<KvoBin>(), item);
    } else {
      item.kind = itemKindOf(*chain.item());
      if (!item.kind->readItemFields(*chain.item(), item.fields, report.failure.codes)) {
        report.failed = true;
        report.failure.kind = item.kind;
        report.failure.format = item.format;
        report.failure.offset = item.offset;
        break;
      }
    }
    report.items.push_back(item);
  }
  if (chain.failed()) {
    report.failed = true;
    report.failure.kind = chain.item() != nullptr ? itemKindOf(*chain.item()) : nullptr;
    report.failure.format.assign(chain.format(), 8);
    report.failure.offset = chain.offset();
    report.failure.codes = chain;
  }
  report.unreadBytes = message.dataLength();
  return report;
}

} // namespace kvomsg_tool
