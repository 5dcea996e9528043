// Reads a chain of headers from received data, as a program does that takes
// messages off a dead-letter queue: it looks at the format that the message
// names, reads the item of that format, and goes on with the format that the
// item names in turn, until it reaches the application data.
#include <kvoi/kvoi.hpp>

#include <cstdio>
#include <cstring>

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
  if (!received.writeItem(text) || !received.writeItem(reference) ||
      !received.writeItem(deadLetter)) {
    return false;
  }
  // Received data are read from their start.
  return received.setDataOffset(0);
}

bool failed(const char* item, const KvoMsg& message) {
  std::printf("the %s at data offset %u cannot be read: completion %ld, reason %ld\n", item,
              message.dataOffset(), message.completionCode(), message.reasonCode());
  return false;
}

// Reads every item from the data pointer on; false at the first that fails.
bool readAll(KvoMsg& message) {
  for (;;) {
    if (message.formatIs("KVDEAD  ")) {
      KvoDlh header;
      if (!message.readItem(header)) {
        return failed("dead-letter header", message);
      }
      const KvoStr queue = header.destinationQueueName();
      std::printf("dead-letter header: it was going to %s\n", textOf(queue));
    } else if (message.formatIs("KVHREF  ")) {
      KvoRfh header;
      if (!message.readItem(header)) {
        return failed("reference message header", message);
      }
      const KvoStr source = header.sourceName();
      const KvoStr destination = header.destinationName();
      std::printf("reference message header: %s to %s\n", textOf(source), textOf(destination));
    } else if (message.formatIs("KVSTR   ")) {
      KvoStr text;
      if (!message.readItem(text)) {
        return failed("string", message);
      }
      std::printf("application data: \"%s\"\n", textOf(text));
      return true;
    } else {
      const KvoStr format = message.format();
      std::printf("data of format \"%s\", which this program does not read\n", textOf(format));
      return true;
    }
  }
}

} // namespace

int main() {
  KvoMsg received;
  if (!receive(received)) {
    std::printf("building the message failed: reason %ld\n", received.reasonCode());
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
