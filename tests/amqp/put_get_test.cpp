// Messages through a real broker and back: every item class and a chain of
// all five headers arrive with their descriptor and data byte for byte; the
// get-message options get the queue's name and a token per delivery; sync
// point holds gets until commit and puts until commit, and backout returns
// what it holds.
#include <gtest/gtest.h>

#include <kvoi/kvoi.hpp>
#include <kvoi_amqp/kvoamqp.hpp>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/broker.hpp"

namespace {

// A connection with a fresh queue of its own open on it.
class AmqpQueueTest : public kvoi_test::QueueTest {
protected:
  AmqpQueueTest() : QueueTest("putget") {}
  void SetUp() override {
    QueueTest::SetUp();
    // A skip or a fatal failure in the base SetUp returns only from that function, so it is
    // checked here; going on would use a broker pointer that may be null, or a queue that was not
    // declared.
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    ASSERT_TRUE(connect(connection_)) << kvoReasonName(connection_.reasonCode());
    ASSERT_TRUE(queue_.open(connection_, name_.c_str())) << kvoReasonName(queue_.reasonCode());
  }

  KvoAmqpConnection connection_;
  KvoAmqpQueue queue_;
};

// The length is passed explicitly, so zero bytes inside the data count in comparisons. A message
// without a buffer gives an empty string, because std::string must not be built from a null
// pointer.
std::string dataOf(const KvoMsg& message) {
  return std::string(message.bufferPointer() != nullptr ? message.bufferPointer() : "",
                     message.messageLength());
}

// Descriptor fields that the mapping touches, so that the comparison of the
// whole record covers them too.
void fillDescriptor(KvoMsg& message) {
  // The bytes not listed are zero. The values mix zero bytes, bytes above 0x7F and letters, so an
  // id handled as text or cut at the first zero would fail the comparison.
  const unsigned char id[24] = {0x01, 0x00, 0xFF, 0x7F, 'i', 'd'};
  const unsigned char correlation[24] = {0x80, 0x00, 0x00, 0x42};
  message.setMessageId(id);
  message.setCorrelationId(correlation);
  ASSERT_TRUE(message.setReplyToQueueName("REPLY.QUEUE"));
  ASSERT_TRUE(message.setReplyToQueueManagerName("QM.ELSEWHERE"));
  ASSERT_TRUE(message.setPutApplicationName("put_get_test"));
  ASSERT_TRUE(message.setPutDate("20261225"));
  ASSERT_TRUE(message.setPutTime("21304512"));
  ASSERT_TRUE(message.setUserId("tester"));
  ASSERT_TRUE(message.setApplicationIdData("identity"));
  // Ten minutes is 600 seconds, so the unit is a tenth of a second. The test expects 6000 back
  // unchanged, with nothing taken off for the time in the queue.
  message.KVMD()->field16 = 6000; // expiry: ten minutes
  message.KVMD()->field40 = 4;    // priority
  message.KVMD()->field44 = 1;    // persistent
}

struct ItemCase {
  const char* name;
  std::function<bool(KvoMsg&)> build;
};

// The chain must stay the last case: ChainOfFiveHeadersReadsBackAfterTheTrip takes it with back().
// The && chains stop at the first call that fails, and build then returns false.
std::vector<ItemCase> itemCases() {
  return {
      {"bytes",
       [](KvoMsg& m) {
         const char bytes[] = {'\0', '\x01', '\xFF', '\0', 'x'};
         KvoBin item(bytes, sizeof bytes);
         return m.writeItem(item);
       }},
      {"empty bytes",
       [](KvoMsg& m) {
         KvoBin item;
         return m.writeItem(item);
       }},
      {"string",
       [](KvoMsg& m) {
         KvoStr item("payment 42 refused: account closed");
         return m.writeItem(item);
       }},
      {"trigger",
       [](KvoMsg& m) {
         KvoTrg item;
         return item.setQueueName("INITQ") && item.setProcessName("PROC") &&
                item.setTriggerData("data") && m.writeItem(item);
       }},
      {"dead-letter header",
       [](KvoMsg& m) {
         KvoStr text("inner");
         KvoDlh item;
         return m.writeItem(text) && item.setDestinationQueueName("LOST.Q") &&
                m.writeItem(item);
       }},
      {"transaction-server bridge header",
       [](KvoMsg& m) {
         KvoStr text("inner");
         KvoTih item;
         return m.writeItem(text) && item.setTransactionIdentifier("TX01") && m.writeItem(item);
       }},
      {"transaction-database bridge header",
       [](KvoMsg& m) {
         KvoStr text("inner");
         KvoHih item;
         return m.writeItem(text) && item.setLogicalTerminalOverride("LTERM") &&
                m.writeItem(item);
       }},
      {"work information header",
       [](KvoMsg& m) {
         KvoStr text("inner");
         KvoWih item;
         return m.writeItem(text) && item.setServiceName("SERVICE") && m.writeItem(item);
       }},
      {"reference message header",
       [](KvoMsg& m) {
         KvoStr text("inner");
         KvoRfh item;
         item.setSourceName("/outbox/a");
         item.setDestinationName("/inbox/a");
         return m.writeItem(text) && item.setReferenceType("FILE") && m.writeItem(item);
       }},
      {"chain of all five headers",
       [](KvoMsg& m) {
         // The text is written first and each header then goes in front of what is there, so the
         // last one written, the dead-letter header, is the first one read.
         KvoStr text("the application's data at the end of the chain");
         KvoRfh reference;
         KvoWih work;
         KvoHih database;
         KvoTih server;
         KvoDlh deadLetter;
         return m.writeItem(text) && reference.setReferenceType("FILE") &&
                m.writeItem(reference) && m.writeItem(work) && m.writeItem(database) &&
                m.writeItem(server) && deadLetter.setDestinationQueueName("CHAIN.Q") &&
                m.writeItem(deadLetter);
       }},
  };
}

TEST_F(AmqpQueueTest, EveryItemClassArrivesByteForByte) {
  // All cases share one queue. Each message is got before the next is put, so a get returns the
  // message of its own round, and the depth is 0 at the end.
  for (const ItemCase& item : itemCases()) {
    SCOPED_TRACE(item.name);
    KvoMsg sent;
    fillDescriptor(sent);
    ASSERT_TRUE(item.build(sent));
    ASSERT_TRUE(queue_.put(sent)) << kvoReasonName(queue_.reasonCode());

    KvoMsg got;
    KvoGmo options;
    ASSERT_TRUE(queue_.get(got, options)) << kvoReasonName(queue_.reasonCode());
    EXPECT_EQ(std::memcmp(got.KVMD(), sent.KVMD(), sizeof(KVMD)), 0);
    EXPECT_EQ(dataOf(got), dataOf(sent));
    EXPECT_EQ(got.dataOffset(), 0u);
  }
  EXPECT_EQ(depth(), 0);
}

TEST_F(AmqpQueueTest, ChainOfFiveHeadersReadsBackAfterTheTrip) {
  KvoMsg sent;
  ASSERT_TRUE(itemCases().back().build(sent));
  ASSERT_TRUE(queue_.put(sent));
  KvoMsg got;
  KvoGmo options;
  ASSERT_TRUE(queue_.get(got, options));
  KvoChain chain(0);
  std::vector<std::string> formats;
  // next returns false both at the end of the chain and on an error, so failed is checked after
  // the loop.
  while (chain.next(got)) {
    formats.emplace_back(chain.format());
  }
  EXPECT_FALSE(chain.failed()) << kvoReasonName(chain.reasonCode());
  // Five headers and the text give six formats, each padded with blanks to eight characters, in
  // the reverse of the order in which they were written.
  EXPECT_EQ(formats, (std::vector<std::string>{"KVDEAD  ", "KVTXRN  ", "KVHLX   ", "KVHWIH  ",
                                               "KVHREF  ", "KVSTR   "}));
}

TEST_F(AmqpQueueTest, LargeDataGrowTheBufferAndFitAnApplicationBufferExactly) {
  std::string bytes(256 * 1024 + 7, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Since 131 is odd, the pattern runs through all 256 byte values before it repeats: 7, 138, 13
    // and so on.
    bytes[i] = static_cast<char>(i * 131 + 7);
  }
  KvoMsg sent;
  KvoBin item(bytes.data(), static_cast<unsigned>(bytes.size()));
  ASSERT_TRUE(sent.writeItem(item));
  ASSERT_TRUE(queue_.put(sent));
  ASSERT_TRUE(queue_.put(sent));

  KvoMsg automatic;
  KvoGmo options;
  ASSERT_TRUE(queue_.get(automatic, options));
  EXPECT_EQ(dataOf(automatic), bytes);

  // The buffer has exactly the 262151 bytes of the data and no room to spare, and automaticBuffer
  // must still be false after the get, so the message kept the supplied buffer.
  std::vector<char> buffer(bytes.size());
  KvoMsg supplied;
  ASSERT_TRUE(supplied.useEmptyBuffer(buffer.data(), static_cast<unsigned>(buffer.size())));
  ASSERT_TRUE(queue_.get(supplied, options));
  EXPECT_FALSE(supplied.automaticBuffer());
  EXPECT_EQ(dataOf(supplied), bytes);
}

TEST_F(AmqpQueueTest, OptionsGetTheQueueNameAndATokenPerDelivery) {
  KvoMsg sent;
  KvoStr text("token");
  ASSERT_TRUE(sent.writeItem(text));
  ASSERT_TRUE(queue_.put(sent));
  ASSERT_TRUE(queue_.put(sent));

  // Each get writes its token into the options it is given, so two objects are needed to compare
  // the tokens of two deliveries.
  KvoGmo3 first;
  KvoGmo3 second;
  KvoMsg got;
  ASSERT_TRUE(queue_.get(got, first));
  ASSERT_TRUE(queue_.get(got, second));
  EXPECT_STREQ(first.resolvedQueueName(), name_.c_str());
  const unsigned char zero[16] = {};
  const KvoBin firstToken = first.messageToken();
  const KvoBin secondToken = second.messageToken();
  // Fatal, because the comparisons below read 16 bytes through the token's pointer.
  ASSERT_EQ(firstToken.dataLength(), 16u);
  EXPECT_NE(std::memcmp(firstToken.dataPointer(), zero, 16), 0);
  EXPECT_NE(std::memcmp(firstToken.dataPointer(), secondToken.dataPointer(), 16), 0);

  KvoGmo version2;
  ASSERT_TRUE(queue_.put(sent));
  ASSERT_TRUE(queue_.get(got, version2));
  EXPECT_STREQ(version2.resolvedQueueName(), name_.c_str());
}

TEST_F(AmqpQueueTest, SyncPointGetsWaitForCommitAndBackoutReturnsThemCountedOnce) {
  KvoMsg sent;
  KvoStr text("unit of work");
  ASSERT_TRUE(sent.writeItem(text));
  ASSERT_TRUE(queue_.put(sent));
  ASSERT_TRUE(queue_.put(sent));

  KvoGmo options;
  options.setSyncPointParticipation(1);
  KvoMsg got;
  ASSERT_TRUE(queue_.get(got, options));
  // field96 is the backout count; a first delivery has 0.
  EXPECT_EQ(got.KVMD()->field96, 0);
  ASSERT_TRUE(queue_.get(got, options));
  EXPECT_EQ(connection_.uncommittedGets(), 2u);
  // The depth counts ready messages only, so both messages held under sync point are missing from
  // it though the broker still has them.
  EXPECT_EQ(depth(), 0);

  ASSERT_TRUE(connection_.backout()) << kvoReasonName(connection_.reasonCode());
  EXPECT_EQ(connection_.uncommittedGets(), 0u);
  EXPECT_EQ(depth(), 2);
  // Of the two returned messages this takes one, now with a backout count of 1, and the commit
  // removes it: 2 - 1 leaves the depth of 1 checked below.
  ASSERT_TRUE(queue_.get(got, options));
  EXPECT_EQ(got.KVMD()->field96, 1);
  EXPECT_EQ(dataOf(got), dataOf(sent));
  ASSERT_TRUE(connection_.commit()) << kvoReasonName(connection_.reasonCode());
  EXPECT_EQ(depth(), 1);

  // Committed is gone for good: a new connection finds only the other one.
  KvoAmqpConnection other;
  KvoAmqpQueue again;
  ASSERT_TRUE(openQueue(other, again));
  KvoGmo plain;
  ASSERT_TRUE(again.get(got, plain));
  EXPECT_FALSE(again.get(got, plain));
  EXPECT_EQ(again.reasonCode(), KVRC_AMQP_NO_MESSAGE);
}

TEST_F(AmqpQueueTest, SyncPointPutsArePublishedOnlyAtCommit) {
  KvoMsg sent;
  KvoStr text("deferred");
  ASSERT_TRUE(sent.writeItem(text));
  // The second argument puts the message under sync point: it is counted in uncommittedPuts and
  // the broker's queue stays empty until the commit.
  ASSERT_TRUE(queue_.put(sent, true));
  ASSERT_TRUE(queue_.put(sent, true));
  EXPECT_EQ(connection_.uncommittedPuts(), 2u);
  EXPECT_EQ(depth(), 0);
  ASSERT_TRUE(connection_.commit()) << kvoReasonName(connection_.reasonCode());
  EXPECT_EQ(depth(), 2);

  // This third put is dropped by the backout, so the depth stays at the 2 messages already
  // committed.
  ASSERT_TRUE(queue_.put(sent, true));
  ASSERT_TRUE(connection_.backout());
  EXPECT_EQ(depth(), 2);
  EXPECT_EQ(connection_.uncommittedPuts(), 0u);
}

TEST_F(AmqpQueueTest, UncommittedGetsReturnWhenTheConnectionCloses) {
  KvoMsg sent;
  KvoStr text("not committed");
  ASSERT_TRUE(sent.writeItem(text));
  ASSERT_TRUE(queue_.put(sent));
  {
    // The scope ends without a commit: the destructors close the connection, and the message must
    // be ready again by the time depth is called.
    KvoAmqpConnection getter;
    KvoAmqpQueue queue;
    ASSERT_TRUE(openQueue(getter, queue));
    KvoGmo options;
    options.setSyncPointParticipation(1);
    KvoMsg got;
    ASSERT_TRUE(queue.get(got, options));
    EXPECT_EQ(depth(), 0);
  }
  EXPECT_EQ(depth(), 1);

  // Without sync point a got message is gone as soon as get returns.
  {
    KvoAmqpConnection getter;
    KvoAmqpQueue queue;
    ASSERT_TRUE(openQueue(getter, queue));
    KvoGmo options;
    KvoMsg got;
    ASSERT_TRUE(queue.get(got, options));
    // The delivery to the closed connection above counts as one backout.
    EXPECT_EQ(got.KVMD()->field96, 1);
  }
  EXPECT_EQ(depth(), 0);
}

} // namespace

namespace {

// Does not use the fixture, because its SetUp would declare the queue before create could find it
// missing.
TEST(AmqpQueueCreate, DeclaresAMissingQueueAndOpensAnExistingOneAsItIs) {
  KVOI_REQUIRE_BROKER(broker);
  const std::string name = kvoi_test::uniqueQueueName("create");
  KvoAmqpConnection connection;
  ASSERT_TRUE(connection.connect(kvoi_test::channelFor(*broker),
                                 kvoi_test::optionsFor(*broker)));
  KvoAmqpQueue queue;
  ASSERT_TRUE(queue.create(connection, name.c_str())) << kvoReasonName(queue.reasonCode());
  KvoMsg message;
  KvoStr text("kept");
  ASSERT_TRUE(message.writeItem(text));
  ASSERT_TRUE(queue.put(message));
  KvoAmqpQueue again;
  // The second create must neither fail nor empty the queue: the message put before it is still
  // counted.
  ASSERT_TRUE(again.create(connection, name.c_str()));
  EXPECT_EQ(kvoi_test::queueDepth(*broker, name), 1);
  std::string why;
  EXPECT_TRUE(kvoi_test::deleteQueue(*broker, name, why)) << why;
}

} // namespace
