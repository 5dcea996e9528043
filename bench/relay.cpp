/*
 * Supplies the relay cases' input, built once per data length and then shared, and compares what a
 * receiver got with it, field by field.
 */
#include "relay.hpp"

#include <map>
#include <memory>

namespace kvoi_bench {

const RelayMessage& relayMessage(unsigned length) {
  static std::map<unsigned, std::unique_ptr<RelayMessage>> messages;
  // A length not seen before gets a null pointer here, which makes the block below build its
  // message.
  std::unique_ptr<RelayMessage>& message = messages[length];
  if (!message) {
    message = std::make_unique<RelayMessage>();
    message->data.resize(length);
    for (unsigned at = 0; at < length; ++at) {
      // The letters repeat every 26 bytes: offset 27 holds 'b'.
      message->data[at] = static_cast<char>('a' + at % 26);
    }
    // The views refer to string literals, so they stay valid as long as the message.
    message->destinationQueue = "ORDERS.EUROPE.WAREHOUSE.INBOUND.PRIORITY.HIGH.01";
    message->destinationQueueManager = "QM.EUROPE.WEST.DATACENTRE.FRANKFURT.PRIMARY.0001";
    message->reason = 2053;
    message->putDate = "20261225";
    message->putTime = "04013000";
    message->sourceName = "out/4711.csv";
    message->destinationName = "in/4711.csv";
  }
  return *message;
}

const std::vector<std::int64_t>& relayLengths() {
  static const std::vector<std::int64_t> lengths = {64, 1 << 10, 64 << 10, 1 << 20};
  return lengths;
}

bool relayArrived(const RelayMessage& sent, const RelayReceived& received) {
  // The length is compared before memcmp, which therefore never reads past shorter received data.
  return received.destinationQueue == sent.destinationQueue &&
         received.destinationQueueManager == sent.destinationQueueManager &&
         received.reason == sent.reason && received.putDate == sent.putDate &&
         received.putTime == sent.putTime && received.sourceName == sent.sourceName &&
         received.destinationName == sent.destinationName &&
         received.dataLength == sent.data.size() &&
         (sent.data.empty() || std::memcmp(received.data, sent.data.data(), sent.data.size()) == 0);
}

} // namespace kvoi_bench
