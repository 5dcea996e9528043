/*
 * Keeps one logical broker connection alive across broken sessions and runs a unit of work on top
 * of it. connect copies the settings that openSession later uses to try the addresses in order,
 * and ensureSession reopens a dead session on demand. Puts under sync point wait in a linked list
 * until commit publishes them; gets are settled together through the last delivery tag.
 * afterSessionCall must follow session calls, because it notices a lost connection or channel and
 * marks the unit broken, after which the next commit backs out instead.
 */
#include "kvoamqpconnection.hpp"

#include <cstdio>
#include <cstring>
#include <new>

#include <kvoi/kvomsg.hpp>

#include "internal/address_list.hpp"
#include "internal/secret_text.hpp"
#include "internal/session.hpp"
#include "internal/wire_message.hpp"

namespace kvoi_amqp_internal {

/// A message put under sync point, waiting for commit.
struct PendingPut {
  // Full copies, so the caller may change or destroy its own queue name and message before commit.
  KvoStr queue;
  KvoMsg message;
  PendingPut* next = nullptr;
};

} // namespace kvoi_amqp_internal

using kvoi_amqp_internal::Address;
using kvoi_amqp_internal::PendingPut;
using kvoi_amqp_internal::SecretText;
using kvoi_amqp_internal::Session;

namespace {

// The registered AMQP ports, with and without TLS, for entries that name no port.
int defaultPort(const KvoAmqpOptions& options) { return options.tls() ? 5671 : 5672; }

// A connection name with no entries means the broker on this machine.
const char* addressesOrLocal(const KvoStr& addresses) {
  return addresses.length() != 0 ? static_cast<const char*>(addresses) : "localhost";
}

} // namespace

KvoAmqpConnection::KvoAmqpConnection() = default;

// Uncommitted work is not committed here: deferred puts are discarded and unacknowledged gets go
// back to their queues.
KvoAmqpConnection::~KvoAmqpConnection() { (void)disconnect(); }

bool KvoAmqpConnection::connect(const KvoChl& channel) {
  return connect(channel, KvoAmqpOptions());
}

// The old connection is ended first, so a failure before configured_ is set leaves the object
// unconnected rather than on its former broker.
bool KvoAmqpConnection::connect(const KvoChl& channel, const KvoAmqpOptions& options) {
  (void)disconnect();
  const ::KVCD* record = channel.KVCD();
  if (record == nullptr) {
    setCodes(KVCC_FAILED, KVRC_NULL_POINTER);
    return false;
  }
  options_ = options;
  addresses_ = channel.connectionName();
  userId_ = channel.userId();
  connectionName_ = channel.channelName();
  // String copies report lack of storage through their completion codes, so they are tested before
  // the texts are used.
  if (options_.completionCode() == KVCC_FAILED || addresses_.completionCode() != KVCC_OK ||
      userId_.completionCode() != KVCC_OK || connectionName_.completionCode() != KVCC_OK) {
    setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    return false;
  }
  Address addresses[kvoi_amqp_internal::kMaxAddresses];
  unsigned count = 0;
  // Parsed here to reject a malformed list before anything is stored as configured. The result is
  // not kept; openSession parses the text again.
  if (!kvoi_amqp_internal::parseAddresses(addressesOrLocal(addresses_), defaultPort(options_),
                                          addresses, count)) {
    setCodes(KVCC_FAILED, KVRC_AMQP_BAD_CONNECTION_NAME);
    return false;
  }
  // The password goes from the record straight into the secret page, as the
  // getter would read it: up to the first NUL, trailing blanks removed.
  unsigned length = 0;
  while (length < sizeof record->password && record->password[length] != '\0') {
    ++length;
  }
  while (length > 0 && record->password[length - 1] == ' ') {
    --length;
  }
  // A password in the options takes precedence over the one in the channel record.
  password_ = options.password_ != nullptr
                  ? SecretText::create(options.password_->text(),
                                       static_cast<unsigned>(std::strlen(options.password_->text())))
                  : SecretText::create(record->password, length);
  // The connection keeps its own copy of the password, not the options'.
  options_.clearPassword();
  if (password_ == nullptr) {
    setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    return false;
  }
  maximumMessageLength_ = channel.maximumMessageLength();
  const long heartbeat = channel.heartBeatInterval();
  // The AMQP heartbeat is a 16-bit number of seconds, where 0 turns it off: -1 becomes 0 and 70000
  // becomes 65535.
  heartBeatInterval_ = heartbeat < 0 ? 0 : (heartbeat > 65535 ? 65535 : heartbeat);
  // Set before the attempt, so that if no address can be reached now, a later call may still try
  // again through ensureSession.
  configured_ = true;
  refused_ = false;
  unitBroken_ = false;
  reconnectCount_ = 0;
  return openSession(*this);
}

