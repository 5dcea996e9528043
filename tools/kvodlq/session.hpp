#ifndef KVODLQ_SESSION_HPP
#define KVODLQ_SESSION_HPP

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <amqp.h>

namespace kvodlq {

// One message got from a queue and not yet acknowledged: the broker's
// delivery tag and the message as it arrived, properties and body, in storage
// of its own.
class Delivery {
public:
  Delivery() = default;
  ~Delivery();
  Delivery(const Delivery&) = delete;
  Delivery& operator=(const Delivery&) = delete;

  std::uint64_t tag() const { return tag_; }
  bool redelivered() const { return redelivered_; }
  const amqp_basic_properties_t& properties() const { return message_.properties; }
  const unsigned char* body() const { return static_cast<const unsigned char*>(message_.body.bytes); }
  std::size_t bodyLength() const { return message_.body.len; }

private:
  friend class Session;
  std::uint64_t tag_ = 0;
  std::uint64_t channel_ = 0; // the channel it came on: its tag means nothing on another
  bool redelivered_ = false;
  amqp_message_t message_{};
};

// A copy to publish: where to, and the message's properties and body. The
// properties point into storage that the caller keeps until publish returns.
struct Publication {
  std::string queue;
  const amqp_basic_properties_t* properties = nullptr;
  const unsigned char* body = nullptr;
  std::size_t bodyLength = 0;
};

// How a publication ended: confirmed by the broker on a queue, or not.
enum class Outcome { Confirmed, Unroutable, Refused, Unknown };

// The handler's session with the broker: a connection along an address list
// and one channel in confirm mode, on which messages are got with basic.get,
// published with mandatory routing to the default exchange and acknowledged
// one by one. Every operation reports a broken connection by returning false
// with error() set; the next connect() goes on to the next address.
//
// The password is copied into this object for reconnecting, and the copy is
// wiped by the destructor; it is never written anywhere else.
class Session {
public:
  struct Address {
    std::string host;
    int port;
  };

  Session() = default;
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Reads "host(port),host(port)"; false for anything else.
  static bool parseAddresses(const std::string& text, std::vector<Address>& addresses);

  void configure(std::vector<Address> addresses, std::string user, std::string password,
                 std::string virtualHost);

  // Opens a connection, starting at the address after the one that broke and
  // going round the list once. A refused login is not retried elsewhere.
  bool connect();
  void disconnect();
  bool connected() const { return connection_ != nullptr; }
  bool loginRefused() const { return loginRefused_; }
  std::string address() const;
  const std::string& error() const { return error_; }

  // basic.get: fills delivery and returns true with got true, or got false
  // when the queue has nothing ready. False when the queue does not exist or
  // the connection broke.
  bool get(const std::string& queue, Delivery& delivery, bool& got);

  // Publishes every publication and waits until the broker has answered for
  // each, or until timeout; outcomes has one entry per publication. False
  // when the connection broke (the outcomes not yet known are Unknown).
  bool publish(const std::vector<Publication>& publications, std::vector<Outcome>& outcomes,
               std::chrono::milliseconds timeout);

  // Acknowledges or gives back (requeued, marked redelivered) a delivery. A
  // delivery of a channel or connection that has since closed is already
  // back on its queue: nothing is sent and the result is true.
  bool ack(const Delivery& delivery);
  bool release(const Delivery& delivery);
  // Whether the delivery came on the channel that is open now.
  bool current(const Delivery& delivery) const {
    return connection_ != nullptr && delivery.channel_ == channelCount_;
  }

  // The number of ready messages of the queue; false when it does not exist.
  bool depth(const std::string& queue, long& messages);

private:
  bool fail(const std::string& what);
  bool rpcOk(const amqp_rpc_reply_t& reply, const std::string& what);
  bool openChannel();

  std::vector<Address> addresses_;
  std::size_t next_ = 0;
  std::size_t current_ = 0;
  std::string user_;
  std::string password_;
  std::string virtualHost_ = "/";
  amqp_connection_state_t connection_ = nullptr;
  std::uint64_t published_ = 0; // publish sequence number of the channel
  std::uint64_t channelCount_ = 0; // channels opened so far; names the current one
  bool loginRefused_ = false;
  std::string error_;
};

} // namespace kvodlq

#endif
