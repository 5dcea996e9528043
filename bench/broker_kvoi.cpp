// The kvoi side of the broker cases: a message put on a queue opened by name
// (confirmed before put returns) and got without sync point (acknowledged
// before get returns) into a message of the side's own.

#include <map>
#include <memory>
#include <vector>

#include <kvoi/kvomsg.hpp>
#include <kvoi_amqp/kvoamqp.hpp>

#include "broker_bench.hpp"

namespace kvoi_bench {

// Builds the message on the first call for a length and returns the same object afterwards, so
// callers may hold the reference: the map is static and its entries are not erased.
const KvoMsg& kvoiMessage(const std::int64_t length) {
  static std::map<std::int64_t, std::unique_ptr<KvoMsg>> messages;
  std::unique_ptr<KvoMsg>& message = messages[length];
  if (!message) {
    message.reset(new KvoMsg);
    std::vector<char> data(static_cast<std::size_t>(length));
    for (std::size_t at = 0; at < data.size(); ++at) {
      data[at] = static_cast<char>('a' + at % 26);
    }
    ::KVMD& descriptor = *message->KVMD();
    // The bound comes from messageId but serves both fields, so correlationId must be at least as
    // long. The two start at 0x40 and 0x80 and so get different bytes.
    for (unsigned at = 0; at < sizeof descriptor.messageId; ++at) {
      descriptor.messageId[at] = static_cast<unsigned char>(0x40 + at);
      descriptor.correlationId[at] = static_cast<unsigned char>(0x80 + at);
    }
    descriptor.field44 = 0; // not persistent
    if (!message->write(static_cast<unsigned>(data.size()), data.data()) ||
        !message->setFormat("KVSTR") || !message->setReplyToQueueName("ORDERS.REPLY") ||
        !message->setPutApplicationName("orders-gateway")) {
      // The cleared message stays in the map. KvoiSide::open() compares its length with the wanted
      // one, so a failed build shows up there.
      message->clearMessage();
    }
  }
  return *message;
}

namespace {

class KvoiSide : public BrokerSide {
public:
  explicit KvoiSide(const std::int64_t length) : message_(kvoiMessage(length)), length_(length) {}

  bool open(const std::string& queue) override {
    const BrokerAddress& broker = *benchBroker();
    KvoChl channel;
    // The && chain stops at the first failure and keeps the order: settings on the channel, then
    // the connection, then the queue opened on it.
    return !queue.empty() && message_.messageLength() == static_cast<unsigned>(length_) &&
           channel.setConnectionName(broker.connectionName.c_str()) &&
           channel.setUserId(broker.user.c_str()) && channel.setPassword(broker.password.c_str()) &&
           connection_.connect(channel) && queue_.open(connection_, queue.c_str());
  }

  bool put() override { return queue_.put(message_); }

  bool get() override { return queue_.get(got_, options_, KVAMQP_NO_WAIT); }

private:
  const KvoMsg& message_;
  std::int64_t length_;
  KvoAmqpConnection connection_;
  KvoAmqpQueue queue_;
  // Reused by successive gets.
  KvoMsg got_;
  KvoGmo options_;
};

} // namespace

// The side is not connected yet; open() must succeed before put() or get().
std::unique_ptr<BrokerSide> kvoiSide(const std::int64_t length) {
  return std::unique_ptr<BrokerSide>(new KvoiSide(length));
}

} // namespace kvoi_bench
