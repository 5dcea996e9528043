// Reads a chain of headers from received data, as a program does that takes
// messages off a dead-letter queue. The chain reader looks at the format that
// the message names, reads the item of that format, and goes on with the
// format that the item names in turn, until it reaches the application data;
// the program looks at each item as it comes.
#include <kvoi/kvoi.hpp>

#include <cstdio>

namespace {

// A string's text for printing; a string without storage has none.
const char* textOf(const KvoStr& string) {
  const char* text = string;
  return text != nullptr ? text : "";
}

// A descriptor and data as the layer that receives messages would hand them
// over; made here with the library itself: a string inside a reference
// message header inside a dead-letter header.
bool receive(KvoMsg& received) {
  KvoStr text("quarterly report, 3 pages");
  KvoRfh reference;
  reference.setReferenceType("FILE");
  reference.setSourceName("/outbox/report.txt");
  reference.setDestinationName("/inbox/report.txt");
  KvoDlh deadLetter;
  deadLetter.setDestinationQueueName("REPORTS.IN");
  // Writing leaves the data pointer behind the last item; the chain reader
  // below starts where it is told, at the start of the data.
  return received.writeItem(text) && received.writeItem(reference) &&
         received.writeItem(deadLetter);
}

// Reads every item from the start of the data; false at the first that fails.
bool readAll(KvoMsg& message) {
  KvoChain chain(0);
  while (chain.next(message)) {
    if (const KvoDlh* header = chain.itemAs<KvoDlh>()) {
      const KvoStr queue = header->destinationQueueName();
      std::printf("dead-letter header: it was going to %s\n", textOf(queue));
    } else if (const KvoRfh* header = chain.itemAs<KvoRfh>()) {
      const KvoStr source = header->sourceName();
      const KvoStr destination = header->destinationName();
      std::printf("reference message header: %s to %s\n", textOf(source), textOf(destination));
    } else if (const KvoStr* text = chain.itemAs<KvoStr>()) {
      std::printf("application data: \"%s\"\n", textOf(*text));
    } else {
      std::printf("%u bytes of format \"%s\", which this program does not read\n", chain.length(),
                  chain.format());
    }
  }
  if (chain.failed()) {
    std::printf("the item at data offset %u cannot be read: %s (%s)\n", chain.offset(),
                kvoReasonName(chain.reasonCode()), kvoReasonText(chain.reasonCode()));
    return false;
  }
  return true;
}

} // namespace

int main() {
  KvoMsg received;
  if (!receive(received)) {
    std::printf("building the message failed: %s\n", kvoReasonName(received.reasonCode()));
    return 1;
  }
  if (!readAll(received)) {
    return 1;
  }

  // Damaged data: the same message cut short inside its reference message
  // header. The dead-letter header still reads; the next item fails with
  // 6114 (not enough data) and leaves the data pointer where it was.
  KvoMsg damaged;
  if (!receive(damaged) || !damaged.setMessageLength(200)) {
    return 1;
  }
  std::printf("\nthe same message cut to %u bytes:\n", damaged.messageLength());
  return readAll(damaged) ? 1 : 0;
}
