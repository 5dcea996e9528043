// Each failure of the broker layer is its own reason code and loses nothing:
// a refused login (asked once, not retried), bad connection names and
// unreachable addresses (and failover past them), a buffer too small, data
// over maximumMessageLength, a queue that does not exist or has gone, no
// message after the wait, and a connection that the broker closes.
#include <gtest/gtest.h>

#include <kvoi/kvoi.hpp>
#include <kvoi_amqp/kvoamqp.hpp>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/broker.hpp"
#include "support/broker_script.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// The tests run on what QueueTest brings: the broker (broker_), the queue name (name_) and the
// helpers connect, openQueue and depth. Each test makes its own KvoAmqpConnection, so a broken or
// refused one does not carry over to the next.
class AmqpErrorsTest : public kvoi_test::QueueTest {
protected:
  AmqpErrorsTest() : QueueTest("errors") {}
  // EXPECT and not ASSERT, because an ASSERT macro can only return from a function that returns
  // void. A failed write is recorded and the test goes on with the message as it is.
  static KvoMsg textMessage(const char* text) {
    KvoMsg message;
    KvoStr item(text);
    EXPECT_TRUE(message.writeItem(item));
    return message;
  }
  // The broker's log lines that name a connection of this name.
  long connectionsNamed(const std::string& name) const {
    // cat joins the log files so that grep -c prints one total and not a count for each file, and
    // the wildcard stands outside the quotes so that the shell expands it. The $ ends the match at
    // the name: kvoi-pw-12 does not count lines of kvoi-pw-123. grep exits with 1 when it counts
    // 0, so the status is dropped and the printed number is used.
    std::string output;
    const std::string command = "cat '" + broker_->dir + "'/node1/log/*@*.log 2>/dev/null" +
                                " | grep -c 'client-provided name: " + name + "$'";
    (void)kvoi_test::runCommand(command, output);
    return std::atol(output.c_str());
  }

};

