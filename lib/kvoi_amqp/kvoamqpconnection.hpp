#ifndef KVOI_AMQP_KVOAMQPCONNECTION_HPP
#define KVOI_AMQP_KVOAMQPCONNECTION_HPP

/// \file
/// KvoAmqpConnection, a connection to an AMQP 0-9-1 broker (RabbitMQ).

#include <cstdint>

#include <kvoi/kvochl.hpp>
#include <kvoi/kvoerr.hpp>
#include <kvoi/kvostr.hpp>

#include "kvoamqpexp.hpp"
#include "kvoamqpoptions.hpp"

class KvoAmqpQueue;
class KvoMsg;
/// \cond
namespace kvoi_amqp_internal {
class Session;
class SecretText;
struct PendingPut;
} // namespace kvoi_amqp_internal
/// \endcond

/// A connection to a broker, opened from a channel definition, and the unit
/// of work (sync point) of the queues opened on it.
///
/// connect() takes from the KvoChl: connectionName, a list of "host(port)"
/// entries separated by commas (a host alone means port 5672, or 5671 with
/// TLS), tried in order until one accepts; userId and password, the
/// credentials (the options' password, when they have one, replaces the
/// record's 12 characters); heartBeatInterval, the AMQP heartbeat in seconds (0 turns it
/// off); maximumMessageLength, the longest message data that put and get
/// accept; channelName, the name the broker shows for the connection. The
/// options give the virtual host and TLS.
///
/// The password is copied, for reconnecting, into memory that is locked out
/// of swap and left out of core dumps, and wiped by disconnect() and the
/// destructor; it is never written anywhere else by this layer. The channel
/// definition is not kept: the caller may clear its password once connect()
/// has returned.
///
/// A connection that breaks (the broker stops, the network fails) is reported
/// by the call that finds it with KVRC_AMQP_CONNECTION_BROKEN; the next call
/// connects again along the address list, from its first entry. The unit of
/// work in progress when it broke is gone: messages got under sync point go
/// back to their queues (the broker returns unacknowledged messages), messages
/// put under sync point were never sent, and the next commit() or backout()
/// reports KVRC_AMQP_BACKED_OUT so that the application knows to redo the work.
/// A refused login (KVRC_AMQP_NOT_AUTHORIZED) is not retried, neither on the
/// other addresses nor by later calls: they fail with KVRC_AMQP_NOT_CONNECTED
/// until connect() is called again.
///
/// Sync point: a message got with syncPointParticipation() is acknowledged
/// only by commit(); backout() returns every such message to its queue, where
/// the broker marks it redelivered. A message put with syncPoint true is kept
/// here and published only by commit(). commit() publishes first, waiting for
/// each confirmation, then acknowledges; if a publication fails, the
/// acknowledgements are not sent and the got messages are returned to their
/// queues, and messages already confirmed stay put: a failed commit may have
/// put part of the unit of work, never lost any of it.
///
/// One thread at a time. Not copyable: the object is the connection. Queues
/// opened on it hold its address and must not be used after it is destroyed.
/// The destructor disconnects, which backs out an unfinished unit of work.
class KVOI_AMQP_EXPORT KvoAmqpConnection : public KvoErr {
public:
  KvoAmqpConnection();
  ~KvoAmqpConnection() override;
  KvoAmqpConnection(const KvoAmqpConnection&) = delete;
  KvoAmqpConnection& operator=(const KvoAmqpConnection&) = delete;

  ///@{
  /// Opens the connection; an open one is disconnected first. Fails with
  /// KVRC_AMQP_BAD_CONNECTION_NAME, KVRC_AMQP_CONNECTION_FAILED (no address
  /// answered; every one was tried), KVRC_AMQP_TLS_FAILED,
  /// KVRC_AMQP_NOT_AUTHORIZED, KVRC_AMQP_BROKER_ERROR (the virtual host is
  /// refused, for one), or 2071.
  KVOI_NODISCARD bool connect(const KvoChl& channel);
  KVOI_NODISCARD bool connect(const KvoChl& channel, const KvoAmqpOptions& options);
  ///@}
  /// Backs out the unit of work, closes the connection and wipes the password.
  /// Always true; codes are left as they were.
  bool disconnect();

  /// True while a session with the broker is open (not broken, not closed).
  bool connected() const;
  /// The "host(port)" entry that the open session runs to; empty while none.
  KvoStr connectedAddress() const;
  /// How many times a broken connection has been connected again since
  /// connect().
  unsigned long reconnectCount() const { return reconnectCount_; }
  /// The maximumMessageLength that connect() took (0 before).
  long maximumMessageLength() const { return maximumMessageLength_; }

  /// Publishes the messages put under sync point and acknowledges those got
  /// under sync point. With nothing to do it is true without a call to the
  /// broker. Fails with KVRC_AMQP_BACKED_OUT when the connection broke since
  /// the unit of work began, or with the code of a failed publication.
  KVOI_NODISCARD bool commit();
  /// Drops the messages put under sync point and returns those got under
  /// sync point to their queues. Fails with KVRC_AMQP_BACKED_OUT when the
  /// connection broke since the unit of work began (the broker has already
  /// returned them).
  KVOI_NODISCARD bool backout();
  /// Messages got and put under sync point since the last commit or backout.
  unsigned long uncommittedGets() const { return uncommittedGets_; }
  unsigned long uncommittedPuts() const { return uncommittedPuts_; }

private:
  friend class KvoAmqpQueue;

  // What KvoAmqpQueue uses: the session, connected again first if it broke
  // (failures in error's codes), and the unit of work's bookkeeping.
  bool ensureSession(KvoErr& error);
  kvoi_amqp_internal::Session* session() { return session_; }
  // After every session call: a broken session is dropped, a lost work
  // channel ends the unit of work.
  void afterSessionCall();
  bool publish(const char* queue, const KvoMsg& message, KvoErr& error);
  bool deferPublish(const char* queue, const KvoMsg& message, KvoErr& error);
  void noteSyncGet(std::uint64_t deliveryTag);
  std::uint32_t generation() const { return generation_; }

  bool openSession(KvoErr& error);
  void closeSession();
  // The unit of work is gone with the session or the work channel.
  void unitLost();
  void dropPendingPuts();
  void resetUnit();
  bool finishUnitOfWork(bool commit);

  kvoi_amqp_internal::Session* session_ = nullptr;
  kvoi_amqp_internal::SecretText* password_ = nullptr;
  kvoi_amqp_internal::PendingPut* pendingFirst_ = nullptr;
  kvoi_amqp_internal::PendingPut* pendingLast_ = nullptr;
  KvoAmqpOptions options_;
  KvoStr addresses_;
  KvoStr userId_;
  KvoStr connectionName_;
  long maximumMessageLength_ = 0;
  long heartBeatInterval_ = 0;
  unsigned long reconnectCount_ = 0;
  unsigned long uncommittedGets_ = 0;
  unsigned long uncommittedPuts_ = 0;
  std::uint64_t lastSyncDeliveryTag_ = 0;
  std::uint32_t generation_ = 0;
  unsigned connectedIndex_ = 0;
  bool configured_ = false;
  bool refused_ = false;
  bool unitBroken_ = false;
};

#endif
