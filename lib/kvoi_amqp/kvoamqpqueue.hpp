#ifndef KVOI_AMQP_KVOAMQPQUEUE_HPP
#define KVOI_AMQP_KVOAMQPQUEUE_HPP

/// \file
/// KvoAmqpQueue, a queue on a broker connection, with put and get.

#include <kvoi/kvoerr.hpp>
#include <kvoi/kvogmo.hpp>
#include <kvoi/kvogmo2.hpp>
#include <kvoi/kvomsg.hpp>
#include <kvoi/kvostr.hpp>

#include "kvoamqpconnection.hpp"
#include "kvoamqpexp.hpp"

///@{
/// Wait intervals of KvoAmqpQueue::get: return at once when the queue is
/// empty, or wait until a message arrives. Any other value from 1 up is a
/// number of milliseconds.
constexpr long KVAMQP_NO_WAIT = 0;
constexpr long KVAMQP_WAIT_UNLIMITED = -1;
///@}

/// A queue of the broker, known by its name, and the messages put to it and
/// got from it through one KvoAmqpConnection.
///
/// The queue must exist (declared by the broker's administrator or another
/// client); open() checks that it does. The object keeps the name and the
/// connection's address, nothing of the broker's: it stays usable across
/// reconnections of its connection, which must outlive it.
///
/// On the wire a message is its data as the AMQP body, the whole 364-byte
/// descriptor in the header "kvoi-descriptor", and the descriptor fields that
/// AMQP has as AMQP properties (docs/AMQP.md has the table). A message got
/// from another client, without that header, gets a default descriptor filled
/// from its properties.
///
/// Failures are in this object's codes (reason first, KVCC_FAILED, false); the
/// message and the options are changed only by a get that succeeds.
class KVOI_AMQP_EXPORT KvoAmqpQueue : public KvoErr {
public:
  KvoAmqpQueue();
  ~KvoAmqpQueue() override;
  /// Name, connection and codes are copied: both objects name the same queue.
  KvoAmqpQueue(const KvoAmqpQueue& other);
  KvoAmqpQueue& operator=(const KvoAmqpQueue& other);

  /// Opens the queue of that name (1 to 255 characters) on the connection,
  /// which is connected again first if it broke. Fails with
  /// KVRC_AMQP_BAD_QUEUE_NAME, KVRC_AMQP_QUEUE_NOT_FOUND,
  /// KVRC_AMQP_ACCESS_REFUSED or a connection's code; an open queue stays as
  /// it was on failure.
  KVOI_NODISCARD bool open(KvoAmqpConnection& connection, const char* name);
  /// As open(), after declaring the queue when the broker has none of that
  /// name: a classic queue, durable unless told otherwise. For programs that
  /// own their queues; where an administrator sets queues up, open() is the
  /// call. A queue of that name with other settings (non-durable, a quorum
  /// queue declared with arguments) is opened as it is.
  KVOI_NODISCARD bool create(KvoAmqpConnection& connection, const char* name, const bool durable = true);
  /// Forgets name and connection. Always true.
  bool close();
  bool isOpen() const { return connection_ != nullptr; }
  /// The name given to open(); empty while closed.
  KvoStr name() const { return name_; }

  /// Puts the message: its data from the buffer start to the message length,
  /// with its descriptor, published persistent (delivery mode 2) unless the
  /// descriptor's persistence field (offset 44) is 0. Without sync point the
  /// result is true only once the broker has confirmed the message; with
  /// syncPoint the message is kept by the connection and published by its
  /// commit(). The message is not changed. Fails with KVRC_AMQP_QUEUE_NOT_OPEN,
  /// KVRC_AMQP_MESSAGE_TOO_LONG (data longer than maximumMessageLength),
  /// KVRC_AMQP_QUEUE_NOT_FOUND (the queue has gone), KVRC_AMQP_PUT_REFUSED (the
  /// broker refused it: a full queue, a message too long for the broker),
  /// KVRC_AMQP_CONNECTION_BROKEN (the confirmation never came: the message may
  /// or may not be on the queue) or another connection's code.
  KVOI_NODISCARD bool put(const KvoMsg& message, const bool syncPoint = false);

  ///@{
  /// Gets the next message: waits up to waitInterval (KVAMQP_NO_WAIT,
  /// KVAMQP_WAIT_UNLIMITED or milliseconds) for one, fills the message's
  /// buffer with its data (an automatic buffer grows; the data pointer goes
  /// to 0) and its descriptor, sets the options' resolvedQueueName to this
  /// queue's name and, for KvoGmo3, the messageToken that identifies the
  /// delivery on this connection. With syncPointParticipation() the message
  /// stays unacknowledged until the connection's commit() or backout();
  /// otherwise it is acknowledged before get returns.
  ///
  /// The descriptor's backout count (offset 96) is the number of earlier
  /// deliveries that the broker reports: its "x-delivery-count" header where
  /// the queue keeps one (quorum queues), otherwise 1 for a redelivered
  /// message and 0 for a first delivery.
  ///
  /// Fails, leaving message and options as they were, with
  /// KVRC_AMQP_NO_MESSAGE (nothing within the wait), KVRC_AMQP_BUFFER_TOO_SMALL
  /// (an application buffer shorter than the data) or
  /// KVRC_AMQP_MESSAGE_TOO_LONG (data longer than maximumMessageLength): in
  /// these two the message goes back to its queue, marked redelivered, and
  /// dataLengthNeeded() gives its data length. Also KVRC_AMQP_BAD_WAIT_INTERVAL,
  /// KVRC_AMQP_QUEUE_NOT_OPEN, KVRC_AMQP_QUEUE_NOT_FOUND and the connection's
  /// codes.
  KVOI_NODISCARD bool get(KvoMsg& message, KvoGmo& options, const long waitInterval = KVAMQP_NO_WAIT);
  KVOI_NODISCARD bool get(KvoMsg& message, KvoGmo3& options, const long waitInterval = KVAMQP_NO_WAIT);
  ///@}

  /// The data length of the message that the last get left on the queue
  /// because it did not fit (7009, 7010); 0 after any other get.
  unsigned dataLengthNeeded() const { return dataLengthNeeded_; }

  /// The number of messages ready on the queue (not counting those got and
  /// not yet acknowledged), as the broker reports it.
  KVOI_NODISCARD bool depth(long& messages);

private:
  bool openQueue(KvoAmqpConnection& connection, const char* name, bool declare, bool durable);
  bool getInto(KvoMsg& message, ::KVGMO* record, bool syncPoint, bool withToken,
               long waitInterval);
  bool requireOpen();

  KvoAmqpConnection* connection_ = nullptr;
  KvoStr name_;
  unsigned dataLengthNeeded_ = 0;
};

#endif
