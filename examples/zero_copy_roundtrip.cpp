// Sends and receives a message without copying its data more than once on
// each side: the sender builds the message's bytes in the buffer it sends
// from, the receiver reads them where they arrived.
//
// The sender's buffer holds, in this order, room for the 364-byte
// descriptor, room for the headers the message will carry, and the data.
// The message uses the buffer from the descriptor's room on as its own
// (useEmptyBuffer); the data is written once, each header moves it within
// the buffer to make its room, and writing the message's bytes into the
// buffer then adds only the descriptor in front. The receiver adopts the
// bytes (KvoMsgBytes::adopt): only the descriptor is copied, headers and data
// are read in place.
#include <kvoi/kvoi.hpp>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char* textOf(const KvoStr& string) {
  const char* text = string;
  return text != nullptr ? text : "";
}

int failed(const char* what, const KvoErr& codes) {
  std::printf("%s failed: %s, %s\n", what, kvoReasonName(codes.reasonCode()),
              kvoReasonText(codes.reasonCode()));
  return 1;
}

} // namespace

int main() {
  const char order[] = "order 4711: 12 crates of apples";
  KvoBin data(order, sizeof order - 1);

  // The sender: one buffer, sized for descriptor, header and data.
  std::vector<char> buffer(KVMD_LENGTH + sizeof(KVDLH) + data.dataLength());
  KvoMsg message;
  if (!message.useEmptyBuffer(buffer.data() + KVMD_LENGTH,
                              static_cast<unsigned>(buffer.size() - KVMD_LENGTH))) {
    return failed("using the buffer", message);
  }
  message.setReplyToQueueName("ORDERS.REPLY");
  KvoDlh deadLetter;
  deadLetter.setDestinationQueueName("ORDERS.IN");
  deadLetter.setDestinationQueueManagerName("QM.EAST");
  // The data is copied in once; the header moves it within the buffer. Had
  // the buffer no room left, the header would fail with 6113 rather than
  // take storage of its own.
  if (!message.writeItem(data) || !message.writeItem(deadLetter)) {
    return failed("building the message", message);
  }
  KvoMsgBytes writer;
  unsigned length = 0;
  if (!writer.write(message, buffer.data(), static_cast<unsigned>(buffer.size()), length)) {
    return failed("writing the bytes", writer);
  }
  std::printf("sent %u bytes from the buffer the message was built in\n", length);

  // The receiver: the bytes as they arrived (here: the same buffer).
  KvoMsg received;
  KvoMsgBytes reader;
  if (!reader.adopt(buffer.data(), length, received)) {
    return failed("adopting the bytes", reader);
  }
  std::printf("read in place: %s\n",
              received.bufferPointer() == buffer.data() + KVMD_LENGTH ? "yes" : "no");
  KvoDlh header;
  if (!received.formatIs(KVFMT_DEAD_LETTER_HEADER) || !received.readItem(header)) {
    return failed("reading the dead-letter header", received);
  }
  const KvoStr queue = header.destinationQueueName();
  const KvoStr replyTo = received.replyToQueueName();
  std::printf("meant for %s, replies to %s\n", textOf(queue), textOf(replyTo));
  // Only here is the data copied again, into an object of the receiver's own.
  KvoBin payload;
  if (!received.readItem(payload)) {
    return failed("reading the data", received);
  }
  std::printf("data: %.*s\n", static_cast<int>(payload.dataLength()),
              reinterpret_cast<const char*>(payload.dataPointer()));
  return payload == data ? 0 : 1;
}
