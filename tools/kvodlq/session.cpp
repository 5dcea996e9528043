/*
 * Keeps one AMQP connection with one channel in confirm mode and offers blocking calls to fetch,
 * publish, acknowledge and count messages. configure sets the addresses and the login, connect
 * then tries the addresses in turn, and the other calls work on the connection it leaves. A call
 * that fails stores its text in error_ and usually drops the connection, so the caller has to
 * connect again; a refused request that closes just the channel is repaired in place. Two counters
 * tie the calls together: published_ matches confirmations to messages, and channelCount_ marks
 * which channel a delivery came from.
 */
#include "session.hpp"

#include <algorithm>
#include <cstring>
#include <sys/time.h>

#include <amqp_tcp_socket.h>

namespace kvodlq {

namespace {
constexpr amqp_channel_t kChannel = 1;
constexpr int kHeartbeatSeconds = 30;

// The decoded method belongs to the connection, so this must run before the connection is
// destroyed. The broker's texts carry a length and no closing NUL, hence the two-argument string
// constructors.
std::string replyText(const amqp_rpc_reply_t& reply) {
  switch (reply.reply_type) {
  case AMQP_RESPONSE_NORMAL:
    return "ok";
  case AMQP_RESPONSE_NONE:
    return "no reply";
  case AMQP_RESPONSE_LIBRARY_EXCEPTION:
    return amqp_error_string2(reply.library_error);
  case AMQP_RESPONSE_SERVER_EXCEPTION:
    if (reply.reply.id == AMQP_CONNECTION_CLOSE_METHOD) {
      const auto* m = static_cast<amqp_connection_close_t*>(reply.reply.decoded);
      return "connection closed by the broker: " +
             std::string(static_cast<const char*>(m->reply_text.bytes), m->reply_text.len);
    }
    if (reply.reply.id == AMQP_CHANNEL_CLOSE_METHOD) {
      const auto* m = static_cast<amqp_channel_close_t*>(reply.reply.decoded);
      return std::string(static_cast<const char*>(m->reply_text.bytes), m->reply_text.len);
    }
    return "broker error";
  }
  return "unknown reply";
}

// Tells a closed channel, after which the connection can be kept, from other failures, after which
// rpcOk gives it up.
bool isChannelClose(const amqp_rpc_reply_t& reply) {
  return reply.reply_type == AMQP_RESPONSE_SERVER_EXCEPTION && reply.reply.id == AMQP_CHANNEL_CLOSE_METHOD;
}
} // namespace

Delivery::~Delivery() {
  // A message with an empty body has no body pointer but does have a memory pool, so both are
  // checked.
  if (message_.body.bytes != nullptr || message_.pool.pagesize != 0) amqp_destroy_message(&message_);
}

Session::~Session() {
  disconnect();
  // The password goes before the storage does.
  std::fill(password_.begin(), password_.end(), '\0');
  // Writes through a volatile pointer have to be carried out, whereas a compiler may drop a fill
  // of memory that is about to be released.
  volatile char* p = password_.data();
  for (std::size_t i = 0; i < password_.size(); ++i) p[i] = '\0';
}

bool Session::parseAddresses(const std::string& text, std::vector<Address>& addresses) {
  std::vector<Address> parsed;
  std::size_t start = 0;
  // The <= makes a trailing comma yield one more, empty entry, which the host check refuses; an
  // empty text is refused the same way.
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::string entry = text.substr(start, end - start);
    while (!entry.empty() && entry.front() == ' ') entry.erase(0, 1);
    while (!entry.empty() && entry.back() == ' ') entry.pop_back();
    const std::size_t open = entry.find('(');
    int port = 5672;
    std::string host = entry;
    if (open != std::string::npos) {
      // There must be something between the parentheses: for "h(5)" open is 1 and the size 4, and
      // 3 > 3 is false; for "h()" the size is 3, and 3 > 2 refuses it.
      if (entry.back() != ')' || open + 2 > entry.size() - 1) return false;
      const std::string digits = entry.substr(open + 1, entry.size() - open - 2);
      // Five digits at most keep stoi from overflowing and throwing; 99999 gets through and fails
      // the port range below.
      if (digits.empty() || digits.size() > 5 ||
          digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
      }
      port = std::stoi(digits);
      host = entry.substr(0, open);
    }
    // Also catches a stray parenthesis or a blank inside the name, such as "h)" or "a b".
    if (host.empty() || port < 1 || port > 65535 || host.find_first_of("() ") != std::string::npos) {
      return false;
    }
    parsed.push_back({host, port});
    start = end + 1;
  }
  if (parsed.empty()) return false;
  // The caller's list changes only after the last entry has passed.
  addresses.swap(parsed);
  return true;
}