TEST_F(AmqpErrorsTest, WrongPasswordIsRefusedOnceWithItsCode) {
  // Channel names hold 20 characters.
  const std::string name = "kvoi-pw-" + std::to_string(::getpid());
  // The name is 8 characters and the process id, so ids of up to 12 digits fit, and the lines of
  // an earlier run in the same log are not counted.
  KvoChl channel = kvoi_test::channelFor(*broker_);
  // Three addresses, all of the same broker: a refusal is not retried on the others.
  const std::string three = broker_->connection + "," + broker_->connection + "," +
                            broker_->connection;
  ASSERT_TRUE(channel.setConnectionName(three.c_str()));
  // connectionsNamed finds this connection in the broker's log by its channel name, so the name
  // has to be set before connect.
  ASSERT_TRUE(channel.setChannelName(name.c_str()));
  KvoAmqpOptions options;
  ASSERT_TRUE(options.setPassword("not-the-password"));
  KvoAmqpConnection connection;
  EXPECT_FALSE(connection.connect(channel, options));
  EXPECT_EQ(connection.reasonCode(), KVRC_AMQP_NOT_AUTHORIZED);
  EXPECT_EQ(connection.completionCode(), KVCC_FAILED);
  EXPECT_FALSE(connection.connected());

  // Later calls do not log in again on their own.
  KvoAmqpQueue queue;
  // The code is now "not connected" and no longer "not authorized": open and commit answer from
  // the connection's state without sending the password again.
  EXPECT_FALSE(queue.open(connection, name_.c_str()));
  EXPECT_EQ(queue.reasonCode(), KVRC_AMQP_NOT_CONNECTED);
  EXPECT_FALSE(connection.commit());
  EXPECT_EQ(connection.reasonCode(), KVRC_AMQP_NOT_CONNECTED);

  // The broker writes its log asynchronously; give it a moment.
  for (int i = 0; i < 20 && connectionsNamed(name) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // One line means that one address was tried. Had the refusal been treated like an unreachable
  // address, the three entries of the list would leave up to three lines.
  EXPECT_EQ(connectionsNamed(name), 1);
}

TEST_F(AmqpErrorsTest, ConnectionNamesThatAreNoAddressListAreRefusedBeforeAnyCall) {
  // The list has an open bracket, empty and non-numeric ports, the ports just outside 1 to 65535
  // (0 and 65536), a space inside a host, empty entries, a missing host and text after the closing
  // bracket.
  for (const char* bad : {"host(", "host()", "host(0)", "host(65536)", "host(12x)", "a b(5672)",
                          ",", "host(5672),", "(5672)", "host(5672)junk"}) {
    // Puts the name being tried into the failure output, since all rounds of the loop share the
    // same lines.
    SCOPED_TRACE(bad);
    KvoChl channel = kvoi_test::channelFor(*broker_);
    // The channel takes the text as it is; the address list is first checked by connect.
    ASSERT_TRUE(channel.setConnectionName(bad));
    KvoAmqpConnection connection;
    EXPECT_FALSE(connect(connection, channel));
    EXPECT_EQ(connection.reasonCode(), KVRC_AMQP_BAD_CONNECTION_NAME);
  }
}

TEST_F(AmqpErrorsTest, UnreachableAddressesFailAndFailoverGoesPastThem) {
  KvoChl channel = kvoi_test::channelFor(*broker_);
  // Both entries are well formed, so the failure is about reaching them and has another code than
  // a bad name. A space after the comma is allowed.
  ASSERT_TRUE(channel.setConnectionName("127.0.0.1(1), 127.0.0.1(2)"));
  KvoAmqpConnection connection;
  EXPECT_FALSE(connect(connection, channel));
  EXPECT_EQ(connection.reasonCode(), KVRC_AMQP_CONNECTION_FAILED);

  const std::string list = "127.0.0.1(1) , " + broker_->connection;
  // The same connection object is used after its failed connect: a failure does not stop a later
  // connect with another list.
  ASSERT_TRUE(channel.setConnectionName(list.c_str()));
  ASSERT_TRUE(connect(connection, channel)) << kvoReasonName(connection.reasonCode());
  // The address reported is the entry that answered, without the spaces that stood around the
  // comma.
  EXPECT_STREQ(connection.connectedAddress(), broker_->connection.c_str());
}

TEST_F(AmqpErrorsTest, ApplicationBufferTooSmallGivesTheLengthAndLeavesTheMessage) {
  KvoAmqpConnection connection;
  KvoAmqpQueue queue;
  ASSERT_TRUE(openQueue(connection, queue));
  const KvoMsg sent = textMessage("eleven char");
  ASSERT_TRUE(queue.put(sent));

  // One byte less than the eleven characters of the message.
  char small[10];
  KvoMsg got;
  ASSERT_TRUE(got.useEmptyBuffer(small, sizeof small));
  // A copy of the whole descriptor, taken after the buffer is set, so that the comparison below
  // shows a change the failed get made to any field.
  const KVMD before = *got.KVMD();
  KvoGmo3 options;
  options.setSyncPointParticipation(1);
  EXPECT_FALSE(queue.get(got, options));
  EXPECT_EQ(queue.reasonCode(), KVRC_AMQP_BUFFER_TOO_SMALL);
  EXPECT_EQ(queue.dataLengthNeeded(), 11u);
  EXPECT_EQ(std::memcmp(got.KVMD(), &before, sizeof before), 0);
  EXPECT_EQ(got.messageLength(), 0u);
  EXPECT_EQ(options.resolvedQueueName().length(), 0u);
  // The get asked for a sync point but failed, so it does not join the unit of work: there is
  // nothing to commit or back out, and the message is still on the queue.
  EXPECT_EQ(connection.uncommittedGets(), 0u);
  EXPECT_EQ(depth(), 1);

  char enough[11];
  // A buffer of exactly the needed length is enough. No byte is left for a terminating null, so
  // the text below is built with its length.
  ASSERT_TRUE(got.useEmptyBuffer(enough, sizeof enough));
  ASSERT_TRUE(queue.get(got, options));
  EXPECT_EQ(std::string(enough, sizeof enough), "eleven char");
  // The needed length belongs to the last get only: a get that succeeds sets it back to 0.
  EXPECT_EQ(queue.dataLengthNeeded(), 0u);
  // This get was in a sync point, so the message leaves the queue for good only with the commit.
  ASSERT_TRUE(connection.commit());
}

TEST_F(AmqpErrorsTest, DataOverTheMaximumLengthAreRefusedOnPutAndLeftOnGet) {
  KvoChl limited = kvoi_test::channelFor(*broker_);
  ASSERT_TRUE(limited.setMaximumMessageLength(8));
  KvoAmqpConnection small;
  KvoAmqpQueue queue;
  ASSERT_TRUE(openQueue(small, limited, queue));

  // The limit itself is allowed: 8 characters pass with a maximum of 8, and 9 do not.
  EXPECT_TRUE(queue.put(textMessage("8 chars!")));
  EXPECT_FALSE(queue.put(textMessage("9 chars!!")));
  EXPECT_EQ(queue.reasonCode(), KVRC_AMQP_MESSAGE_TOO_LONG);
  // A sync-point put is checked when it is made and not at commit, so the refused message is not
  // counted in the unit.
  EXPECT_FALSE(queue.put(textMessage("9 chars!!"), true));
  EXPECT_EQ(queue.reasonCode(), KVRC_AMQP_MESSAGE_TOO_LONG);
  EXPECT_EQ(small.uncommittedPuts(), 0u);
  EXPECT_EQ(depth(), 1);

  // A second connection without the limit of 8 puts the message that the first one may not put, to
  // test the limit on get.
  KvoAmqpConnection large;
  KvoAmqpQueue other;
  ASSERT_TRUE(openQueue(large, other));
  KvoMsg got;
  KvoGmo options;
  // Takes the 8-character message away first, so that the next get meets the 9-character one.
  ASSERT_TRUE(queue.get(got, options));
  ASSERT_TRUE(other.put(textMessage("9 chars!!")));
  EXPECT_FALSE(queue.get(got, options));
  EXPECT_EQ(queue.reasonCode(), KVRC_AMQP_MESSAGE_TOO_LONG);
  EXPECT_EQ(queue.dataLengthNeeded(), 9u);
  EXPECT_EQ(depth(), 1);
  // The connection without the limit gets the same message, which shows that the refused get left
  // it whole on the queue.
  ASSERT_TRUE(other.get(got, options));
  EXPECT_EQ(got.messageLength(), 9u);
}

TEST_F(AmqpErrorsTest, QueueThatDoesNotExistOrHasGoneIsItsOwnCode) {
  KvoAmqpConnection connection;
  ASSERT_TRUE(connect(connection));
  KvoAmqpQueue missing;
  EXPECT_FALSE(missing.open(connection, "kvoi-test.no-such-queue"));
  EXPECT_EQ(missing.reasonCode(), KVRC_AMQP_QUEUE_NOT_FOUND);
  EXPECT_FALSE(missing.isOpen());

  KvoAmqpQueue queue;
  ASSERT_TRUE(queue.open(connection, name_.c_str()));
  std::string why;
  // The queue is deleted through the broker while the KvoAmqpQueue is still open, so the object
  // learns of it only from the answer to its next call.
  ASSERT_TRUE(kvoi_test::deleteQueue(*broker_, name_, why)) << why;
  EXPECT_FALSE(queue.put(textMessage("nowhere to go")));
  EXPECT_EQ(queue.reasonCode(), KVRC_AMQP_QUEUE_NOT_FOUND);
  KvoMsg got;
  KvoGmo options;
  EXPECT_FALSE(queue.get(got, options));
  EXPECT_EQ(queue.reasonCode(), KVRC_AMQP_QUEUE_NOT_FOUND);
  // A sync-point put to it fails at commit, with the same code.
  EXPECT_TRUE(queue.put(textMessage("later"), true));
  EXPECT_FALSE(connection.commit());
  EXPECT_EQ(connection.reasonCode(), KVRC_AMQP_QUEUE_NOT_FOUND);

  // The connection goes on serving the queues that exist.
  ASSERT_TRUE(kvoi_test::declareQueue(*broker_, name_, why)) << why;
  // The queue object is used again without a new open, once a queue of that name exists.
  ASSERT_TRUE(queue.put(textMessage("arrived")));
  ASSERT_TRUE(queue.get(got, options));
  // One get empties the queue: "later" from the failed commit was dropped with its unit and not
  // put again when the queue came back.
  EXPECT_EQ(depth(), 0);
}

TEST_F(AmqpErrorsTest, NoMessageAfterTheWaitAndAMessageThatArrivesDuringIt) {
  KvoAmqpConnection connection;
  KvoAmqpQueue queue;
  ASSERT_TRUE(openQueue(connection, queue));
  KvoMsg got;
  KvoGmo options;
  EXPECT_FALSE(queue.get(got, options, KVAMQP_NO_WAIT));
  EXPECT_EQ(queue.reasonCode(), KVRC_AMQP_NO_MESSAGE);

  const Clock::time_point start = Clock::now();
  EXPECT_FALSE(queue.get(got, options, 300));
  EXPECT_EQ(queue.reasonCode(), KVRC_AMQP_NO_MESSAGE);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));

  // The putter has a connection of its own, as the main thread is using the other one. The 200 ms
  // let the get below start waiting before the message comes.
  std::thread putter([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    KvoAmqpConnection other;
    KvoAmqpQueue queue;
    EXPECT_TRUE(connect(other) && queue.open(other, name_.c_str()) &&
                queue.put(textMessage("late")));
  });
  // The result is kept and asserted after the join: an ASSERT that returned earlier would destroy
  // a joinable thread, which ends the whole program.
  const bool got_late = queue.get(got, options, KVAMQP_WAIT_UNLIMITED);
  putter.join();
  ASSERT_TRUE(got_late) << kvoReasonName(queue.reasonCode());
  EXPECT_EQ(got.messageLength(), 4u);

  // A negative number that is not one of the named waits is refused and not taken as "no wait" or
  // "unlimited".
  EXPECT_FALSE(queue.get(got, options, -2));
  EXPECT_EQ(queue.reasonCode(), KVRC_AMQP_BAD_WAIT_INTERVAL);
}

