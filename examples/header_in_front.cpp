// Puts a dead-letter header in front of application data, as a program does
// that cannot deliver a message and sends it on to a dead-letter queue.
//
// A message is built from the inside out: the application data first, then
// each header in front of what the message holds. The header takes over the
// message's format, encoding and character set (they now describe the data
// behind it), and the message is described as starting with the header.
#include <kvoi/kvoi.hpp>

#include <cstdio>

namespace {

// A string's text for printing; a string without storage has none.
const char* textOf(const KvoStr& string) {
  const char* text = string;
  return text != nullptr ? text : "";
}

void describe(const char* when, const KvoMsg& message) {
  const KvoStr format = message.format();
  std::printf("%-28s format \"%s\", encoding %ld, character set %ld, %u bytes of data\n", when,
              textOf(format), message.encoding(), message.characterSet(), message.messageLength());
}

} // namespace

int main() {
  KvoMsg message;
  describe("a new message:", message);

  // The application data: a string replaces whatever the message held.
  KvoStr text("order 4711: 12 crates of apples");
  if (!message.writeItem(text)) {
    std::printf("writing the string failed: reason %ld\n", message.reasonCode());
    return 1;
  }
  describe("with the string:", message);

  // The header, with where the message was going and why it did not get there.
  KvoDlh deadLetter;
  deadLetter.setDestinationQueueName("ORDERS.IN");
  deadLetter.setDestinationQueueManagerName("QM.WAREHOUSE");
  deadLetter.setPutApplicationName("header_in_front");
  deadLetter.setPutDate("20261222");
  deadLetter.setPutTime("12000000");
  if (!message.writeItem(deadLetter)) {
    std::printf("writing the header failed: reason %ld\n", message.reasonCode());
    return 1;
  }
  describe("with the dead-letter header:", message);

  // The header now names what follows it: the string.
  const KvoStr behind = deadLetter.format();
  std::printf("the header describes the data behind it as \"%s\", encoding %ld\n", textOf(behind),
              deadLetter.encoding());

  // A header cannot be written where there is no room: an application buffer
  // of 100 bytes holds the string but not the 172-byte header as well. The
  // failure leaves the message as it was and says why in its codes.
  char small[100];
  KvoMsg bounded;
  if (!bounded.useEmptyBuffer(small, sizeof small) || !bounded.writeItem(text)) {
    std::printf("the string does not fit: reason %ld\n", bounded.reasonCode());
    return 1;
  }
  if (!bounded.writeItem(deadLetter)) {
    std::printf("in a 100-byte buffer: completion %ld, reason %ld (no room); still %u bytes\n",
                bounded.completionCode(), bounded.reasonCode(), bounded.messageLength());
  }
  return 0;
}
