#ifndef KVOI_AMQP_INTERNAL_SESSION_HPP
#define KVOI_AMQP_INTERNAL_SESSION_HPP

#include <cstddef>
#include <cstdint>

#include <amqp.h>

class KvoAmqpOptions;

namespace kvoi_amqp_internal {

/// What opening a session takes.
struct SessionSettings {
  const char* host;
  int port;
  const KvoAmqpOptions* options;
  const char* user;
  const char* password;
  int heartbeat;
  const char* connectionName;
};

/// A message delivered by basic.get, held until released.
struct Delivery {
  std::uint64_t deliveryTag = 0;
  bool redelivered = false;
  amqp_message_t message{};
  bool held = false;
};

/// One open AMQP connection with its work channel (1, in confirm mode) and a
/// channel for checks (2, opened when needed): the rabbitmq-c calls of this
/// layer, each returning 0 or the reason code of its failure. A failure that
/// ends the connection (a broken socket, the broker closing it, a timeout)
/// leaves alive() false, after which every call fails with 7003. A failure
/// that the broker reports by closing the work channel reopens it and sets
/// workChannelLost(): the deliveries not yet acknowledged on it have gone back
/// to their queues.
class Session {
public:
  /// Null with reason set when the address cannot be reached (7001), TLS
  /// fails (7006), the login is refused (7002), the broker refuses something
  /// else (7016) or there is no storage (2071).
  static Session* open(const SessionSettings& settings, long& reason);
  /// Closes the channels and the connection politely while alive.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool alive() const { return alive_; }
  /// True once after the work channel was lost and reopened.
  bool takeWorkChannelLost() {
    const bool lost = workChannelLost_;
    workChannelLost_ = false;
    return lost;
  }

  /// Publishes mandatory to the default exchange and waits for the broker's
  /// confirmation: 7007 when the broker returns it unroutable, 7008 when it
  /// refuses it.
  long publish(const char* queue, const void* body, std::size_t length,
               const amqp_basic_properties_t* properties);
  /// Checks that the queue exists (7007, 7015), on the check channel; depth
  /// gets its ready messages when not null.
  long checkQueue(const char* queue, long* depth);
  /// Declares the queue (a classic queue, durable or not) when it is not
  /// there; one that is there with other settings is refused (7016).
  long declareQueue(const char* queue, bool durable);
  /// basic.get without automatic acknowledgement: 7011 when the queue is
  /// empty, 0 with a held delivery otherwise.
  long get(const char* queue, Delivery& delivery);
  void release(Delivery& delivery);
  long acknowledge(std::uint64_t deliveryTag, bool multiple);
  /// Returns the delivery (and, with multiple, every earlier unacknowledged
  /// one) to its queue.
  long reject(std::uint64_t deliveryTag, bool multiple);

private:
  explicit Session(amqp_connection_state_t connection) : connection_(connection) {}
  long broken();
  long replyReason(const amqp_rpc_reply_t& reply, int channel);
  long openWorkChannel();
  long openCheckChannel();
  long channelClosedByBroker(int channel, const amqp_channel_close_t* close);
  long connectionClosedByBroker();

  amqp_connection_state_t connection_;
  std::uint64_t publishSequence_ = 0;
  long rpcTimeout_ = 10000;
  bool alive_ = true;
  bool checkChannelOpen_ = false;
  bool workChannelLost_ = false;
};

} // namespace kvoi_amqp_internal

#endif
