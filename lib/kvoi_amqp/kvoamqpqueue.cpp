/*
 * Opens a named queue on a borrowed connection and passes messages to and from the broker through
 * that connection's session. Opening, depth and get first call ensureSession(), which may connect
 * again, then make a session call, then call afterSessionCall(), which may drop the session. A put
 * goes to the connection, which publishes it now or keeps it for commit(). A get polls until a
 * delivery comes or the wait ends, makes room, acknowledges unless under sync point, and only then
 * changes the caller's message.
 */
#include "kvoamqpqueue.hpp"

#include <cstring>
#include <ctime>

#include "internal/session.hpp"
#include "internal/wire_message.hpp"

using kvoi_amqp_internal::Delivery;
using kvoi_amqp_internal::Session;

namespace {

constexpr unsigned kMaxQueueName = 255;
// Polling an empty queue starts at 1 ms and doubles up to this.
constexpr long kLongestPollMilliseconds = 50;

// Only differences between two results mean anything; the monotonic clock keeps a change of the
// system time from stretching or cutting a wait. For example, 5 s and 250,000,000 ns give 5250.
long long monotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The argument must not be negative, since nanosleep would refuse it every time and the loop would
// not end; get passes at least 1.
void sleepMilliseconds(long milliseconds) {
  timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  // When a signal interrupts the sleep, nanosleep stores the time left in pause, so the next round
  // sleeps only the remainder.
  while (nanosleep(&pause, &pause) != 0) {
  }
}

// The token of a delivery: its tag on the connection's channel and the
// connection's generation, so that tokens of different sessions differ.
void writeToken(unsigned char* token, std::uint64_t deliveryTag, std::uint32_t generation) {
  std::memset(token, 0, 16);
  // The lowest byte goes first on every machine: tag 258 is stored as 2, 1 and six zeros. The
  // generation follows in bytes 8 to 11, and bytes 12 to 15 stay zero.
  for (unsigned i = 0; i < 8; ++i) {
    token[i] = static_cast<unsigned char>(deliveryTag >> (8 * i));
  }
  for (unsigned i = 0; i < 4; ++i) {
    token[8 + i] = static_cast<unsigned char>(generation >> (8 * i));
  }
}

} // namespace

KvoAmqpQueue::KvoAmqpQueue() = default;

// The connection is not owned, and messages got under sync point belong to its unit of work, so
// nothing is closed or acknowledged here.
KvoAmqpQueue::~KvoAmqpQueue() = default;

KvoAmqpQueue::KvoAmqpQueue(const KvoAmqpQueue& other)
    : KvoErr(other), connection_(other.connection_), name_(other.name_),
      dataLengthNeeded_(other.dataLengthNeeded_) {}

KvoAmqpQueue& KvoAmqpQueue::operator=(const KvoAmqpQueue& other) {
  if (this != &other) {
    KvoErr::operator=(other);
    connection_ = other.connection_;
    name_ = other.name_;
    dataLengthNeeded_ = other.dataLengthNeeded_;
  }
  return *this;
}

bool KvoAmqpQueue::open(KvoAmqpConnection& connection, const char* name) {
  return openQueue(connection, name, false, false);
}

bool KvoAmqpQueue::create(KvoAmqpConnection& connection, const char* name, const bool durable) {
  return openQueue(connection, name, true, durable);
}

