#ifndef KVOI_TESTS_AMQP_BROKER_SUPPORT_HPP
#define KVOI_TESTS_AMQP_BROKER_SUPPORT_HPP

// What the broker suites share: the broker a CTest fixture started
// (scripts/kvoi-broker, cmake/broker.cmake), found through the file that
// KVOI_BROKER_ENV names; the script, to stop and start its nodes; and an
// administrator's connection through rabbitmq-c that declares, purges and
// deletes queues, which the library under test leaves to the broker's
// administrator.

#include <amqp.h>

#include <map>
#include <string>
#include <vector>

#include <kvoi/kvochl.hpp>

namespace kvoi_test {

class Broker {
public:
  // The broker of the fixture, or null with why set: the suites skip then.
  static const Broker* fromEnvironment(std::string& why);

  // A value of broker.env; empty when it has none.
  std::string value(const std::string& key) const;
  int nodes() const;
  int port(int node) const;
  std::string directory() const { return value("KVOI_BROKER_DIR"); }
  std::string password() const { return password_; }

  // A channel definition for the connection name, with the broker's user
  // and password.
  KvoChl channel(const std::string& connectionName) const;

  // Runs scripts/kvoi-broker with the broker's folder after the command and
  // then the arguments (script("stop-node", {"1"})); true on exit status 0.
  // With output, its standard output is kept there.
  bool script(const std::string& command, const std::vector<std::string>& arguments = {},
              std::string* output = nullptr) const;

private:
  std::map<std::string, std::string> values_;
  std::string password_;
};

// One connection of rabbitmq-c on channel 1, for what the tests set up on
// the broker. Every call fails the running test on a broker error.
class AdminConnection {
public:
  AdminConnection(const Broker& broker, int node);
  ~AdminConnection();
  AdminConnection(const AdminConnection&) = delete;
  AdminConnection& operator=(const AdminConnection&) = delete;

  bool ok() const { return state_ != nullptr; }
  // Deletes the queue if it is there, then declares it durable; a quorum
  // queue when quorum is set.
  void recreateQueue(const std::string& name, bool quorum = false);
  void deleteQueue(const std::string& name);
  // The ready messages of the queue.
  long depth(const std::string& name);

private:
  bool check(amqp_rpc_reply_t reply, const char* what);
  amqp_connection_state_t state_ = nullptr;
};

// The data of a message as a string.
std::string dataOf(const class KvoMsg& message);

} // namespace kvoi_test

#endif