void Session::configure(std::vector<Address> addresses, std::string user, std::string password,
                        std::string virtualHost) {
  addresses_ = std::move(addresses);
  user_ = std::move(user);
  password_ = std::move(password);
  virtualHost_ = std::move(virtualHost);
  next_ = 0;
}

std::string Session::address() const {
  if (addresses_.empty()) return "";
  const Address& a = addresses_[current_];
  return a.host + "(" + std::to_string(a.port) + ")";
}

// Gives the connection up along with the call, so messages fetched and not acknowledged return to
// their queue. The caller must connect again before going on.
bool Session::fail(const std::string& what) {
  error_ = what;
  disconnect();
  return false;
}

// Returns false for a failed call even when the channel could be replaced; the caller learns from
// the connection whether it may continue. The error text is put together first, because it reads
// memory that goes with the connection.
bool Session::rpcOk(const amqp_rpc_reply_t& reply, const std::string& what) {
  if (reply.reply_type == AMQP_RESPONSE_NORMAL) return true;
  error_ = what + " at " + address() + ": " + replyText(reply);
  if (isChannelClose(reply)) {
    // The channel is gone, the connection is not: acknowledge the close and
    // open a new channel, so that the caller can go on.
    amqp_channel_close_ok_t ok{};
    // The new channel raises channelCount_, so deliveries taken on the old one can be told apart;
    // the broker has put those messages back on their queue.
    if (amqp_send_method(connection_, kChannel, AMQP_CHANNEL_CLOSE_OK_METHOD, &ok) != AMQP_STATUS_OK ||
        !openChannel()) {
      const std::string kept = error_;
      disconnect();
      error_ = kept;
    }
  } else {
    const std::string kept = error_;
    disconnect();
    error_ = kept;
  }
  return false;
}

bool Session::openChannel() {
  amqp_channel_open(connection_, kChannel);
  if (amqp_get_rpc_reply(connection_).reply_type != AMQP_RESPONSE_NORMAL) return false;
  // In confirm mode the broker answers for the messages published on the channel, which is what
  // publish waits for.
  amqp_confirm_select(connection_, kChannel);
  if (amqp_get_rpc_reply(connection_).reply_type != AMQP_RESPONSE_NORMAL) return false;
  // The broker numbers confirmations from 1 on a new channel, so the count must restart with it.
  published_ = 0;
  ++channelCount_;
  return true;
}

bool Session::connect() {
  disconnect();
  loginRefused_ = false;
  std::string errors;
  for (std::size_t tried = 0; tried < addresses_.size(); ++tried) {
    // With three addresses and next_ at 2 the order is 2, 0, 1. current_ is set before the attempt
    // so that address() names the right one in the error texts.
    current_ = (next_ + tried) % addresses_.size();
    const Address& a = addresses_[current_];
    amqp_connection_state_t c = amqp_new_connection();
    amqp_socket_t* socket = c == nullptr ? nullptr : amqp_tcp_socket_new(c);
    // Five seconds bound the connection attempt, and the same value is used for the handshake and
    // for later calls that wait for a reply.
    struct timeval timeout {5, 0};
    if (socket == nullptr || amqp_socket_open_noblock(socket, a.host.c_str(), a.port, &timeout) != AMQP_STATUS_OK) {
      errors += (errors.empty() ? "" : "; ") + address() + ": cannot connect";
      // The socket belongs to the connection object and is freed with it.
      if (c != nullptr) amqp_destroy_connection(c);
      continue;
    }
    amqp_set_handshake_timeout(c, &timeout);
    amqp_set_rpc_timeout(c, &timeout);
    const amqp_rpc_reply_t login = amqp_login(c, virtualHost_.c_str(), 0, 131072, kHeartbeatSeconds,
                                              AMQP_SASL_METHOD_PLAIN, user_.c_str(), password_.c_str());
    if (login.reply_type != AMQP_RESPONSE_NORMAL) {
      const bool refused =
          login.reply_type == AMQP_RESPONSE_SERVER_EXCEPTION && login.reply.id == AMQP_CONNECTION_CLOSE_METHOD &&
          static_cast<amqp_connection_close_t*>(login.reply.decoded)->reply_code == AMQP_ACCESS_REFUSED;
      // The reply text is taken before the connection is destroyed, since it points into it.
      errors += (errors.empty() ? "" : "; ") + address() + ": " +
                (refused ? std::string("login refused for user '") + user_ + "'" : replyText(login));
      amqp_destroy_connection(c);
      // Refused credentials end the round: the same user and password would go to the remaining
      // addresses too. Other login failures move on to the next address.
      if (refused) {
        loginRefused_ = true;
        error_ = errors;
        return false;
      }
      continue;
    }
    // openChannel and disconnect work on connection_, so it is set before the channel exists.
    connection_ = c;
    if (!openChannel()) {
      errors += (errors.empty() ? "" : "; ") + address() + ": cannot open a channel";
      disconnect();
      continue;
    }
    // A later break goes on to the next address first.
    next_ = (current_ + 1) % addresses_.size();
    error_.clear();
    return true;
  }
  // After a round without success the next call starts again at the first address.
  next_ = 0;
  error_ = errors.empty() ? "no address to connect to" : errors;
  return false;
}