// Tries the addresses in order until one opens. session_ must be null on entry, since it is
// overwritten without being deleted; disconnect and afterSessionCall see to that.
bool KvoAmqpConnection::openSession(KvoErr& error) {
  // Raised even if no address answers, so a value noted before this call no longer matches
  // afterwards.
  ++generation_;
  Address addresses[kvoi_amqp_internal::kMaxAddresses];
  unsigned count = 0;
  if (!kvoi_amqp_internal::parseAddresses(addressesOrLocal(addresses_), defaultPort(options_),
                                          addresses, count)) {
    error.setCodes(KVCC_FAILED, KVRC_AMQP_BAD_CONNECTION_NAME);
    return false;
  }
  // A TLS failure outranks an unreachable address in the final code: if the first node fails TLS
  // and the second is down, the TLS failure is reported.
  long worst = KVRC_AMQP_CONNECTION_FAILED;
  for (unsigned i = 0; i < count; ++i) {
    kvoi_amqp_internal::SessionSettings settings{
        addresses[i].host, addresses[i].port,  &options_,
        userId_,           password_->text(), static_cast<int>(heartBeatInterval_),
        connectionName_};
    long reason = KVRC_NONE;
    session_ = Session::open(settings, reason);
    if (session_ != nullptr) {
      connectedIndex_ = i;
      return true;
    }
    if (reason == KVRC_AMQP_TLS_FAILED) {
      worst = reason;
      continue;
    }
    if (reason != KVRC_AMQP_CONNECTION_FAILED && reason != KVRC_AMQP_CONNECTION_BROKEN) {
      // A refused login or virtual host is the same answer from every node:
      // asking the others, or asking again, would only repeat it.
      if (reason == KVRC_AMQP_NOT_AUTHORIZED || reason == KVRC_AMQP_BROKER_ERROR) {
        // Blocks automatic reopening until the next connect or disconnect. Other reasons, such as
        // lack of storage, also end the loop but leave later attempts possible.
        refused_ = true;
      }
      error.setCodes(KVCC_FAILED, reason);
      return false;
    }
  }
  error.setCodes(KVCC_FAILED, worst);
  return false;
}

// Pending puts are discarded, not published. unitLost is bypassed, so ending the connection on
// purpose does not leave a broken unit to report.
bool KvoAmqpConnection::disconnect() {
  dropPendingPuts();
  closeSession();
  resetUnit();
  delete password_;
  password_ = nullptr;
  configured_ = false;
  refused_ = false;
  unitBroken_ = false;
  return true;
}

void KvoAmqpConnection::closeSession() {
  // Closing the connection returns every unacknowledged message to its queue.
  delete session_;
  session_ = nullptr;
}

// Reads a flag and sends nothing, so a break shows only after a session call has run into it.
bool KvoAmqpConnection::connected() const { return session_ != nullptr && session_->alive(); }

