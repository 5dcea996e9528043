// A getter killed (SIGKILL) while it holds a message under sync point, before
// its commit: the message is not lost, and the next getter gets it with a
// backout count one higher. Each getter but the last is a child process that
// reports the backout count it saw and is killed.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <kvoi_amqp/kvoamqp.hpp>

#include "support/broker.hpp"

namespace {

using kvoi_test::Broker;

struct KillCase {
  const char* name;
  bool quorum;
  // The backout count that each getter sees, the killed ones first; the last
  // getter commits.
  std::vector<std::int32_t> backoutCounts;
};

void PrintTo(const KillCase& scenario, std::ostream* out) { *out << scenario.name; }

// A classic queue tells only whether a message was delivered before; a
// quorum queue counts the deliveries.
const KillCase kCases[] = {
    {"ClassicQueue", false, {0, 1}},
    {"QuorumQueue", true, {0, 1, 2}},
};

// Gets the message under sync point; false with the reason in reason.
bool getUnderSyncPoint(const Broker& broker, KvoAmqpConnection& connection, const char* queueName,
                       KvoMsg& got, long& reason) {
  KvoAmqpQueue queue;
  KvoGmo gmo;
  gmo.setSyncPointParticipation(1);
  if (!connection.connect(kvoi_test::channelFor(broker), kvoi_test::optionsFor(broker))) {
    reason = connection.reasonCode();
    return false;
  }
  if (!queue.open(connection, queueName) || !queue.get(got, gmo, 10000)) {
    reason = queue.reasonCode();
    return false;
  }
  return true;
}

// A child that gets the message under sync point, writes its backout count
// (or the negated reason of a failure) and waits to be killed.
pid_t startGetter(const Broker& broker, const char* queueName, int& reportEnd) {
  int ends[2];
  if (pipe(ends) != 0) {
    return -1;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    KvoAmqpConnection connection;
    KvoMsg got;
    long reason = 0;
    const std::int32_t report = getUnderSyncPoint(broker, connection, queueName, got, reason)
                                    ? got.KVMD()->field96
                                    : static_cast<std::int32_t>(-reason);
    if (write(ends[1], &report, sizeof report) != sizeof report) {
      _exit(1);
    }
    for (;;) {
      pause();
    }
  }
  close(ends[1]);
  reportEnd = ends[0];
  return pid;
}

class SyncPointKillTest : public testing::TestWithParam<KillCase> {};

TEST_P(SyncPointKillTest, MessageOfAKilledGetterGoesToTheNext) {
  const KillCase& scenario = GetParam();
  KVOI_REQUIRE_BROKER(broker);
  const std::string queueName = kvoi_test::uniqueQueueName(std::string("kill.") + scenario.name);
  const std::string data = "held by a getter that dies";
  std::string why;
  ASSERT_TRUE(kvoi_test::declareQueue(*broker, queueName, why, scenario.quorum ? "quorum" : "classic"))
      << why;
  {
    KvoAmqpConnection connection;
    ASSERT_TRUE(connection.connect(kvoi_test::channelFor(*broker), kvoi_test::optionsFor(*broker)));
    KvoAmqpQueue queue;
    ASSERT_TRUE(queue.open(connection, queueName.c_str())) << queue.reasonCode();
    KvoMsg message;
    ASSERT_TRUE(message.write(static_cast<unsigned>(data.size()), data.c_str()));
    ASSERT_TRUE(queue.put(message)) << queue.reasonCode();
  }

  for (std::size_t i = 0; i + 1 < scenario.backoutCounts.size(); ++i) {
    int reportEnd = -1;
    const pid_t getter = startGetter(*broker, queueName.c_str(), reportEnd);
    ASSERT_GT(getter, 0);
    std::int32_t report = 0;
    pollfd ready = {reportEnd, POLLIN, 0};
    const bool reported = poll(&ready, 1, 30000) == 1 &&
                          read(reportEnd, &report, sizeof report) == sizeof report;
    close(reportEnd);
    kill(getter, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(getter, &status, 0), getter);
    ASSERT_TRUE(reported) << "getter " << i << " reported nothing";
    ASSERT_GE(report, 0) << "getter " << i << " failed with reason " << -report;
    EXPECT_EQ(report, scenario.backoutCounts[i]) << "getter " << i;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  }

  KvoAmqpConnection connection;
  KvoMsg got;
  long reason = 0;
  ASSERT_TRUE(getUnderSyncPoint(*broker, connection, queueName.c_str(), got, reason)) << reason;
  EXPECT_EQ(got.KVMD()->field96, scenario.backoutCounts.back());
  EXPECT_EQ(std::string(got.bufferPointer(), got.messageLength()), data);
  ASSERT_TRUE(connection.commit()) << connection.reasonCode();
  EXPECT_EQ(kvoi_test::queueDepth(*broker, queueName), 0);
  EXPECT_TRUE(kvoi_test::deleteQueue(*broker, queueName, why)) << why;
}

INSTANTIATE_TEST_SUITE_P(Queues, SyncPointKillTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<KillCase>& info) { return info.param.name; });

} // namespace
