/*
 * Runs one AMQP connection to a broker through rabbitmq-c and turns its replies into KVRC reason
 * codes. open connects, logs in and prepares a work channel with publisher confirms; messages are
 * put, fetched and settled there, while queues are looked up and declared on a second channel
 * opened at first use. Failed replies go through replyReason, which either recovers a closed
 * channel or gives up the connection. Once alive_ is false the operations that talk to the broker
 * refuse at once, and only a new session helps.
 */
#include "session.hpp"

#include <cstring>
#include <new>

#include <amqp_ssl_socket.h>
#include <amqp_tcp_socket.h>
#include <openssl/ssl.h>
#include <sys/time.h>

#include <kvoi/kvoerr.hpp>

#include "../kvoamqpoptions.hpp"

namespace kvoi_amqp_internal {

namespace {

// A broker answers a failed queue declaration by closing the channel. On a channel of its own that
// costs nothing, whereas on the work channel it would end the confirm mode and void the delivery
// tags still unsettled.
constexpr amqp_channel_t kWorkChannel = 1;
constexpr amqp_channel_t kCheckChannel = 2;
constexpr int kFrameMax = 131072;

// Splits milliseconds into whole seconds and microseconds: 2500 gives 2 and 500000.
timeval timeoutOf(long milliseconds) {
  timeval value{};
  value.tv_sec = milliseconds / 1000;
  value.tv_usec = (milliseconds % 1000) * 1000;
  return value;
}

// The library groups its status codes by their high byte, and the TLS errors run from -0x0200 down
// to -0x02ff. So -0x0201 is one, while -0x0300 and -0x0100 are not.
bool isTlsStatus(int status) { return status <= -0x0200 && status > -0x0300; }

// Used for channel closes only; a refused login is classified in open. A precondition failure
// counts here as a refused message, which declareQueue translates again for its own case.
long reasonOfReplyCode(int code) {
  switch (code) {
  case AMQP_NOT_FOUND: return KVRC_AMQP_QUEUE_NOT_FOUND;
  case AMQP_ACCESS_REFUSED: return KVRC_AMQP_ACCESS_REFUSED;
  case AMQP_PRECONDITION_FAILED: return KVRC_AMQP_PUT_REFUSED;
  default: return KVRC_AMQP_BROKER_ERROR;
  }
}

// Sets up the TLS socket's checks and files; false when one is refused.
bool setUpTls(amqp_socket_t* socket, const KvoAmqpOptions& options) {
  amqp_ssl_socket_set_verify_peer(socket, options.verifyPeer() ? 1 : 0);
  amqp_ssl_socket_set_verify_hostname(socket, options.verifyHostName() ? 1 : 0);
  const KvoStr caFile = options.caFile();
  if (caFile.length() != 0) {
    if (amqp_ssl_socket_set_cacert(socket, caFile) != AMQP_STATUS_OK) {
      return false;
    }
  } else {
    // Without a CA file of its own the connection relies on OpenSSL's default certificate
    // locations. A new context does not load them by itself, so peer verification would find no
    // issuer.
    SSL_CTX* context = static_cast<SSL_CTX*>(amqp_ssl_socket_get_context(socket));
    if (context == nullptr || SSL_CTX_set_default_verify_paths(context) != 1) {
      return false;
    }
  }
  const KvoStr certificate = options.clientCertificateFile();
  if (certificate.length() != 0) {
    if (amqp_ssl_socket_set_key(socket, certificate, options.clientKeyFile()) !=
        AMQP_STATUS_OK) {
      return false;
    }
  }
  return true;
}

} // namespace

// Returns a session that is logged in and ready to publish, or null with the cause in reason.
// After the Session exists, each failure path deletes it, which also destroys the connection and
// the socket attached to it.
Session* Session::open(const SessionSettings& settings, long& reason) {
  const KvoAmqpOptions& options = *settings.options;
  amqp_connection_state_t connection = amqp_new_connection();
  if (connection == nullptr) {
    reason = KVRC_OUT_OF_STORAGE;
    return nullptr;
  }
  Session* session = new (std::nothrow) Session(connection);
  if (session == nullptr) {
    amqp_destroy_connection(connection);
    reason = KVRC_OUT_OF_STORAGE;
    return nullptr;
  }
  session->alive_ = false; // until the login is through
  session->rpcTimeout_ = options.connectTimeout();

  amqp_socket_t* socket =
      options.tls() ? amqp_ssl_socket_new(connection) : amqp_tcp_socket_new(connection);
  if (socket == nullptr) {
    reason = options.tls() ? KVRC_AMQP_TLS_FAILED : KVRC_OUT_OF_STORAGE;
    delete session;
    return nullptr;
  }
  if (options.tls() && !setUpTls(socket, options)) {
    reason = KVRC_AMQP_TLS_FAILED;
    delete session;
    return nullptr;
  }
  // The same limit bounds the TCP connect, the handshake and each later request, so an
  // unresponsive broker cannot block the caller for ever.
  timeval timeout = timeoutOf(options.connectTimeout());
  amqp_set_handshake_timeout(connection, &timeout);
  amqp_set_rpc_timeout(connection, &timeout);
  const int status = amqp_socket_open_noblock(socket, settings.host, settings.port, &timeout);
  if (status != AMQP_STATUS_OK) {
    reason = isTlsStatus(status) ? KVRC_AMQP_TLS_FAILED : KVRC_AMQP_CONNECTION_FAILED;
    delete session;
    return nullptr;
  }

  // The table only points at the entries and strings, which therefore have to outlive the login
  // call below.
  amqp_table_entry_t entries[2];
  int entryCount = 0;
  entries[entryCount].key = amqp_cstring_bytes("product");
  entries[entryCount].value.kind = AMQP_FIELD_KIND_UTF8;
  entries[entryCount].value.value.bytes = amqp_cstring_bytes("kvoi");
  ++entryCount;
  if (settings.connectionName != nullptr && settings.connectionName[0] != '\0') {
    entries[entryCount].key = amqp_cstring_bytes("connection_name");
    entries[entryCount].value.kind = AMQP_FIELD_KIND_UTF8;
    entries[entryCount].value.value.bytes = amqp_cstring_bytes(settings.connectionName);
    ++entryCount;
  }
  amqp_table_t properties{entryCount, entries};
  const KvoStr virtualHost = options.virtualHost();
  // The 0 after the virtual host sets no channel limit of the client's own. A virtual host of
  // length zero is replaced by "/", the usual default.
  const amqp_rpc_reply_t login = amqp_login_with_properties(
      connection, virtualHost.length() != 0 ? static_cast<const char*>(virtualHost) : "/", 0,
      kFrameMax, settings.heartbeat, &properties, AMQP_SASL_METHOD_PLAIN,
      settings.user != nullptr ? settings.user : "",
      settings.password != nullptr ? settings.password : "");
  // A close sent by the broker carries a reply code, which tells refused credentials from other
  // broker errors. Failures noticed by the library have a status instead, and only that can point
  // to TLS.
  if (login.reply_type != AMQP_RESPONSE_NORMAL) {
    if (login.reply_type == AMQP_RESPONSE_SERVER_EXCEPTION &&
        login.reply.id == AMQP_CONNECTION_CLOSE_METHOD) {
      const auto* close = static_cast<const amqp_connection_close_t*>(login.reply.decoded);
      reason = close->reply_code == AMQP_ACCESS_REFUSED ? KVRC_AMQP_NOT_AUTHORIZED
                                                        : KVRC_AMQP_BROKER_ERROR;
    } else if (login.reply_type == AMQP_RESPONSE_LIBRARY_EXCEPTION &&
               isTlsStatus(login.library_error)) {
      reason = KVRC_AMQP_TLS_FAILED;
    } else {
      reason = KVRC_AMQP_CONNECTION_FAILED;
    }
    delete session;
    return nullptr;
  }
  // Set before the channel is opened, because openWorkChannel and the reply handling read the flag
  // to see whether the connection has already been given up.
  session->alive_ = true;
  reason = session->openWorkChannel();
  if (reason != KVRC_NONE) {
    delete session;
    return nullptr;
  }
  return session;
}

// The orderly close is a request that waits for an answer, so it is sent only over a logged-in
// connection that still works. After broken(), or before login, the connection is just destroyed.
Session::~Session() {
  if (alive_) {
    (void)amqp_connection_close(connection_, AMQP_REPLY_SUCCESS);
  }
  amqp_destroy_connection(connection_);
}

long Session::broken() {
  alive_ = false;
  return KVRC_AMQP_CONNECTION_BROKEN;
}

// Also called after the broker has closed the work channel. A session without a confirming work
// channel is of no use, so a failure here ends the connection; if the reply handling has ended it
// already, its reason is kept.
long Session::openWorkChannel() {
  amqp_channel_open(connection_, kWorkChannel);
  long reason = replyReason(amqp_get_rpc_reply(connection_), kWorkChannel);
  if (reason != KVRC_NONE) {
    return alive_ ? broken() : reason;
  }
  amqp_confirm_select(connection_, kWorkChannel);
  reason = replyReason(amqp_get_rpc_reply(connection_), kWorkChannel);
  if (reason != KVRC_NONE) {
    return alive_ ? broken() : reason;
  }
  // The broker numbers confirmed messages from 1 on each channel, so the count restarts with the
  // new channel.
  publishSequence_ = 0;
  return KVRC_NONE;
}

// The protocol expects close-ok on channel 0 in answer. Whether it could be sent does not matter,
// as the connection is over either way.
long Session::connectionClosedByBroker() {
  amqp_connection_close_ok_t closeOk{};
  (void)amqp_send_method(connection_, 0, AMQP_CONNECTION_CLOSE_OK_METHOD, &closeOk);
  return broken();
}

// The close-ok has to go out before the channel number can be used again. For a missing queue on
// the check channel, code 404 becomes KVRC_AMQP_QUEUE_NOT_FOUND, and the next check opens the
// channel anew. The work channel is reopened right here, so the caller gets the original reason
// and can go on; if reopening fails, that reason takes precedence.
long Session::channelClosedByBroker(int channel, const amqp_channel_close_t* close) {
  const long reason = reasonOfReplyCode(close != nullptr ? close->reply_code : 0);
  amqp_channel_close_ok_t closeOk{};
  if (amqp_send_method(connection_, static_cast<amqp_channel_t>(channel),
                       AMQP_CHANNEL_CLOSE_OK_METHOD, &closeOk) != AMQP_STATUS_OK) {
    return broken();
  }
  if (channel == kCheckChannel) {
    checkChannelOpen_ = false;
  } else {
    // Delivery tags belong to the channel that issued them, so tags handed out before the loss
    // mean nothing on the new one.
    workChannelLost_ = true;
    const long reopened = openWorkChannel();
    if (reopened != KVRC_NONE) {
      return reopened;
    }
  }
  return reason;
}

// May change the session as well as translate: a closed channel is acknowledged and, for the work
// channel, reopened. The default branch takes library errors, after which the state of the stream
// is unknown.
long Session::replyReason(const amqp_rpc_reply_t& reply, int channel) {
  switch (reply.reply_type) {
  case AMQP_RESPONSE_NORMAL: return KVRC_NONE;
  case AMQP_RESPONSE_SERVER_EXCEPTION:
    if (reply.reply.id == AMQP_CONNECTION_CLOSE_METHOD) {
      return connectionClosedByBroker();
    }
    if (reply.reply.id == AMQP_CHANNEL_CLOSE_METHOD) {
      return channelClosedByBroker(channel,
                                   static_cast<const amqp_channel_close_t*>(reply.reply.decoded));
    }
    return KVRC_AMQP_BROKER_ERROR;
  default: return broken();
  }
}

// Sends one message and waits for its confirmation, so at most one is outstanding. The empty
// exchange name selects the default exchange, which routes by queue name. The mandatory flag makes
// the broker return a message that no queue takes, instead of dropping it.
long Session::publish(const char* queue, const void* body, std::size_t length,
                      const amqp_basic_properties_t* properties) {
  if (!alive_) {
    return KVRC_AMQP_CONNECTION_BROKEN;
  }
  amqp_bytes_t content{length, const_cast<void*>(body)};
  if (amqp_basic_publish(connection_, kWorkChannel, amqp_empty_bytes, amqp_cstring_bytes(queue),
                         1, 0, properties, content) != AMQP_STATUS_OK) {
    return broken();
  }
  const std::uint64_t sequence = ++publishSequence_;
  bool returned = false;
  for (;;) {
    amqp_frame_t frame;
    // Set anew for each frame, so the limit covers the silence between frames and not the whole
    // wait.
    timeval timeout = timeoutOf(rpcTimeout_);
    if (amqp_simple_wait_frame_noblock(connection_, &frame, &timeout) != AMQP_STATUS_OK) {
      // Also a confirmation that never came: whether the message is on the
      // queue is unknown, and only a new connection makes the state clear.
      return broken();
    }
    if (frame.frame_type != AMQP_FRAME_METHOD) {
      continue;
    }
    switch (frame.payload.method.id) {
    case AMQP_BASIC_ACK_METHOD:
    case AMQP_BASIC_NACK_METHOD: {
      bool multiple = false;
      std::uint64_t tag = 0;
      if (frame.payload.method.id == AMQP_BASIC_ACK_METHOD) {
        const auto* ack = static_cast<const amqp_basic_ack_t*>(frame.payload.method.decoded);
        multiple = ack->multiple != 0;
        tag = ack->delivery_tag;
      } else {
        const auto* nack = static_cast<const amqp_basic_nack_t*>(frame.payload.method.decoded);
        multiple = nack->multiple != 0;
        tag = nack->delivery_tag;
      }
      // For the third message on the channel, sequence is 3: a confirmation with tag 3 settles it,
      // one with tag 2 is passed over and the wait goes on.
      if (tag == sequence || (multiple && tag >= sequence)) {
        const bool refused = frame.payload.method.id == AMQP_BASIC_NACK_METHOD;
        amqp_maybe_release_buffers(connection_);
        // The broker returns an unroutable message first and then still acknowledges it, so the
        // return has to outweigh the ack.
        return returned ? KVRC_AMQP_QUEUE_NOT_FOUND
                        : (refused ? KVRC_AMQP_PUT_REFUSED : KVRC_NONE);
      }
      break;
    }
    case AMQP_BASIC_RETURN_METHOD: {
      returned = true;
      amqp_message_t message;
      // The returned message's header and body follow the method frame and have to be read off
      // before the confirmation can be reached.
      const amqp_rpc_reply_t read = amqp_read_message(connection_, frame.channel, &message, 0);
      if (read.reply_type != AMQP_RESPONSE_NORMAL) {
        return replyReason(read, frame.channel);
      }
      amqp_destroy_message(&message);
      break;
    }
    case AMQP_CHANNEL_CLOSE_METHOD:
      return channelClosedByBroker(
          frame.channel, static_cast<const amqp_channel_close_t*>(frame.payload.method.decoded));
    case AMQP_CONNECTION_CLOSE_METHOD: return connectionClosedByBroker();
    default: break;
    }
  }
}

// A passive declaration: it reports on an existing queue and never creates one. depth may be null
// when only existence matters, and is written only on success.
long Session::checkQueue(const char* queue, long* depth) {
  if (!alive_) {
    return KVRC_AMQP_CONNECTION_BROKEN;
  }
  const long opened = openCheckChannel();
  if (opened != KVRC_NONE) {
    return opened;
  }
  const amqp_queue_declare_ok_t* declared = amqp_queue_declare(
      connection_, kCheckChannel, amqp_cstring_bytes(queue), 1, 0, 0, 0, amqp_empty_table);
  // A null result says only that the call failed; the cause is in the connection's last RPC reply.
  if (declared == nullptr) {
    return replyReason(amqp_get_rpc_reply(connection_), kCheckChannel);
  }
  if (depth != nullptr) {
    *depth = static_cast<long>(declared->message_count);
  }
  amqp_maybe_release_buffers_on_channel(connection_, kCheckChannel);
  return KVRC_NONE;
}

// Opened on first need and then kept; channelClosedByBroker clears the flag when the broker closes
// it.
long Session::openCheckChannel() {
  if (!checkChannelOpen_) {
    amqp_channel_open(connection_, kCheckChannel);
    const long reason = replyReason(amqp_get_rpc_reply(connection_), kCheckChannel);
    if (reason != KVRC_NONE) {
      return reason;
    }
    checkChannelOpen_ = true;
  }
  return KVRC_NONE;
}

// Creates the queue if it is missing and succeeds if it exists with equal settings. It is neither
// exclusive nor auto-deleted, so it outlives this connection.
long Session::declareQueue(const char* queue, bool durable) {
  if (!alive_) {
    return KVRC_AMQP_CONNECTION_BROKEN;
  }
  const long opened = openCheckChannel();
  if (opened != KVRC_NONE) {
    return opened;
  }
  const amqp_queue_declare_ok_t* declared =
      amqp_queue_declare(connection_, kCheckChannel, amqp_cstring_bytes(queue), 0,
                         durable ? 1 : 0, 0, 0, amqp_empty_table);
  if (declared == nullptr) {
    const long reason = replyReason(amqp_get_rpc_reply(connection_), kCheckChannel);
    // Here a failed precondition is a queue of other settings, no message.
    return reason == KVRC_AMQP_PUT_REFUSED ? KVRC_AMQP_BROKER_ERROR : reason;
  }
  amqp_maybe_release_buffers_on_channel(connection_, kCheckChannel);
  return KVRC_NONE;
}

// Fetches without automatic acknowledgement: the broker keeps the message until acknowledge or
// reject settles its tag. The content follows the get-ok method and is read in a second step; held
// is set only after that, so release never destroys a half-read message.
long Session::get(const char* queue, Delivery& delivery) {
  if (!alive_) {
    return KVRC_AMQP_CONNECTION_BROKEN;
  }
  const amqp_rpc_reply_t reply =
      amqp_basic_get(connection_, kWorkChannel, amqp_cstring_bytes(queue), 0);
  if (reply.reply_type != AMQP_RESPONSE_NORMAL) {
    return replyReason(reply, kWorkChannel);
  }
  // An empty queue is a normal reply, and the session stays usable.
  if (reply.reply.id == AMQP_BASIC_GET_EMPTY_METHOD) {
    amqp_maybe_release_buffers(connection_);
    return KVRC_AMQP_NO_MESSAGE;
  }
  if (reply.reply.id != AMQP_BASIC_GET_OK_METHOD) {
    return broken();
  }
  const auto* ok = static_cast<const amqp_basic_get_ok_t*>(reply.reply.decoded);
  delivery.deliveryTag = ok->delivery_tag;
  delivery.redelivered = ok->redelivered != 0;
  const amqp_rpc_reply_t read =
      amqp_read_message(connection_, kWorkChannel, &delivery.message, 0);
  if (read.reply_type != AMQP_RESPONSE_NORMAL) {
    return replyReason(read, kWorkChannel);
  }
  delivery.held = true;
  return KVRC_NONE;
}

// May be called with nothing held, and twice, since held is cleared. The message is destroyed
// before the library's buffers are offered for reuse.
void Session::release(Delivery& delivery) {
  if (delivery.held) {
    amqp_destroy_message(&delivery.message);
    delivery.held = false;
  }
  amqp_maybe_release_buffers(connection_);
}

// The broker does not answer an ack, so success means only that it was sent. With multiple, tag 5
// also settles the earlier unsettled tags.
long Session::acknowledge(std::uint64_t deliveryTag, bool multiple) {
  if (!alive_) {
    return KVRC_AMQP_CONNECTION_BROKEN;
  }
  return amqp_basic_ack(connection_, kWorkChannel, deliveryTag, multiple ? 1 : 0) ==
                 AMQP_STATUS_OK
             ? KVRC_NONE
             : broken();
}

long Session::reject(std::uint64_t deliveryTag, bool multiple) {
  if (!alive_) {
    return KVRC_AMQP_CONNECTION_BROKEN;
  }
  // The last argument asks the broker to put the messages back on the queue, so they can be
  // delivered again.
  return amqp_basic_nack(connection_, kWorkChannel, deliveryTag, multiple ? 1 : 0, 1) ==
                 AMQP_STATUS_OK
             ? KVRC_NONE
             : broken();
}

} // namespace kvoi_amqp_internal