bool KvoAmqpQueue::openQueue(KvoAmqpConnection& connection, const char* name, bool declare,
                             bool durable) {
  const std::size_t length = name != nullptr ? std::strlen(name) : 0;
  if (length == 0 || length > kMaxQueueName) {
    setCodes(KVCC_FAILED, KVRC_AMQP_BAD_QUEUE_NAME);
    return false;
  }
  KvoStr copy(name);
  // A copy of another length means that storage ran out; this is found before the broker is asked
  // anything.
  if (copy.length() != length) {
    setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    return false;
  }
  if (!connection.ensureSession(*this)) {
    return false;
  }
  long reason = connection.session()->checkQueue(copy, nullptr);
  connection.afterSessionCall();
  // The session is ensured and fetched again because afterSessionCall() may have dropped the one
  // that made the check.
  if (reason == KVRC_AMQP_QUEUE_NOT_FOUND && declare && connection.ensureSession(*this)) {
    reason = connection.session()->declareQueue(copy, durable);
    connection.afterSessionCall();
  }
  if (reason != KVRC_NONE) {
    setCodes(KVCC_FAILED, reason);
    return false;
  }
  copy.clearErrorCodes();
  // Until here only the codes have changed, so a failed open keeps the earlier name and
  // connection.
  name_ = static_cast<KvoStr&&>(copy);
  connection_ = &connection;
  return true;
}

bool KvoAmqpQueue::close() {
  connection_ = nullptr;
  name_ = KvoStr();
  return true;
}

bool KvoAmqpQueue::requireOpen() {
  if (connection_ == nullptr) {
    setCodes(KVCC_FAILED, KVRC_AMQP_QUEUE_NOT_OPEN);
    return false;
  }
  return true;
}

bool KvoAmqpQueue::put(const KvoMsg& message, const bool syncPoint) {
  if (!requireOpen()) {
    return false;
  }
  const long maximum = connection_->maximumMessageLength();
  // A maximum of 0 or less sets no limit. With 100, a message of 100 bytes passes and one of 101
  // is refused here, even under sync point, rather than at commit().
  if (maximum > 0 && message.messageLength() > static_cast<unsigned long>(maximum)) {
    setCodes(KVCC_FAILED, KVRC_AMQP_MESSAGE_TOO_LONG);
    return false;
  }
  return syncPoint ? connection_->deferPublish(name_, message, *this)
                   : connection_->publish(name_, message, *this);
}

bool KvoAmqpQueue::depth(long& messages) {
  if (!requireOpen() || !connection_->ensureSession(*this)) {
    return false;
  }
  const long reason = connection_->session()->checkQueue(name_, &messages);
  connection_->afterSessionCall();
  if (reason != KVRC_NONE) {
    setCodes(KVCC_FAILED, reason);
    return false;
  }
  return true;
}

bool KvoAmqpQueue::get(KvoMsg& message, KvoGmo& options, const long waitInterval) {
  return getInto(message, options.KVGMO(), options.syncPointParticipation(), false,
                 waitInterval);
}

bool KvoAmqpQueue::get(KvoMsg& message, KvoGmo3& options, const long waitInterval) {
  // Checked before anything is fetched, because getInto() writes to the record after the message
  // may already be acknowledged.
  if (options.KVGMO() == nullptr) {
    setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    return false;
  }
  return getInto(message, options.KVGMO(), options.syncPointParticipation(), true,
                 waitInterval);
}

