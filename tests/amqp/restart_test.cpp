// A persistent message on a durable queue outlives a restart of the broker,
// and comes back byte for byte to the connection that put it, which connects
// again by itself; a non-persistent one does not outlive it, which shows that
// the descriptor's persistence reached the broker.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <kvoi_amqp/kvoamqp.hpp>

#include "support/broker.hpp"
#include "support/broker_script.hpp"

namespace {

std::string dataOf(const KvoMsg& message) {
  return std::string(message.bufferPointer(), message.messageLength());
}

KvoMsg message(const std::string& data, const std::int32_t persistence, const unsigned char id) {
  KvoMsg message;
  EXPECT_TRUE(message.write(static_cast<unsigned>(data.size()), data.c_str()));
  EXPECT_TRUE(message.setFormat("KVSTR"));
  EXPECT_TRUE(message.setReplyToQueueName("restart.replies"));
  message.KVMD()->field44 = persistence;
  std::memset(message.KVMD()->messageId, id, sizeof message.KVMD()->messageId);
  return message;
}

// A get on a connection whose broker went away: the first call may be the one
// that finds the connection broken; the next connects again.
bool getAfterBreak(KvoAmqpQueue& queue, KvoMsg& got, KvoGmo& gmo) {
  if (queue.get(got, gmo, 5000)) {
    return true;
  }
  EXPECT_EQ(queue.reasonCode(), KVRC_AMQP_CONNECTION_BROKEN);
  return queue.get(got, gmo, 5000);
}

TEST(RestartTest, PersistentMessageOutlivesARestart) {
  KVOI_REQUIRE_BROKER(broker);
  const std::string queueName = kvoi_test::uniqueQueueName("restart");
  std::string why;
  ASSERT_TRUE(kvoi_test::declareQueue(*broker, queueName, why)) << why;
  KvoAmqpConnection connection;
  ASSERT_TRUE(connection.connect(kvoi_test::channelFor(*broker), kvoi_test::optionsFor(*broker)))
      << connection.reasonCode();
  KvoAmqpQueue queue;
  ASSERT_TRUE(queue.open(connection, queueName.c_str())) << queue.reasonCode();
  const KvoMsg transient = message("gone with the broker", 0, 0x11);
  const KvoMsg persistent = message("kept through the restart", 1, 0x22);
  ASSERT_TRUE(queue.put(transient)) << queue.reasonCode();
  ASSERT_TRUE(queue.put(persistent)) << queue.reasonCode();

  ASSERT_TRUE(kvoi_test::brokerScript(*broker, "restart"));

  KvoMsg got;
  KvoGmo gmo;
  ASSERT_TRUE(getAfterBreak(queue, got, gmo)) << queue.reasonCode();
  EXPECT_GE(connection.reconnectCount(), 1u);
  EXPECT_EQ(dataOf(got), dataOf(persistent));
  EXPECT_EQ(std::memcmp(got.KVMD(), persistent.KVMD(), sizeof(KVMD)), 0);
  KvoMsg more;
  EXPECT_FALSE(queue.get(more, gmo, KVAMQP_NO_WAIT));
  EXPECT_EQ(queue.reasonCode(), KVRC_AMQP_NO_MESSAGE);
  EXPECT_TRUE(kvoi_test::deleteQueue(*broker, queueName, why)) << why;
}

} // namespace