TEST_F(AmqpErrorsTest, CallsOnQueuesNotOpenAndBadNamesFailAtOnce) {
  KvoAmqpQueue queue;
  KvoMsg message;
  KvoGmo options;
  EXPECT_FALSE(queue.put(message));
  EXPECT_EQ(queue.reasonCode(), KVRC_AMQP_QUEUE_NOT_OPEN);
  EXPECT_FALSE(queue.get(message, options));
  EXPECT_EQ(queue.reasonCode(), KVRC_AMQP_QUEUE_NOT_OPEN);

  KvoAmqpConnection connection;
  EXPECT_FALSE(queue.open(connection, name_.c_str()));
  EXPECT_EQ(queue.reasonCode(), KVRC_AMQP_NOT_CONNECTED);
  ASSERT_TRUE(connect(connection));
  // The lengths just outside what AMQP can carry: a queue name is a short string of at most 255
  // bytes.
  for (const std::string& bad : {std::string(), std::string(256, 'q')}) {
    EXPECT_FALSE(queue.open(connection, bad.c_str()));
    EXPECT_EQ(queue.reasonCode(), KVRC_AMQP_BAD_QUEUE_NAME);
  }
  // Null stands apart from the loop because a std::string cannot be made from it.
  EXPECT_FALSE(queue.open(connection, nullptr));
  EXPECT_EQ(queue.reasonCode(), KVRC_AMQP_BAD_QUEUE_NAME);
}