void Session::disconnect() {
  // Makes a second call harmless, so connect, fail and the destructor need not check first.
  if (connection_ == nullptr) return;
  // Unacknowledged messages go back to their queue when the connection ends,
  // however it ends.
  amqp_connection_close(connection_, AMQP_REPLY_SUCCESS);
  amqp_destroy_connection(connection_);
  connection_ = nullptr;
}

bool Session::get(const std::string& queue, Delivery& delivery, bool& got) {
  // An empty queue is a success with got left false; a return of false means that the call itself
  // failed.
  got = false;
  if (connection_ == nullptr) return fail("not connected");
  const amqp_rpc_reply_t reply =
      amqp_basic_get(connection_, kChannel, amqp_bytes_t{queue.size(), const_cast<char*>(queue.data())}, 0);
  if (!rpcOk(reply, "get from '" + queue + "'")) return false;
  if (reply.reply.id == AMQP_BASIC_GET_EMPTY_METHOD) return true;
  const auto* ok = static_cast<amqp_basic_get_ok_t*>(reply.reply.decoded);
  // Copied before the next library call, as ok points into memory that the library manages.
  const std::uint64_t tag = ok->delivery_tag;
  const bool redelivered = ok->redelivered != 0;
  amqp_message_t message{};
  const amqp_rpc_reply_t read = amqp_read_message(connection_, kChannel, &message, 0);
  // rpcOk returns false here; it is called for its error text and its repair of the channel.
  if (read.reply_type != AMQP_RESPONSE_NORMAL) return rpcOk(read, "get from '" + queue + "'");
  // A Delivery can be used again for the next message, so the one it still holds is freed first.
  if (delivery.message_.body.bytes != nullptr || delivery.message_.pool.pagesize != 0) {
    amqp_destroy_message(&delivery.message_);
  }
  delivery.message_ = message;
  delivery.tag_ = tag;
  // Delivery tags count per channel, so a tag means nothing without the channel it came from.
  delivery.channel_ = channelCount_;
  delivery.redelivered_ = redelivered;
  got = true;
  return true;
}