bool KvoAmqpQueue::getInto(KvoMsg& message, ::KVGMO* record, bool syncPoint, bool withToken,
                           long waitInterval) {
  // Reset before the first check, so a get that fails early does not report the length of an
  // earlier message.
  dataLengthNeeded_ = 0;
  if (!requireOpen()) {
    return false;
  }
  if (waitInterval < KVAMQP_WAIT_UNLIMITED) {
    setCodes(KVCC_FAILED, KVRC_AMQP_BAD_WAIT_INTERVAL);
    return false;
  }
  if (!connection_->ensureSession(*this)) {
    return false;
  }
  const long long start = monotonicMilliseconds();
  long pause = 1;
  Delivery delivery;
  long reason = KVRC_NONE;
  for (;;) {
    reason = connection_->session()->get(name_, delivery);
    connection_->afterSessionCall();
    // Any result but an empty queue ends the wait, including a broken connection: the loop does
    // not connect again.
    if (reason != KVRC_AMQP_NO_MESSAGE || waitInterval == KVAMQP_NO_WAIT) {
      break;
    }
    long step = pause;
    if (waitInterval != KVAMQP_WAIT_UNLIMITED) {
      // The last sleep is cut to the time left, and the queue is tried once more after it. Leaving
      // aside the time of the calls, a wait of 10 ms sleeps 1, 2, 4 and 3 ms, then makes a final
      // try before giving up.
      const long long left = waitInterval - (monotonicMilliseconds() - start);
      if (left <= 0) {
        break;
      }
      step = left < step ? static_cast<long>(left) : step;
    }
    sleepMilliseconds(step);
    // The pauses run 1, 2, 4, 8, 16, 32 and then 50 ms.
    pause = pause * 2 > kLongestPollMilliseconds ? kLongestPollMilliseconds : pause * 2;
  }
  if (reason != KVRC_NONE) {
    setCodes(KVCC_FAILED, reason);
    return false;
  }

  Session* session = connection_->session();
  const std::size_t length = delivery.message.body.len;
  const long maximum = connection_->maximumMessageLength();
  reason = KVRC_NONE;
  // The second test holds even without a configured maximum, because the message's lengths are
  // unsigned and a longer body would be truncated by the casts below.
  if ((maximum > 0 && length > static_cast<unsigned long>(maximum)) || length > 0xFFFFFFFFu) {
    reason = KVRC_AMQP_MESSAGE_TOO_LONG;
  } else if (!message.automaticBuffer() && length > message.bufferLength()) {
    reason = KVRC_AMQP_BUFFER_TOO_SMALL;
  } else if (message.automaticBuffer() && length > message.bufferLength() &&
             !message.resizeBuffer(static_cast<unsigned>(length))) {
    reason = KVRC_OUT_OF_STORAGE;
  }
  if (reason == KVRC_NONE && !syncPoint) {
    // Acknowledged before the message is handed over: if that fails, the
    // broker still holds it and the caller's message is untouched.
    reason = session->acknowledge(delivery.deliveryTag, false);
  }
  if (reason != KVRC_NONE) {
    // On a broken connection no reject can be sent; the broker takes the unacknowledged message
    // back by itself, and dataLengthNeeded_ stays 0.
    if (reason != KVRC_AMQP_CONNECTION_BROKEN) {
      // Back to its place on the queue; the caller learns what it needs.
      dataLengthNeeded_ = static_cast<unsigned>(length > 0xFFFFFFFFu ? 0xFFFFFFFFu : length);
      const long rejected = session->reject(delivery.deliveryTag, false);
      // A failed reject replaces the first reason, so a connection that breaks here is reported as
      // such.
      if (rejected != KVRC_NONE) {
        reason = rejected;
      }
    }
    // The release must come first, as afterSessionCall() may drop the session that this pointer
    // refers to.
    session->release(delivery);
    connection_->afterSessionCall();
    setCodes(KVCC_FAILED, reason);
    return false;
  }

  // Room is ensured above, so these cannot fail.
  (void)message.clearMessage();
  if (length != 0) {
    (void)message.write(static_cast<unsigned>(length),
                        static_cast<const char*>(delivery.message.body.bytes));
  }
  (void)message.setDataOffset(0);
  kvoi_amqp_internal::readDescriptor(delivery.message.properties, delivery.redelivered,
                                     *message.KVMD());
  // The field has a fixed width: a shorter name is padded with zeros, while one that fills or
  // exceeds it is cut to the width and has no terminating zero.
  std::memset(record->resolvedQueueName, 0, sizeof record->resolvedQueueName);
  std::memcpy(record->resolvedQueueName, static_cast<const char*>(name_),
              name_.length() < sizeof record->resolvedQueueName ? name_.length()
                                                                : sizeof record->resolvedQueueName);
  if (withToken) {
    writeToken(record->messageToken, delivery.deliveryTag, connection_->generation());
  }
  // Counts the delivery into the connection's unit of work; its tag is what a later commit() or
  // backout() settles.
  if (syncPoint) {
    connection_->noteSyncGet(delivery.deliveryTag);
  }
  // Released last, since the body and properties were read from the delivery's own memory up to
  // here.
  session->release(delivery);
  return true;
}
