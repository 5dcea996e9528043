// The broker cases through rabbitmq-c directly, the baseline of the kvoi
// cases: the AMQP message that kvoi puts (wireMessage), published mandatory
// on a channel in confirm mode and waited for, and got with basic.get, its
// body copied into the application's buffer and acknowledged, as kvoi does.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_registry.hpp"
#include "broker_bench.hpp"

namespace kvoi_bench {
namespace {

void rabbitPut(benchmark::State& state) {
  const std::int64_t length = state.range(0);
  const WireMessage* message = wireMessage(length);
  const std::string queue = brokerQueue("rabbitmq-c.put", length);
  RabbitConnection connection(*benchBroker());
  if (message == nullptr || queue.empty() || !connection.ok()) {
    state.SkipWithError("no broker connection or queue");
    return;
  }
  int sincePurge = 0;
  for (auto _ : state) {
    if (!connection.publish(queue, message->body.data(), message->body.size(),
                            message->delivered.properties) ||
        !connection.awaitConfirms()) {
      state.SkipWithError("put failed");
      break;
    }
    if (++sincePurge == kBrokerBatch) {
      state.PauseTiming();
      sincePurge = connection.purge(queue) ? 0 : -1;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * length);
}

void rabbitGet(benchmark::State& state) {
  const std::int64_t length = state.range(0);
  const WireMessage* message = wireMessage(length);
  const std::string queue = brokerQueue("rabbitmq-c.get", length);
  RabbitConnection connection(*benchBroker());
  if (message == nullptr || queue.empty() || !connection.ok()) {
    state.SkipWithError("no broker connection or queue");
    return;
  }
  const amqp_connection_state_t rabbit = connection.state();
  std::vector<char> buffer;
  int left = 0;
  for (auto _ : state) {
    if (left == 0) {
      state.PauseTiming();
      left = fillQueue(connection, queue, *message, kBrokerBatch) ? kBrokerBatch : 0;
      state.ResumeTiming();
    }
    const amqp_rpc_reply_t reply = amqp_basic_get(rabbit, 1, amqp_cstring_bytes(queue.c_str()), 0);
    if (reply.reply_type != AMQP_RESPONSE_NORMAL || reply.reply.id != AMQP_BASIC_GET_OK_METHOD) {
      state.SkipWithError("get failed");
      break;
    }
    const std::uint64_t tag = static_cast<const amqp_basic_get_ok_t*>(reply.reply.decoded)->delivery_tag;
    amqp_message_t got;
    if (amqp_read_message(rabbit, 1, &got, 0).reply_type != AMQP_RESPONSE_NORMAL) {
      state.SkipWithError("get failed");
      break;
    }
    if (buffer.size() < got.body.len) {
      buffer.resize(got.body.len);
    }
    std::memcpy(buffer.data(), got.body.bytes, got.body.len);
    benchmark::DoNotOptimize(buffer.data());
    const int acked = amqp_basic_ack(rabbit, 1, tag, 0);
    amqp_destroy_message(&got);
    amqp_maybe_release_buffers(rabbit);
    if (acked != AMQP_STATUS_OK) {
      state.SkipWithError("acknowledgement failed");
      break;
    }
    --left;
  }
  // After the timed loop: what a run left on its queue.
  (void)connection.purge(queue);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * length);
}

} // namespace

void registerRabbitBrokerBenchmarks() {
  add("broker_put_rabbitmq_c", rabbitPut)->ArgNames({"N"})->ArgsProduct({brokerLengths()})->UseRealTime();
  add("broker_get_rabbitmq_c", rabbitGet)->ArgNames({"N"})->ArgsProduct({brokerLengths()})->UseRealTime();
}

} // namespace kvoi_bench