bool Session::publish(const std::vector<Publication>& publications, std::vector<Outcome>& outcomes,
                      std::chrono::milliseconds timeout) {
  // After an early failure the messages without an answer stay Unknown: the broker may or may not
  // have them. A return of true says that each one was answered, not that each was confirmed.
  outcomes.assign(publications.size(), Outcome::Unknown);
  if (publications.empty()) return true;
  if (connection_ == nullptr) return fail("not connected");
  // The number of the first message in this batch: with published_ at 4, three messages have the
  // numbers 5, 6 and 7.
  const std::uint64_t first = published_ + 1;
  for (const Publication& p : publications) {
    // The empty exchange name is the default exchange, which routes by queue name. The 1 sets the
    // mandatory flag, without which the broker would silently drop a message for a missing queue.
    const int status = amqp_basic_publish(connection_, kChannel, amqp_empty_bytes,
                                          amqp_bytes_t{p.queue.size(), const_cast<char*>(p.queue.data())},
                                          1, 0, p.properties,
                                          amqp_bytes_t{p.bodyLength, const_cast<unsigned char*>(p.body)});
    if (status != AMQP_STATUS_OK) return fail(std::string("publish: ") + amqp_error_string2(status));
    ++published_;
  }
  // Returns come before the confirmation of the message they return, in the
  // order the messages were published to each queue: a return belongs to the
  // first publication to its queue that has not been returned yet.
  std::vector<bool> returned(publications.size(), false);
  std::size_t answered = 0;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // An answer may cover several messages: tag 6 with multiple set settles 5 and 6. Skipping those
  // already settled keeps answered from counting one twice. A returned message counts as
  // Unroutable even though the broker confirms it too.
  const auto settle = [&](std::uint64_t tag, bool multiple, Outcome good) {
    for (std::size_t i = 0; i < publications.size(); ++i) {
      const std::uint64_t seq = first + i;
      if (outcomes[i] == Outcome::Unknown && (seq == tag || (multiple && seq <= tag))) {
        outcomes[i] = returned[i] ? Outcome::Unroutable : good;
        ++answered;
      }
    }
  };
  while (answered < publications.size()) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return fail("no confirmation from the broker in time");
    // Splits the time left into seconds and microseconds: 2500000 becomes 2 and 500000.
    struct timeval tv {static_cast<time_t>(left.count() / 1000000), static_cast<suseconds_t>(left.count() % 1000000)};
    amqp_frame_t frame;
    const int status = amqp_simple_wait_frame_noblock(connection_, &frame, &tv);
    // Back to the top, where the deadline check ends the wait.
    if (status == AMQP_STATUS_TIMEOUT) continue;
    if (status != AMQP_STATUS_OK) return fail(std::string("waiting for confirmations: ") + amqp_error_string2(status));
    if (frame.frame_type != AMQP_FRAME_METHOD) continue;
    switch (frame.payload.method.id) {
    case AMQP_BASIC_ACK_METHOD: {
      const auto* m = static_cast<amqp_basic_ack_t*>(frame.payload.method.decoded);
      settle(m->delivery_tag, m->multiple != 0, Outcome::Confirmed);
      break;
    }
    case AMQP_BASIC_NACK_METHOD: {
      const auto* m = static_cast<amqp_basic_nack_t*>(frame.payload.method.decoded);
      settle(m->delivery_tag, m->multiple != 0, Outcome::Refused);
      break;
    }
    case AMQP_BASIC_RETURN_METHOD: {
      const auto* m = static_cast<amqp_basic_return_t*>(frame.payload.method.decoded);
      const std::string key(static_cast<const char*>(m->routing_key.bytes), m->routing_key.len);
      amqp_message_t message{};
      // The returned message's header and body follow as frames of their own and must be read off
      // before the loop can take the next method. The content is not needed, because the routing
      // key identifies the queue.
      const amqp_rpc_reply_t read = amqp_read_message(connection_, frame.channel, &message, 0);
      if (read.reply_type != AMQP_RESPONSE_NORMAL) return fail("reading a returned message");
      amqp_destroy_message(&message);
      for (std::size_t i = 0; i < publications.size(); ++i) {
        // Two messages returned from the same queue mark the first and then the second, because
        // the flag excludes the first on the next pass.
        if (!returned[i] && outcomes[i] == Outcome::Unknown && publications[i].queue == key) {
          returned[i] = true;
          break;
        }
      }
      break;
    }
    case AMQP_CHANNEL_CLOSE_METHOD: {
      const auto* m = static_cast<amqp_channel_close_t*>(frame.payload.method.decoded);
      const std::string text(static_cast<const char*>(m->reply_text.bytes), m->reply_text.len);
      // Unlike rpcOk, this gives up the whole connection; the messages still waiting keep the
      // outcome Unknown.
      return fail("the broker closed the channel: " + text);
    }
    case AMQP_CONNECTION_CLOSE_METHOD:
      return fail("the broker closed the connection");
    default:
      break;
    }
  }
  return true;
}

bool Session::ack(const Delivery& delivery) {
  // A delivery that is no longer current is left alone and counts as done, because its tag could
  // stand for another message on the present channel.
  if (!current(delivery)) return true;
  // The broker sends no reply to an acknowledgement, so true means that it was sent, not that it
  // arrived.
  const int status = amqp_basic_ack(connection_, kChannel, delivery.tag(), 0);
  if (status != AMQP_STATUS_OK) return fail(std::string("acknowledge: ") + amqp_error_string2(status));
  return true;
}

bool Session::release(const Delivery& delivery) {
  if (!current(delivery)) return true;
  // The final 1 asks for the message to be put back on its queue; with 0 the broker would discard
  // or dead-letter it.
  const int status = amqp_basic_reject(connection_, kChannel, delivery.tag(), 1);
  if (status != AMQP_STATUS_OK) return fail(std::string("release: ") + amqp_error_string2(status));
  return true;
}

bool Session::depth(const std::string& queue, long& messages) {
  if (connection_ == nullptr) return fail("not connected");
  // The 1 makes the declaration passive: it asks about the queue and does not create it. For a
  // missing queue the broker closes the channel, which rpcOk replaces.
  const amqp_queue_declare_ok_t* ok = amqp_queue_declare(
      connection_, kChannel, amqp_bytes_t{queue.size(), const_cast<char*>(queue.data())}, 1, 0, 0, 0,
      amqp_empty_table);
  // Must come before ok is used, since the pointer is null when the call failed.
  if (!rpcOk(amqp_get_rpc_reply(connection_), "queue '" + queue + "'")) return false;
  // The count covers messages ready for delivery, not those fetched and still unacknowledged.
  messages = static_cast<long>(ok->message_count);
  return true;
}

} // namespace kvodlq