// The broker closes this connection (as it would when a node stops): the call
// that finds it says so, the uncommitted get is back on the queue, commit
// says the unit was backed out, and the next call connects again.
TEST_F(AmqpErrorsTest, BrokenConnectionBacksOutTheUnitAndTheNextCallReconnects) {
  const std::string name = "kvoi-broken-" + std::to_string(::getpid());
  KvoChl channel = kvoi_test::channelFor(*broker_);
  ASSERT_TRUE(channel.setChannelName(name.c_str()));
  KvoAmqpConnection connection;
  KvoAmqpQueue queue;
  ASSERT_TRUE(openQueue(connection, channel, queue));
  ASSERT_TRUE(queue.put(textMessage("in flight")));
  KvoGmo options;
  options.setSyncPointParticipation(1);
  KvoMsg got;
  ASSERT_TRUE(queue.get(got, options));
  // The unit now holds one get and one put. The put waits on the client's side until commit, so
  // the broker has not seen "deferred" yet.
  ASSERT_TRUE(queue.put(textMessage("deferred"), true));

  std::string listing;
  ASSERT_TRUE(kvoi_test::brokerScript(*broker_, "ctl",
                                      {"1", "list_connections", "pid", "client_properties"},
                                      &listing));
  std::string pid;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    // The quotes are part of the search, so the name must match as a whole and not as the start of
    // a longer one.
    if (line.find("\"" + name + "\"") != std::string::npos) {
      // The columns are separated by tabs in the order asked for, so the pid is the text before
      // the first tab.
      pid = line.substr(0, line.find('\t'));
    }
  }
  ASSERT_FALSE(pid.empty()) << listing;
  ASSERT_TRUE(kvoi_test::brokerScript(*broker_, "ctl", {"1", "close_connection", pid, "test"}));

  // The close reaches the client at its next read.
  bool broke = false;
  // Until the close arrives, a get finds nothing, as the only message is held by the unit. The
  // loop tries for about 2.5 seconds and must stop at the first broken answer, because one more
  // get would connect again.
  for (int i = 0; i < 50 && !broke; ++i) {
    broke = !queue.get(got, options, KVAMQP_NO_WAIT) &&
            queue.reasonCode() == KVRC_AMQP_CONNECTION_BROKEN;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(broke) << kvoReasonName(queue.reasonCode());
  EXPECT_FALSE(connection.connected());
  // One message and not two: "in flight" is back, and "deferred" never reached the queue.
  EXPECT_EQ(depth(), 1);

  // The commit must fail even though the break was already reported by get, or the application
  // would take its lost unit for done.
  EXPECT_FALSE(connection.commit());
  EXPECT_EQ(connection.reasonCode(), KVRC_AMQP_BACKED_OUT);
  // Without a sync point the message is gone from the queue once it is got, and no commit is
  // needed before the depth is checked.
  options.setSyncPointParticipation(0);
  ASSERT_TRUE(queue.get(got, options)) << kvoReasonName(queue.reasonCode());
  // The count in field96 is 1 because the broker gave this message once before.
  EXPECT_EQ(got.KVMD()->field96, 1);
  EXPECT_EQ(connection.reconnectCount(), 1u);
  EXPECT_EQ(depth(), 0);
}

} // namespace
