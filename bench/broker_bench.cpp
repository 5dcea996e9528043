/*
 * Runs kvoi and rabbitmq-c against one broker, in turn within the same loop, and reports the ratio
 * of their times. benchBroker() supplies the address that the connections use, and registration
 * stops when it is null, so the cases run only with a broker. wireMessage() sends kvoi's message
 * through the broker once and keeps what comes back, which becomes the content for filling queues.
 * paired() then opens both sides, prepares the queues in batches with a third connection, and
 * times each side's calls with its own clock.
 */
#include "broker_bench.hpp"

#include <amqp_tcp_socket.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>

#include <kvoi/kvomsg.hpp>
#include <kvoi_amqp/kvoamqp.hpp>

#include "bench_registry.hpp"

namespace kvoi_bench {
namespace {

// 'abc' becomes abc. The size test keeps a lone quote, which is both front and back, from being
// cut.
std::string unquote(const std::string& text) {
  return text.size() >= 2 && text.front() == '\'' && text.back() == '\''
             ? text.substr(1, text.size() - 2)
             : text;
}

// Reports on the latest synchronous call made on the connection, so it must follow that call
// directly.
bool normalReply(amqp_connection_state_t state) {
  return amqp_get_rpc_reply(state).reply_type == AMQP_RESPONSE_NORMAL;
}

// Declares the queue durable and classic, and empties it.
bool declareEmptyQueue(RabbitConnection& connection, const std::string& queue) {
  // The flags are passive 0, durable 1, exclusive 0 and auto-delete 0. Declaring a queue that
  // already exists keeps its messages, hence the purge after it.
  amqp_queue_declare(connection.state(), 1, amqp_cstring_bytes(queue.c_str()), 0, 1, 0, 0,
                     amqp_empty_table);
  return normalReply(connection.state()) && connection.purge(queue);
}

} // namespace

const BrokerAddress* benchBroker() {
  // The lambda runs once and its result is kept, a null one too, so later changes to the
  // environment or the file have no effect.
  static const std::unique_ptr<BrokerAddress> broker = [] {
    std::unique_ptr<BrokerAddress> found;
    const char* path = std::getenv("KVOI_BROKER_ENV");
    std::ifstream file(path == nullptr ? "" : path);
    if (!file) {
      return found;
    }
    std::map<std::string, std::string> values;
    std::string line;
    while (std::getline(file, line)) {
      // Splits at the first '=', so a value may contain more of them. Lines without one are
      // skipped.
      const std::size_t equals = line.find('=');
      if (equals != std::string::npos) {
        values[line.substr(0, equals)] = unquote(line.substr(equals + 1));
      }
    }
    std::ifstream secret(values["KVOI_BROKER_PASSWORD_FILE"]);
    found.reset(new BrokerAddress);
    std::getline(secret, found->password);
    found->host = "127.0.0.1";
    found->port = std::atoi(values["KVOI_BROKER_PORT_1"].c_str());
    found->connectionName = "127.0.0.1(" + values["KVOI_BROKER_PORT_1"] + ")";
    found->user = values["KVOI_BROKER_USER"];
    // atoi gives 0 for a missing or non-numeric port, and a missing user reads as empty; either
    // one counts as no broker.
    if (found->port == 0 || found->user.empty()) {
      found.reset();
    }
    return found;
  }();
  return broker.get();
}

const std::vector<std::int64_t>& brokerLengths() {
  static const std::vector<std::int64_t> lengths = {1 << 10, 64 << 10};
  return lengths;
}

RabbitConnection::RabbitConnection(const BrokerAddress& broker) {
  state_ = amqp_new_connection();
  // The socket belongs to the connection, which frees it when destroyed.
  amqp_socket_t* socket = amqp_tcp_socket_new(state_);
  bool open = socket != nullptr &&
              amqp_socket_open(socket, broker.host.c_str(), broker.port) == AMQP_STATUS_OK &&
              amqp_login(state_, "/", 0, 131072, 0, AMQP_SASL_METHOD_PLAIN, broker.user.c_str(),
                         broker.password.c_str())
                      .reply_type == AMQP_RESPONSE_NORMAL;
  if (open) {
    amqp_channel_open(state_, 1);
    open = normalReply(state_);
  }
  if (open) {
    amqp_confirm_select(state_, 1);
    open = normalReply(state_);
  }
  // A failure at any step ends here, with state_ null so that ok() is false and the destructor has
  // nothing to close.
  if (!open) {
    amqp_destroy_connection(state_);
    state_ = nullptr;
  }
}

RabbitConnection::~RabbitConnection() {
  if (state_ != nullptr) {
    amqp_channel_close(state_, 1, AMQP_REPLY_SUCCESS);
    amqp_connection_close(state_, AMQP_REPLY_SUCCESS);
    amqp_destroy_connection(state_);
  }
}

bool RabbitConnection::publish(const std::string& queue, const void* body, const std::size_t length,
                               const amqp_basic_properties_t& properties) {
  const amqp_bytes_t content{length, const_cast<void*>(body)};
  // The 1 after the queue name is the mandatory flag: a message that cannot be routed comes back
  // instead of being dropped silently.
  if (amqp_basic_publish(state_, 1, amqp_empty_bytes, amqp_cstring_bytes(queue.c_str()), 1, 0,
                         &properties, content) != AMQP_STATUS_OK) {
    return false;
  }
  // Counted only once sent, to stay in step with the delivery tags, which the broker numbers from
  // 1 on a channel in confirm mode.
  ++published_;
  return true;
}

bool RabbitConnection::awaitConfirms() {
  while (confirmed_ < published_) {
    amqp_frame_t frame;
    if (amqp_simple_wait_frame(state_, &frame) != AMQP_STATUS_OK) {
      return false;
    }
    if (frame.frame_type != AMQP_FRAME_METHOD) {
      continue;
    }
    if (frame.payload.method.id != AMQP_BASIC_ACK_METHOD) {
      return false; // a nack, a returned message or a closed channel
    }
    const auto* ack = static_cast<const amqp_basic_ack_t*>(frame.payload.method.decoded);
    // A multiple ack covers all tags up to its own, a single one just one message. With 5
    // published and 2 confirmed, a multiple ack of tag 4 gives 4, and a single ack then gives 5
    // and ends the loop.
    confirmed_ = ack->multiple != 0 ? ack->delivery_tag : confirmed_ + 1;
  }
  amqp_maybe_release_buffers(state_);
  return true;
}

bool RabbitConnection::purge(const std::string& queue) {
  amqp_queue_purge(state_, 1, amqp_cstring_bytes(queue.c_str()));
  const bool purged = normalReply(state_);
  amqp_maybe_release_buffers(state_);
  return purged;
}

// The connection closes on return, but the queue outlives it, being neither exclusive nor
// auto-delete. An empty string reports failure.
std::string brokerQueue(const char* side, const std::int64_t length) {
  const std::string queue = std::string("kvoi-bench.") + side + "." + std::to_string(length);
  const BrokerAddress* broker = benchBroker();
  RabbitConnection connection(*broker);
  return connection.ok() && declareEmptyQueue(connection, queue) ? queue : std::string();
}

const WireMessage* wireMessage(const std::int64_t length) {
  static std::map<std::int64_t, std::unique_ptr<WireMessage>> captured;
  // A reference to the map's slot, filled only at the very end. A failed capture leaves it null,
  // so the next call for this length tries again.
  std::unique_ptr<WireMessage>& wire = captured[length];
  if (wire) {
    return wire.get();
  }
  const BrokerAddress* broker = benchBroker();
  const std::string queue = brokerQueue("capture", length);
  if (broker == nullptr || queue.empty()) {
    return nullptr;
  }
  KvoChl channel;
  KvoAmqpConnection kvoi;
  KvoAmqpQueue kvoiQueue;
  if (!channel.setConnectionName(broker->connectionName.c_str()) ||
      !channel.setUserId(broker->user.c_str()) || !channel.setPassword(broker->password.c_str()) ||
      !kvoi.connect(channel) || !kvoiQueue.open(kvoi, queue.c_str()) ||
      !kvoiQueue.put(kvoiMessage(length))) {
    return nullptr;
  }
  RabbitConnection rabbit(*broker);
  if (!rabbit.ok()) {
    return nullptr;
  }
  const amqp_rpc_reply_t reply =
      amqp_basic_get(rabbit.state(), 1, amqp_cstring_bytes(queue.c_str()), 1);
  if (reply.reply_type != AMQP_RESPONSE_NORMAL || reply.reply.id != AMQP_BASIC_GET_OK_METHOD) {
    return nullptr;
  }
  std::unique_ptr<WireMessage> message(new WireMessage);
  if (amqp_read_message(rabbit.state(), 1, &message->delivered, 0).reply_type !=
      AMQP_RESPONSE_NORMAL) {
    return nullptr;
  }
  const char* body = static_cast<const char*>(message->delivered.body.bytes);
  message->body.assign(body, body + message->delivered.body.len);
  wire = std::move(message);
  return wire.get();
}

bool fillQueue(RabbitConnection& connection, const std::string& queue, const WireMessage& message,
               const int count) {
  for (int i = 0; i < count; ++i) {
    if (!connection.publish(queue, message.body.data(), message.body.size(),
                            message.delivered.properties)) {
      return false;
    }
  }
  // Publishing does not wait, so one wait at the end covers the whole batch, and the messages are
  // at the broker before a get case starts on them.
  return connection.awaitConfirms();
}

namespace {

using Clock = std::chrono::steady_clock;

enum class Operation { put, get };

// One message through each side per iteration, the first side alternating,
// each side's calls timed alone. Counters: "ratio", kvoi's time over
// rabbitmq-c's (at most 1 / 0.9 is kvoi at 0.9 times rabbitmq-c's messages
// per second or better), and each side's messages per second.
template <Operation operation>
void paired(benchmark::State& state) {
  const std::int64_t length = state.range(0);
  const char* name = operation == Operation::put ? "put" : "get";
  const std::string kvoiQueue = brokerQueue((std::string("kvoi.") + name).c_str(), length);
  const std::string rabbitQueue = brokerQueue((std::string("rabbitmq-c.") + name).c_str(), length);
  const std::unique_ptr<BrokerSide> sides[2] = {kvoiSide(length), rabbitSide(length)};
  const WireMessage* message = wireMessage(length);
  // A connection apart from both sides, so that purging and filling do not touch the channels
  // being timed.
  RabbitConnection admin(*benchBroker());
  if (message == nullptr || !admin.ok() || !sides[0]->open(kvoiQueue) ||
      !sides[1]->open(rabbitQueue)) {
    state.SkipWithError("no broker connection or queue");
    return;
  }
  Clock::duration time[2] = {};
  std::int64_t count = 0;
  int batchLeft = 0;
  for (auto _ : state) {
    // Starts at 0, so the queues are prepared before the first message and again after each
    // kBrokerBatch iterations. A get case takes one message per side and iteration, which uses up
    // exactly what the fill put there.
    if (batchLeft == 0) {
      state.PauseTiming();
      const bool ready =
          operation == Operation::put
              ? admin.purge(kvoiQueue) && admin.purge(rabbitQueue)
              : fillQueue(admin, kvoiQueue, *message, kBrokerBatch) &&
                    fillQueue(admin, rabbitQueue, *message, kBrokerBatch);
      batchLeft = kBrokerBatch;
      state.ResumeTiming();
      if (!ready) {
        state.SkipWithError("the queues could not be made ready");
        break;
      }
    }
    int failed = -1;
    for (int turn = 0; turn < 2 && failed < 0; ++turn) {
      // An even count starts with side 0 (kvoi), an odd one with side 1: count 0 runs 0, 1 and
      // count 1 runs 1, 0. Neither side always meets the broker first.
      const int side = static_cast<int>((count + turn) % 2);
      const Clock::time_point start = Clock::now();
      const bool done = operation == Operation::put ? sides[side]->put() : sides[side]->get();
      time[side] += Clock::now() - start;
      // Holds the index of the side that failed, which ends the turns and picks the message below.
      failed = done ? -1 : side;
    }
    if (failed >= 0) {
      state.SkipWithError(failed == 0 ? "kvoi failed" : "rabbitmq-c failed");
      break;
    }
    ++count;
    --batchLeft;
  }
  (void)admin.purge(kvoiQueue);
  (void)admin.purge(rabbitQueue);
  const double kvoiSeconds = std::chrono::duration<double>(time[0]).count();
  const double rabbitSeconds = std::chrono::duration<double>(time[1]).count();
  // Guards the divisions when the loop ended before a full iteration. Times of 1.8 s for kvoi and
  // 2.0 s for rabbitmq-c give a ratio of 0.9.
  if (count > 0 && kvoiSeconds > 0 && rabbitSeconds > 0) {
    state.counters["ratio"] = kvoiSeconds / rabbitSeconds;
    state.counters["kvoi/s"] = static_cast<double>(count) / kvoiSeconds;
    state.counters["rabbitmq-c/s"] = static_cast<double>(count) / rabbitSeconds;
  }
  // Two messages per iteration, one through each side.
  state.SetItemsProcessed(2 * count);
}

} // namespace

void registerBrokerBenchmarks() {
  if (benchBroker() == nullptr) {
    std::fprintf(stderr, "broker benchmarks skipped: no broker (KVOI_BROKER_ENV; bench/run.sh "
                         "starts one)\n");
    return;
  }
  // Real time, because a client waiting for the broker's answer uses little CPU time.
  add("broker_put_confirmed", paired<Operation::put>)
      ->ArgNames({"N"})
      ->ArgsProduct({brokerLengths()})
      ->UseRealTime();
  add("broker_get_acknowledged", paired<Operation::get>)
      ->ArgNames({"N"})
      ->ArgsProduct({brokerLengths()})
      ->UseRealTime();
}

} // namespace kvoi_bench