KvoStr KvoAmqpConnection::connectedAddress() const {
  if (!connected()) {
    return KvoStr();
  }
  Address addresses[kvoi_amqp_internal::kMaxAddresses];
  unsigned count = 0;
  // Parsing the same text gives the same order, which is what makes connectedIndex_ usable here.
  if (!kvoi_amqp_internal::parseAddresses(addressesOrLocal(addresses_), defaultPort(options_),
                                          addresses, count) ||
      connectedIndex_ >= count) {
    return KvoStr();
  }
  // The extra 16 bytes hold the brackets and up to 11 characters of a port number; the terminating
  // NUL is already counted in the host's size. A result looks like "localhost(5672)".
  char text[sizeof addresses[0].host + 16];
  std::snprintf(text, sizeof text, "%s(%d)", addresses[connectedIndex_].host,
                addresses[connectedIndex_].port);
  return KvoStr(text);
}

bool KvoAmqpConnection::ensureSession(KvoErr& error) {
  if (!configured_ || refused_) {
    error.setCodes(KVCC_FAILED, KVRC_AMQP_NOT_CONNECTED);
    return false;
  }
  if (session_ != nullptr && session_->alive()) {
    return true;
  }
  if (session_ != nullptr) {
    // The loss is recorded before the new session opens, because delivery tags of the old channel
    // mean nothing on a new one.
    afterSessionCall();
  }
  if (!openSession(error)) {
    return false;
  }
  // Counts openings made here, not the one in connect; after a connect that reached no broker, the
  // first success counts too.
  ++reconnectCount_;
  return true;
}

// May delete session_, so callers save the result of their session call first and test the pointer
// before using it again. A lost work channel ends the unit but keeps the reopened session.
void KvoAmqpConnection::afterSessionCall() {
  if (session_ == nullptr) {
    return;
  }
  if (!session_->alive()) {
    closeSession();
    unitLost();
  } else if (session_->takeWorkChannelLost()) {
    unitLost();
  }
}

void KvoAmqpConnection::unitLost() {
  // Tested before the counters are cleared below. With two gets outstanding the next commit
  // reports a backout; with no work outstanding nothing was lost and nothing is reported.
  if (uncommittedGets_ != 0 || uncommittedPuts_ != 0) {
    unitBroken_ = true;
  }
  dropPendingPuts();
  resetUnit();
}

void KvoAmqpConnection::resetUnit() {
  uncommittedGets_ = 0;
  uncommittedPuts_ = 0;
  // Zero can stand for no get, because AMQP delivery tags start at 1.
  lastSyncDeliveryTag_ = 0;
}

void KvoAmqpConnection::dropPendingPuts() {
  while (pendingFirst_ != nullptr) {
    // The link is read before the node that holds it is deleted.
    PendingPut* next = pendingFirst_->next;
    delete pendingFirst_;
    pendingFirst_ = next;
  }
  pendingLast_ = nullptr;
  uncommittedPuts_ = 0;
}

// Tags rise within a channel, so the latest one, used with multiple, also covers the earlier
// unacknowledged gets.
void KvoAmqpConnection::noteSyncGet(std::uint64_t deliveryTag) {
  lastSyncDeliveryTag_ = deliveryTag;
  ++uncommittedGets_;
}

bool KvoAmqpConnection::publish(const char* queue, const KvoMsg& message, KvoErr& error) {
  if (!ensureSession(error)) {
    return false;
  }
  // Points into the message's descriptor, so the message must stay unchanged until the session
  // call returns.
  const kvoi_amqp_internal::WireProperties properties(*message.KVMD());
  const long reason = session_->publish(queue, message.bufferPointer(), message.messageLength(),
                                        properties.properties());
  afterSessionCall();
  if (reason != KVRC_NONE) {
    error.setCodes(KVCC_FAILED, reason);
    return false;
  }
  return true;
}

