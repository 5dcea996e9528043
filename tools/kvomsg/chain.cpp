/*
 * Walks a message from its descriptor through its items and reports each part to a ChainVisitor.
 * readChain takes the descriptor's fields first, then lets KvoChain step through the data, and
 * calls finish once on each way out. Collector is the visitor that turns passing views into an
 * owned ChainReport, which replayChain can send to another visitor later.
 */
#include "chain.hpp"

#include <kvoi/kvobin.hpp>
#include <kvoi/kvochain.hpp>
#include <kvoi/kvostr.hpp>

namespace kvomsg_tool {

namespace {

std::string formatOf(const Message& message) {
  const char* format = message.KVMD()->format;
  // The width is passed because the format is a fixed-size field that need not end in a NUL.
  return std::string(format, sizeof message.KVMD()->format);
}

// The fields of an item that the chain read. The application data of a string
// or byte string are shown from the item itself, not copied.
bool itemFields(const KvoChain& chain, ShownItem& item, KvoErr& codes) {
  if (const KvoBin* bytes = chain.itemAs<KvoBin>()) {
    item.fields.push_back({"bytes", bytesView(*bytes)});
    return true;
  }
  if (const KvoStr* text = chain.itemAs<KvoStr>()) {
    item.fields.push_back({"text", textView(*text)});
    return true;
  }
  // Needs a non-null kind: data of an unknown format, whose kind is null, have to leave through
  // the KvoBin branch above.
  return item.kind->readItemFields(*chain.item(), item.fields, codes);
}

// Holds everything it is handed, with copies of what views showed.
class Collector : public ChainVisitor {
public:
  explicit Collector(ChainReport& report) : report_(report) {}

  void descriptor(unsigned dataLength, const std::vector<ShownField>& fields) override {
    report_.dataLength = dataLength;
    report_.descriptor = fields;
  }
  void item(std::size_t, const ShownItem& item) override {
    report_.items.push_back(item);
    for (ShownField& field : report_.items.back().fields) {
      // Views end with the visitor call, so the stored copy takes its own storage here.
      field.value.own();
    }
  }
  void finish(const ReadFailure* failure, std::size_t, unsigned unreadBytes) override {
    report_.failed = failure != nullptr;
    if (failure != nullptr) {
      report_.failure = *failure;
    }
    report_.unreadBytes = unreadBytes;
  }

private:
  ChainReport& report_;
};

} // namespace

bool readChain(Message& message, ChainVisitor& visitor) {
  // Both are taken before reading moves the data pointer; their sum is the offset where the data
  // end.
  const unsigned start = message.dataOffset();
  const unsigned dataLength = message.dataLength();
  ReadFailure failure;
  std::vector<ShownField> descriptor;
  if (!readFields(message, descriptor, failure.codes)) {
    // No item has been read: the failure's null kind names the descriptor.
    visitor.descriptor(dataLength, descriptor);
    failure.format = formatOf(message);
    failure.offset = start;
    visitor.finish(&failure, 1, dataLength);
    return false;
  }
  visitor.descriptor(dataLength, descriptor);
  descriptor.clear();
  KvoChain chain(start);
  std::size_t number = 0;
  while (chain.next(message)) {
    ShownItem item;
    item.format.assign(chain.format(), 8);
    item.offset = chain.offset();
    item.length = chain.length();
    item.kind = chain.formatKnown() ? itemKindOf(*chain.item()) : nullptr;
    if (!itemFields(chain, item, failure.codes)) {
      // The item was read, but a value of it could not be made.
      failure.kind = item.kind;
      failure.format = item.format;
      failure.offset = item.offset;
      // With start 10, length 90 and an item at offset 40, the data end at 100 and 60 bytes are
      // unread, the failed item's own included.
      visitor.finish(&failure, number + 1, start + dataLength - item.offset);
      return false;
    }
    visitor.item(++number, item);
  }
  // next() gives false at the end and on a failure alike; this test tells them apart.
  if (chain.failed()) {
    failure.kind = chain.item() != nullptr ? itemKindOf(*chain.item()) : nullptr;
    failure.format.assign(chain.format(), 8);
    failure.offset = chain.offset();
    failure.codes = chain;
    visitor.finish(&failure, number + 1, start + dataLength - chain.offset());
    return false;
  }
  // Asked for again, the length is now what remains past the last item, unlike the saved
  // dataLength.
  visitor.finish(nullptr, number + 1, message.dataLength());
  return true;
}

ChainReport readChain(Message& message) {
  ChainReport report;
  Collector collector(report);
  readChain(message, collector);
  return report;
}

void replayChain(const ChainReport& report, ChainVisitor& visitor) {
  visitor.descriptor(report.dataLength, report.descriptor);
  for (std::size_t at = 0; at < report.items.size(); ++at) {
    visitor.item(at + 1, report.items[at]);
  }
  // Items + 1 is the number that readChain gives: after two items, a failure is number 3.
  visitor.finish(report.failed ? &report.failure : nullptr, report.items.size() + 1,
                 report.unreadBytes);
}

} // namespace kvomsg_tool
