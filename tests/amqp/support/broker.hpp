#ifndef KVOI_TESTS_AMQP_SUPPORT_BROKER_HPP
#define KVOI_TESTS_AMQP_SUPPORT_BROKER_HPP

// What the broker tests share: the broker that the CTest fixture started
// (its broker.env, named by KVOI_BROKER_ENV), a channel definition for it,
// and queue administration through rabbitmq-c on a connection of its own.

#include <gtest/gtest.h>

#include <kvoi/kvochl.hpp>
#include <kvoi_amqp/kvoamqpconnection.hpp>
#include <kvoi_amqp/kvoamqpoptions.hpp>
#include <kvoi_amqp/kvoamqpqueue.hpp>

#include <map>
#include <string>

namespace kvoi_test {

struct Broker {
  std::map<std::string, std::string> values; // the assignments of broker.env
  std::string connection;                    // KVOI_BROKER_CONNECTION
  std::string user;
  std::string password;                      // read from the password file
  std::string dir;
  std::string value(const std::string& name) const;
};

// The fixture's broker; false with why set when there is none.
bool loadBroker(Broker& broker, std::string& why);
// The broker every suite of this process uses; the test is skipped without one.
const Broker* sharedBroker();
#define KVOI_REQUIRE_BROKER(broker)                                                           \
  const kvoi_test::Broker* broker = kvoi_test::sharedBroker();                               \
  if (broker == nullptr) {                                                                   \
    GTEST_SKIP() << "no broker: run through ctest, whose fixture starts one";                \
  }

// A channel definition and options that reach the broker as the fixture's
// user (its password is longer than the record's field, so it goes in the
// options).
KvoChl channelFor(const Broker& broker);
KvoAmqpOptions optionsFor(const Broker& broker);

// A queue name that no other test of any process uses.
std::string uniqueQueueName(const std::string& stem);

// Queue administration; each false with a message in why on failure.
// type: "classic" or "quorum" (quorum queues are always durable).
bool declareQueue(const Broker& broker, const std::string& name, std::string& why,
                  const std::string& type = "classic",
                  const std::map<std::string, long>& arguments = {});
bool deleteQueue(const Broker& broker, const std::string& name, std::string& why);
// The number of ready messages, or -1 when the queue cannot be read.
long queueDepth(const Broker& broker, const std::string& name);

// A test with the fixture's broker (skipped without one) and a fresh queue
// of its own, declared by SetUp and deleted by TearDown.
class QueueTest : public ::testing::Test {
protected:
  QueueTest(const char* stem, std::map<std::string, long> arguments = {})
      : stem_(stem), arguments_(std::move(arguments)) {}
  void SetUp() override;
  void TearDown() override;
  // Connects to the broker as its user, with the channel definition given
  // or the plain one of channelFor.
  bool connect(KvoAmqpConnection& connection, const KvoChl& channel) const;
  bool connect(KvoAmqpConnection& connection) const;
  // Connects as connect does, then opens the test's queue on the connection.
  bool openQueue(KvoAmqpConnection& connection, const KvoChl& channel, KvoAmqpQueue& queue) const;
  bool openQueue(KvoAmqpConnection& connection, KvoAmqpQueue& queue) const;
  long depth() const { return queueDepth(*broker_, name_); }

  const Broker* broker_ = nullptr;
  std::string name_;

private:
  const char* stem_;
  std::map<std::string, long> arguments_;
};

// Runs a shell command, returns its exit status; its standard output in output.
int runCommand(const std::string& command, std::string& output);

} // namespace kvoi_test

#endif
