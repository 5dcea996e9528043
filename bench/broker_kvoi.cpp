// The broker cases through kvoi_amqp: a message put (confirmed before put
// returns) and got without sync point (acknowledged before get returns) on
// a queue opened by name, each measured against rabbitmq-c doing the same.

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>

#include <kvoi/kvomsg.hpp>
#include <kvoi_amqp/kvoamqp.hpp>

#include "bench_registry.hpp"
#include "broker_bench.hpp"

namespace kvoi_bench {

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
    for (unsigned at = 0; at < sizeof descriptor.messageId; ++at) {
      descriptor.messageId[at] = static_cast<unsigned char>(0x40 + at);
      descriptor.correlationId[at] = static_cast<unsigned char>(0x80 + at);
    }
    descriptor.field44 = 0; // not persistent
    if (!message->write(static_cast<unsigned>(data.size()), data.data()) ||
        !message->setFormat("KVSTR") || !message->setReplyToQueueName("ORDERS.REPLY") ||
        !message->setPutApplicationName("orders-gateway")) {
      message->clearMessage();
    }
  }
  return *message;
}

namespace {

// A kvoi connection to the benchmark's broker and the queue opened on it.
struct KvoiQueue {
  KvoAmqpConnection connection;
  KvoAmqpQueue queue;

  bool open(const std::string& name) {
    const BrokerAddress& broker = *benchBroker();
    KvoChl channel;
    return channel.setConnectionName(broker.connectionName.c_str()) &&
           channel.setUserId(broker.user.c_str()) && channel.setPassword(broker.password.c_str()) &&
           connection.connect(channel) && queue.open(connection, name.c_str());
  }
};

void kvoiPut(benchmark::State& state) {
  const std::int64_t length = state.range(0);
  const KvoMsg& message = kvoiMessage(length);
  const std::string queueName = brokerQueue("kvoi.put", length);
  KvoiQueue kvoi;
  RabbitConnection admin(*benchBroker());
  if (queueName.empty() || !kvoi.open(queueName) || !admin.ok() ||
      message.messageLength() != static_cast<unsigned>(length)) {
    state.SkipWithError("no broker connection or queue");
    return;
  }
  int sincePurge = 0;
  for (auto _ : state) {
    if (!kvoi.queue.put(message)) {
      state.SkipWithError("put failed");
      break;
    }
    if (++sincePurge == kBrokerBatch) {
      state.PauseTiming();
      sincePurge = admin.purge(queueName) ? 0 : -1;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * length);
}

void kvoiGet(benchmark::State& state) {
  const std::int64_t length = state.range(0);
  const WireMessage* message = wireMessage(length);
  const std::string queueName = brokerQueue("kvoi.get", length);
  KvoiQueue kvoi;
  RabbitConnection filler(*benchBroker());
  if (message == nullptr || queueName.empty() || !kvoi.open(queueName) || !filler.ok()) {
    state.SkipWithError("no broker connection or queue");
    return;
  }
  KvoMsg got;
  KvoGmo options;
  int left = 0;
  for (auto _ : state) {
    if (left == 0) {
      state.PauseTiming();
      left = fillQueue(filler, queueName, *message, kBrokerBatch) ? kBrokerBatch : 0;
      state.ResumeTiming();
    }
    if (!kvoi.queue.get(got, options, KVAMQP_NO_WAIT)) {
      state.SkipWithError("get failed");
      break;
    }
    benchmark::DoNotOptimize(got.bufferPointer());
    --left;
  }
  // After the timed loop: what a run left on its queue.
  (void)filler.purge(queueName);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * length);
}

// kvoi at 0.9 times the messages per second of rabbitmq-c or better: a time
// ratio of at most 1 / 0.9.
const std::vector<Target> kBrokerTargets = {{1 << 10, INT64_MAX, 1 / 0.9, false}};

} // namespace

void registerKvoiBrokerBenchmarks() {
  addAgainst("broker_put_kvoi", kvoiPut, "broker_put_rabbitmq_c", kBrokerTargets)
      ->ArgNames({"N"})
      ->ArgsProduct({brokerLengths()})
      ->UseRealTime();
  addAgainst("broker_get_kvoi", kvoiGet, "broker_get_rabbitmq_c", kBrokerTargets)
      ->ArgNames({"N"})
      ->ArgsProduct({brokerLengths()})
      ->UseRealTime();
}

} // namespace kvoi_bench