bool KvoAmqpConnection::deferPublish(const char* queue, const KvoMsg& message, KvoErr& error) {
  // Nothing is sent yet, but a put fails at once when no broker can be reached, and a loss already
  // noticed is recorded before this put joins the unit.
  if (!ensureSession(error)) {
    return false;
  }
  PendingPut* pending = new (std::nothrow) PendingPut;
  if (pending == nullptr) {
    error.setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    return false;
  }
  pending->queue = KvoStr(queue);
  pending->message = message;
  // A shorter copy means that storage ran out; an empty queue name ends the same way.
  if (pending->queue.length() == 0 ||
      pending->message.messageLength() != message.messageLength()) {
    delete pending;
    error.setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    return false;
  }
  // Appending at the tail keeps the order of the puts for commit.
  if (pendingLast_ != nullptr) {
    pendingLast_->next = pending;
  } else {
    pendingFirst_ = pending;
  }
  pendingLast_ = pending;
  ++uncommittedPuts_;
  return true;
}

bool KvoAmqpConnection::commit() { return finishUnitOfWork(true); }

bool KvoAmqpConnection::backout() { return finishUnitOfWork(false); }

bool KvoAmqpConnection::finishUnitOfWork(bool commit) {
  if (!configured_ || refused_) {
    setCodes(KVCC_FAILED, KVRC_AMQP_NOT_CONNECTED);
    return false;
  }
  if (session_ != nullptr) {
    // A loss not yet recorded must reach unitBroken_ before the test below. It also ensures that
    // publish will not meet a dead session and free the list while sending from it.
    afterSessionCall();
  }
  if (unitBroken_) {
    // Work done since the break belongs to the same unit: back it out too.
    commit = false;
  }
  if (commit) {
    bool published = true;
    // Puts go first and acknowledgements after them, so if a put fails the got messages can still
    // be returned.
    while (pendingFirst_ != nullptr) {
      PendingPut* pending = pendingFirst_;
      // After a failure pending must not be touched: publish may have lost the session, and
      // unitLost then frees the whole list.
      if (!publish(pending->queue, pending->message, *this)) {
        published = false;
        break;
      }
      // Unlinked as soon as the broker has confirmed it, so a later failure drops only the puts
      // still waiting.
      pendingFirst_ = pending->next;
      if (pendingFirst_ == nullptr) {
        pendingLast_ = nullptr;
      }
      --uncommittedPuts_;
      delete pending;
    }
    if (!published) {
      // A publication failed (its code is set): return the got messages and drop the rest.
      if (session_ != nullptr && lastSyncDeliveryTag_ != 0) {
        (void)session_->reject(lastSyncDeliveryTag_, true);
        afterSessionCall();
      }
      dropPendingPuts();
      resetUnit();
      // The failure is reported by this call, so a flag raised while publishing must not make the
      // next unit report it again.
      unitBroken_ = false;
      return false;
    }
    // One acknowledgement settles the gets of the unit; a unit of puts alone has tag 0 and skips
    // it.
    if (lastSyncDeliveryTag_ != 0 && session_ != nullptr) {
      const long reason = session_->acknowledge(lastSyncDeliveryTag_, true);
      afterSessionCall();
      if (reason != KVRC_NONE) {
        resetUnit();
        unitBroken_ = false;
        setCodes(KVCC_FAILED, reason);
        return false;
      }
    }
    resetUnit();
    return true;
  }
  dropPendingPuts();
  if (lastSyncDeliveryTag_ != 0 && session_ != nullptr) {
    // Should the connection break here, the broker returns them all the same.
    (void)session_->reject(lastSyncDeliveryTag_, true);
    afterSessionCall();
  }
  // Leaves unitBroken_ as it is, since it is tested next.
  resetUnit();
  // A broken unit gives KVRC_AMQP_BACKED_OUT even when the caller asked for a backout; clearing
  // the flag lets the next unit start afresh.
  if (unitBroken_) {
    unitBroken_ = false;
    setCodes(KVCC_FAILED, KVRC_AMQP_BACKED_OUT);
    return false;
  }
  return true;
}
