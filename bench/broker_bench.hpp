#ifndef KVOI_BENCH_BROKER_BENCH_HPP
#define KVOI_BENCH_BROKER_BENCH_HPP

// Messages through a real broker (RabbitMQ, started by scripts/kvoi-broker;
// bench/run.sh starts one): put with publisher confirms and got with
// acknowledgements, 1 KiB and 64 KiB of data, through kvoi_amqp and through
// rabbitmq-c directly with the same AMQP message (the same body and the same
// properties, those that kvoi puts) on the same kind of queue.
//
// A broker's answer takes far longer than either client's work, and on a
// shared machine it varies from one moment to the next by more than the
// clients differ. So each case runs both sides in turn, one message each,
// alternating which goes first, and times each side's calls alone: both meet
// the broker in the same moments, and the ratio of their times is the
// comparison. Each side has a connection and a queue of its own, opened
// outside the timing; a put case empties its queues now and then, a get case
// fills them, outside the timing too.

#include <amqp.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KvoMsg;

namespace kvoi_bench {

// The broker of KVOI_BROKER_ENV; null when there is none.
struct BrokerAddress {
  std::string host;
  int port = 0;
  std::string connectionName; // "host(port)"
  std::string user;
  std::string password;
};
const BrokerAddress* benchBroker();

// The data lengths of the broker cases: 1 KiB and 64 KiB.
const std::vector<std::int64_t>& brokerLengths();

// The queue of each side and length, declared (durable, classic) and empty.
std::string brokerQueue(const char* side, std::int64_t length);

// A connection of rabbitmq-c with channel 1 open in confirm mode, and the
// number of messages published on it, which its confirmations count.
class RabbitConnection {
public:
  explicit RabbitConnection(const BrokerAddress& broker);
  ~RabbitConnection();
  RabbitConnection(const RabbitConnection&) = delete;
  RabbitConnection& operator=(const RabbitConnection&) = delete;

  bool ok() const { return state_ != nullptr; }
  amqp_connection_state_t state() const { return state_; }
  // Publishes mandatory to the default exchange, routed to queue.
  bool publish(const std::string& queue, const void* body, std::size_t length,
               const amqp_basic_properties_t& properties);
  // Waits until the broker has confirmed every message published so far;
  // false on a refusal, a returned message or a broken connection.
  bool awaitConfirms();
  bool purge(const std::string& queue);

private:
  amqp_connection_state_t state_ = nullptr;
  std::uint64_t published_ = 0;
  std::uint64_t confirmed_ = 0;
};

// The AMQP message that kvoi puts for the benchmark's message of that length,
// as the broker delivers it: its body and its properties. Captured once per
// length by putting it through kvoi and getting it with rabbitmq-c.
struct WireMessage {
  std::vector<char> body;
  amqp_message_t delivered{}; // owns the properties' storage
};
const WireMessage* wireMessage(std::int64_t length);

// Publishes count copies of the message to the queue, all confirmed before
// it returns, for the get cases; false on any failure.
bool fillQueue(RabbitConnection& connection, const std::string& queue, const WireMessage& message,
               int count);

// The message that the kvoi cases put: length bytes of data and a routed
// message's descriptor fields (identifiers, reply-to queue, format), not
// persistent, so that the broker keeps it in memory and the clients' own costs
// show.
const KvoMsg& kvoiMessage(std::int64_t length);

// Messages moved through a get case between fills of its queue, and through
// a put case between purges.
constexpr int kBrokerBatch = 200;

// One side of a comparison: its connection, its queue and the two
// operations that the cases time.
class BrokerSide {
public:
  virtual ~BrokerSide() = default;
  // Connects and opens the queue (declared and empty).
  virtual bool open(const std::string& queue) = 0;
  // Puts the benchmark's message; true once the broker has confirmed it.
  virtual bool put() = 0;
  // Gets one message, acknowledged, its data in the side's own buffer.
  virtual bool get() = 0;
};
std::unique_ptr<BrokerSide> kvoiSide(std::int64_t length);
std::unique_ptr<BrokerSide> rabbitSide(std::int64_t length);

} // namespace kvoi_bench

#endif
