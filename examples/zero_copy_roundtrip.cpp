// Sends and receives a message without copying its data more than once and
// without taking any storage once the buffers exist: the sender builds the
// message's bytes in the storage it sends from, the receiver reads them where
// they arrived, every text field as a view.
//
// The sender's storage holds room in front for the 364-byte descriptor and
// the headers the message will carry, then the data. The message, a
// KvoMsgRoom, uses it with that room (useStorageWithRoom): the data is
// written once, each header goes into the room in front of it without
// moving it, and the descriptor goes in front of them
// (KvoMsgBytes::writeInFront). The receiver
// adopts the bytes (KvoMsgBytes::adopt): only the descriptor is copied,
// headers and data are read in place. Text fields are set from views and read
// as views of the records (the setters and getters that end in View); the
// reference header's texts travel as views (KvoRfhView).
//
// The storage is the sender's for every message it sends: giving it to the
// message again (useStorageWithRoom) gives back the room that the headers
// took.
//
// Without storage of the application's, an automatic buffer does much the
// same: once it has grown it keeps room in front of the data, the headers go
// there, and writeInFront puts the descriptor there too (a buffer with too
// little room gets it once, its data moved). The receiver reads the bytes
// into an automatic buffer of its own (KvoMsgBytes::read): the data is
// copied twice, once in and once out, and no storage is taken once both
// buffers have grown.
#include <kvoi/kvoi.hpp>

#include <cstdio>
#include <string_view>
#include <vector>

namespace {

int failed(const char* what, const KvoErr& codes) {
  std::printf("%s failed: %s, %s\n", what, kvoReasonName(codes.reasonCode()),
              kvoReasonText(codes.reasonCode()));
  return 1;
}

int print(std::string_view label, std::string_view text) {
  return std::printf("%.*s: %.*s\n", static_cast<int>(label.size()), label.data(),
                     static_cast<int>(text.size()), text.data());
}

} // namespace

// The same message in automatic buffers: the sender's message and the
// receiver's are kept for every message they handle, as their headers are.
int automaticRoundTrip(KvoBin& data, std::string_view source) {
  KvoMsg message;
  KvoRfh reference;
  KvoDlh deadLetter;
  KvoMsgBytes bytes;
  KvoMsg received;
  KvoRfh names;
  KvoDlh header;
  if (!reference.setSourceNameView(source)) {
    return failed("setting the source", reference);
  }
  if (!deadLetter.setDestinationQueueNameView("ORDERS.IN")) {
    return failed("setting the routing", deadLetter);
  }
  for (int round = 0; round < 2; ++round) {
    const char* sent = nullptr;
    unsigned length = 0;
    if (!message.writeItem(data) || !message.writeItem(reference) ||
        !message.writeItem(deadLetter)) {
      return failed("building the message", message);
    }
    const char* const headersAt = message.bufferPointer();
    if (!bytes.writeInFront(message, sent, length)) {
      return failed("writing the bytes", bytes);
    }
    if (!bytes.read(sent, length, received) || !received.readItem(header) ||
        !received.readItem(names)) {
      return failed("reading the message", received);
    }
    std::printf("automatic buffers, message %d: %u bytes, %s\n", round + 1, length,
                sent + KVMD_LENGTH == headersAt ? "the descriptor in front, nothing moved"
                                                : "moved once to make room in front");
  }
  print("from", names.sourceNameView());
  return 0;
}

int main() {
  const std::string_view order = "order 4711: 12 crates of apples";
  const std::string_view source = "out/4711.csv";
  const std::string_view destination = "in/4711.csv";
  KvoBin data(order.data(), static_cast<unsigned>(order.size()));
  if (automaticRoundTrip(data, source) != 0) {
    return 1;
  }

  // The sender: one storage, sized for descriptor, headers and data, made
  // once for every message it sends.
  const unsigned room = KVMD_LENGTH + sizeof(KVDLH) + sizeof(KVRMH) +
                        static_cast<unsigned>(source.size() + destination.size());
  std::vector<char> storage(room + data.dataLength());
  KvoMsgRoom message;
  if (!message.useStorageWithRoom(storage.data(), static_cast<unsigned>(storage.size()), room) ||
      !message.setReplyToQueueNameView("ORDERS.REPLY")) {
    return failed("using the storage", message);
  }
  KvoRfhView reference;
  reference.setSourceName(source);
  reference.setDestinationName(destination);
  KvoDlh deadLetter;
  if (!deadLetter.setDestinationQueueNameView("ORDERS.IN") ||
      !deadLetter.setDestinationQueueManagerNameView("QM.EAST")) {
    return failed("setting the routing", deadLetter);
  }
  // The data is copied in once; the headers go into the room in front of it.
  if (!message.writeItem(data) || !message.writeItem(reference) ||
      !message.writeItem(deadLetter)) {
    return failed("building the message", message);
  }
  KvoMsgBytes bytes;
  const char* sent = nullptr;
  unsigned length = 0;
  if (!bytes.writeInFront(message, sent, length)) {
    return failed("writing the bytes", bytes);
  }
  std::printf("sent %u bytes from the storage the message was built in: %s\n", length,
              sent == storage.data() ? "yes" : "no");

  // The receiver: the bytes as they arrived (here: the same storage).
  KvoMsg received;
  if (!bytes.adopt(sent, length, received)) {
    return failed("adopting the bytes", bytes);
  }
  KvoDlh header;
  KvoRfhView names;
  if (!received.formatIs(KVFMT_DEAD_LETTER_HEADER) || !received.readItem(header) ||
      !received.readItem(names)) {
    return failed("reading the headers", received);
  }
  print("meant for", header.destinationQueueNameView());
  print("replies to", received.replyToQueueNameView());
  print("from", names.sourceName());
  print("to", names.destinationName());
  // The data, where it arrived.
  const std::string_view payload(received.dataPointer(), received.dataLength());
  print("data", payload);
  return payload == order ? 0 : 1;
}
