// Saves a message as one run of bytes and loads it again, as a program does
// that keeps messages in files: the 364-byte descriptor, then the data.
// Loading copies the bytes into a message, or lets the message use them in
// place; either way the chain of items reads as it was written.
#include <kvoi/kvoi.hpp>

#include <cstdio>
#include <vector>

namespace {

const char* textOf(const KvoStr& string) {
  const char* text = string;
  return text != nullptr ? text : "";
}

// Says why an operation failed and gives main's exit status for it.
int failed(const char* what, const KvoErr& codes) {
  std::printf("%s failed: %s, %s\n", what, kvoReasonName(codes.reasonCode()),
              kvoReasonText(codes.reasonCode()));
  return 1;
}

// Prints the items from the start of the data on.
bool walk(KvoMsg& message) {
  KvoChain chain(0);
  while (chain.next(message)) {
    std::printf("  at %3u, %3u bytes of format \"%s\"", chain.offset(), chain.length(),
                chain.format());
    if (const KvoDlh* header = chain.itemAs<KvoDlh>()) {
      const KvoStr queue = header->destinationQueueName();
      std::printf(": for %s", textOf(queue));
    } else if (const KvoStr* text = chain.itemAs<KvoStr>()) {
      std::printf(": \"%s\"", textOf(*text));
    }
    std::printf("\n");
  }
  return !chain.failed() || failed("reading the chain", chain) == 0;
}

} // namespace

int main() {
  KvoMsg message;
  KvoStr text("order 4711: 12 crates of apples");
  KvoDlh deadLetter;
  deadLetter.setDestinationQueueName("ORDERS.IN");
  if (!message.writeItem(text) || !message.writeItem(deadLetter)) {
    return failed("building the message", message);
  }
  message.setPutDate("20261222");

  // Saving: into bytes that the KvoMsgBytes object holds and grows.
  KvoMsgBytes saved;
  if (!saved.write(message)) {
    return failed("saving", saved);
  }
  std::printf("saved %u bytes\n", saved.length());

  // Or into a buffer of the program's own: too small, it says how much it needs.
  unsigned needed = 0;
  if (!saved.write(message, nullptr, 0, needed)) {
    std::printf("a buffer of the program's own needs %u bytes (%s)\n", needed,
                kvoReasonName(saved.reasonCode()));
  }
  std::vector<char> file(needed);
  unsigned written = 0;
  if (!saved.write(message, file.data(), needed, written)) {
    return failed("saving into the buffer", saved);
  }

  // Loading a copy: the message owns its data; the bytes may go.
  KvoMsg copy;
  KvoMsgBytes loader;
  if (!loader.read(file.data(), written, copy)) {
    return failed("loading a copy", loader);
  }
  const KvoStr date = copy.putDate();
  std::printf("loaded a copy, put on %s:\n", textOf(date));
  if (!walk(copy)) {
    return 1;
  }

  // Loading in place: the message reads the program's buffer, which must
  // outlive it.
  KvoMsg inPlace;
  if (!loader.adopt(file.data(), written, inPlace)) {
    return failed("loading in place", loader);
  }
  std::printf("loaded in place, data %s the program's buffer:\n",
              inPlace.bufferPointer() == file.data() + KVMD_LENGTH ? "in" : "not in");
  if (!walk(inPlace)) {
    return 1;
  }

  // Bytes that do not hold a whole descriptor are refused; the message stays
  // as it was.
  if (!loader.read(file.data(), 100, copy)) {
    std::printf("100 bytes: %s; the copy still holds %u bytes of data\n",
                kvoReasonName(loader.reasonCode()), copy.messageLength());
  }
  return 0;
}
