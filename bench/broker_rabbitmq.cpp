// The rabbitmq-c side of the broker cases, the baseline: the AMQP message
// that kvoi puts (wireMessage), published mandatory on a channel in confirm
// mode and waited for, and got with basic.get, its body copied into the
// application's buffer and acknowledged, as kvoi does.

#include <cstring>
#include <vector>

#include "broker_bench.hpp"

namespace kvoi_bench {
namespace {

class RabbitSide : public BrokerSide {
public:
  explicit RabbitSide(const std::int64_t length)
      : message_(wireMessage(length)), connection_(*benchBroker()) {}

  bool open(const std::string& queue) override {
    queue_ = queue;
    return message_ != nullptr && connection_.ok() && !queue.empty();
  }

  bool put() override {
    return connection_.publish(queue_, message_->body.data(), message_->body.size(),
                               message_->delivered.properties) &&
           connection_.awaitConfirms();
  }

  bool get() override {
    const amqp_connection_state_t state = connection_.state();
    const amqp_rpc_reply_t reply = amqp_basic_get(state, 1, amqp_cstring_bytes(queue_.c_str()), 0);
    if (reply.reply_type != AMQP_RESPONSE_NORMAL || reply.reply.id != AMQP_BASIC_GET_OK_METHOD) {
      return false;
    }
    const std::uint64_t tag =
        static_cast<const amqp_basic_get_ok_t*>(reply.reply.decoded)->delivery_tag;
    amqp_message_t got;
    if (amqp_read_message(state, 1, &got, 0).reply_type != AMQP_RESPONSE_NORMAL) {
      return false;
    }
    if (buffer_.size() < got.body.len) {
      buffer_.resize(got.body.len);
    }
    std::memcpy(buffer_.data(), got.body.bytes, got.body.len);
    const bool acknowledged = amqp_basic_ack(state, 1, tag, 0) == AMQP_STATUS_OK;
    amqp_destroy_message(&got);
    amqp_maybe_release_buffers(state);
    return acknowledged;
  }

private:
  const WireMessage* message_;
  RabbitConnection connection_;
  std::string queue_;
  std::vector<char> buffer_;
};

} // namespace

std::unique_ptr<BrokerSide> rabbitSide(const std::int64_t length) {
  return std::unique_ptr<BrokerSide>(new RabbitSide(length));
}

} // namespace kvoi_bench
