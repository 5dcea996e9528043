// The descriptor seen by other AMQP clients: a message put by kvoi is read by
// pika with the mapped properties and the descriptor header, and a message
// that pika publishes is got by kvoi with a descriptor filled from its
// properties.
#include <gtest/gtest.h>

#include <kvoi/kvoi.hpp>
#include <kvoi_amqp/kvoamqp.hpp>

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "support/broker.hpp"

namespace {

// Gives two lower-case digits a byte, the high half first: 0xDE becomes "de". Reading through
// unsigned char keeps both halves within 0 to 15, so they are valid indexes into digits.
std::string hexOf(const void* bytes, std::size_t length) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char byte = static_cast<const unsigned char*>(bytes)[i];
    text += digits[byte >> 4];
    text += digits[byte & 0xF];
  }
  return text;
}

class AmqpMappingTest : public kvoi_test::QueueTest {
protected:
  // The queue is declared with priorities up to 9, which covers the 7 that a test below puts.
  AmqpMappingTest() : QueueTest("mapping", {{"x-max-priority", 9}}) {}
  void SetUp() override {
    QueueTest::SetUp();
    // A skip or a fatal failure in the base SetUp returns only from that function, so it has to be
    // asked for here before broker_ is used.
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    const char* python = std::getenv("KVOI_TEST_PYTHON");
    const char* scripts = std::getenv("KVOI_TEST_SCRIPTS");
    if (python == nullptr || scripts == nullptr) {
      GTEST_SKIP() << "KVOI_TEST_PYTHON and KVOI_TEST_SCRIPTS name no pika client";
    }
    const std::string& address = broker_->connection;
    const std::size_t open = address.find('(');
    // The start of each client command: host, port, user and password file. It ends with a space
    // so that the tests can append the action and the queue name. The client is given the file's
    // name, so the password is not on the command line.
    client_ = std::string(python) + " '" + scripts + "/pika_client.py' " +
              address.substr(0, open) + " " +
              address.substr(open + 1, address.find(')') - open - 1) + " " + broker_->user +
              " '" + broker_->value("KVOI_BROKER_PASSWORD_FILE") + "' ";
    ASSERT_TRUE(connect(connection_));
    ASSERT_TRUE(queue_.open(connection_, name_.c_str()));
  }
  // The other client's view of the next message: its properties by name.
  std::map<std::string, std::string> pikaGet() {
    std::string output;
    const int status = kvoi_test::runCommand(client_ + "get '" + name_ + "'", output);
    EXPECT_EQ(status, 0) << output;
    std::map<std::string, std::string> fields;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
      const std::size_t equals = line.find('=');
      if (equals != std::string::npos) {
        fields[line.substr(0, equals)] = line.substr(equals + 1);
      }
    }
    return fields;
  }

  std::string client_;
  KvoAmqpConnection connection_;
  KvoAmqpQueue queue_;
};

TEST_F(AmqpMappingTest, AnotherClientSeesTheMappedProperties) {
  KvoMsg sent;
  KvoStr text("payment 42 refused");
  ASSERT_TRUE(sent.writeItem(text));
  // The 18 bytes not listed are zero, and they are part of the id: its text form below has all 48
  // digits.
  const unsigned char id[24] = {0xDE, 0xAD, 0xBE, 0xEF, 0, 1};
  unsigned char correlation[24];
  std::memset(correlation, 0x5A, sizeof correlation);
  sent.setMessageId(id);
  sent.setCorrelationId(correlation);
  ASSERT_TRUE(sent.setReplyToQueueName("PAYMENTS.REPLY"));
  ASSERT_TRUE(sent.setPutApplicationName("billing"));
  ASSERT_TRUE(sent.setPutDate("20261225"));
  ASSERT_TRUE(sent.setPutTime("21304500"));
  sent.KVMD()->field16 = 600; // expiry in tenths of a second: one minute
  sent.KVMD()->field40 = 7;   // priority
  sent.KVMD()->field44 = 1;   // persistent
  ASSERT_TRUE(queue_.put(sent)) << kvoReasonName(queue_.reasonCode());

  const std::map<std::string, std::string> seen = pikaGet();
  // The whole maps are compared, so a property that is not listed fails the test as well. The
  // expiration is 600 tenths times 100, or 60000 ms; the timestamp is 2026-12-25 21:30:45 UTC in
  // seconds; delivery mode 2 is persistent in AMQP. The format loses its trailing blanks, and the
  // body is the 18 characters without a terminating null. The descriptor is compared with sent as
  // it stands after the put.
  const std::map<std::string, std::string> expected = {
      {"message_id", hexOf(id, sizeof id)},
      {"correlation_id", hexOf(correlation, sizeof correlation)},
      {"reply_to", "PAYMENTS.REPLY"},
      {"expiration", "60000"},
      {"priority", "7"},
      {"delivery_mode", "2"},
      {"timestamp", "1798234245"},
      {"content_type", "text/plain"},
      {"app_id", "billing"},
      {"header.kvoi-format", "KVSTR"},
      {"header.kvoi-encoding", "546"},
      {"header.kvoi-character-set", "0"},
      {"header.kvoi-descriptor", "hex:" + hexOf(sent.KVMD(), sizeof(KVMD))},
      {"body", hexOf("payment 42 refused", 18)},
  };
  EXPECT_EQ(seen, expected);
}

TEST_F(AmqpMappingTest, DefaultsMapToNoOptionalPropertyAndNotPersistentToMode1) {
  KvoMsg sent;
  const char bytes[] = {1, 2, 3};
  KvoBin item(bytes, sizeof bytes);
  ASSERT_TRUE(sent.writeItem(item));
  // Only this field is set by hand, so everything else the client sees comes from the defaults and
  // from the binary item.
  sent.KVMD()->field44 = 0;
  ASSERT_TRUE(queue_.put(sent));
  std::map<std::string, std::string> seen = pikaGet();
  EXPECT_EQ(seen["delivery_mode"], "1");
  for (const char* absent : {"message_id", "correlation_id", "reply_to", "expiration", "priority",
                             "content_type", "app_id"}) {
    // count and not [], which would add the missing name to the map with an empty value.
    EXPECT_EQ(seen.count(absent), 0u) << absent;
  }
  EXPECT_EQ(seen["header.kvoi-format"], "");
  // Binary data arrive unchanged, a zero-free run of three bytes shown as two digits each.
  EXPECT_EQ(seen["body"], "010203");
}

TEST_F(AmqpMappingTest, AMessageFromAnotherClientGetsADescriptorFromItsProperties) {
  std::string output;
  ASSERT_EQ(kvoi_test::runCommand(client_ + "publish '" + name_ + "'", output), 0) << output;

  KvoMsg got;
  KvoGmo options;
  // Waits up to 5 seconds, as the message comes from another process over its own connection.
  ASSERT_TRUE(queue_.get(got, options, 5000)) << kvoReasonName(queue_.reasonCode());
  const KVMD& md = *got.KVMD();
  // A message that nothing was done to supplies the default of each field that the properties do
  // not set.
  const KvoMsg defaults;
  EXPECT_EQ(std::memcmp(md.structureId, "MD  ", 4), 0);
  EXPECT_EQ(md.version, defaults.KVMD()->version);
  EXPECT_TRUE(got.formatIs("KVSTR   "));
  EXPECT_EQ(md.encoding, 546);
  EXPECT_EQ(md.characterSet, 0);
  // A message id shorter than the field is copied from the left and filled up with zero bytes: 10
  // characters and 14 zeros.
  unsigned char id[24] = {};
  std::memcpy(id, "order-1234", 10);
  EXPECT_EQ(std::memcmp(md.messageId, id, 24), 0);
  unsigned char correlation[24];
  std::memset(correlation, 0xAB, sizeof correlation);
  EXPECT_EQ(std::memcmp(md.correlationId, correlation, 24), 0);
  EXPECT_STREQ(got.replyToQueueName(), "REPLY.HERE");
  EXPECT_STREQ(got.putApplicationName(), "pika-sender");
  // One AMQP timestamp fills both fields. It counts whole seconds, so the hundredths at the end of
  // the time are 00.
  EXPECT_STREQ(got.putDate(), "20261225");
  EXPECT_STREQ(got.putTime(), "21304500");
  EXPECT_EQ(md.field16, 16); // 1550 ms, rounded up to tenths
  EXPECT_EQ(md.field40, 3);
  EXPECT_EQ(md.field44, 1);
  // This is the first delivery of the message; after a backed-out get the same field is 1.
  EXPECT_EQ(md.field96, 0);
  // Fields that AMQP has no property for keep their defaults.
  EXPECT_EQ(md.field8, defaults.KVMD()->field8);
  EXPECT_EQ(md.field12, defaults.KVMD()->field12);
  EXPECT_EQ(md.field348, defaults.KVMD()->field348);
  EXPECT_EQ(md.field360, defaults.KVMD()->field360);

  KvoStr text;
  // The body is read as a string item although no kvoi program wrote it.
  ASSERT_TRUE(got.readItem(text)) << kvoReasonName(got.reasonCode());
  EXPECT_STREQ(text, "hello from pika");
}

TEST_F(AmqpMappingTest, HeadersOfAnotherClientThatAreNoDescriptorGiveDefaults) {
  std::string output;
  ASSERT_EQ(kvoi_test::runCommand(client_ + "publish-odd '" + name_ + "'", output), 0) << output;
  KvoMsg got;
  KvoGmo options;
  ASSERT_TRUE(queue_.get(got, options, 5000)) << kvoReasonName(queue_.reasonCode());
  const KvoMsg defaults;
  // Starts from the defaults and changes only what the other client's properties set. Comparing
  // the whole structure then shows that the odd headers left no trace in any other field.
  KVMD expected = *defaults.KVMD();
  // The format is 8 characters padded with blanks and has no terminating null, hence memcpy with
  // the length.
  std::memcpy(expected.format, "KVSTR   ", 8);
  expected.encoding = 273;
  expected.characterSet = 1208;
  // This id fills all 24 bytes, so no zero bytes follow it.
  std::memset(expected.messageId, 'x', sizeof expected.messageId);
  expected.field44 = 0; // no delivery mode: not persistent
  EXPECT_EQ(std::memcmp(got.KVMD(), &expected, sizeof expected), 0);
  // The odd headers do not cost the message its data: the 3 bytes of the body are still delivered.
  EXPECT_EQ(got.messageLength(), 3u);
}

} // namespace
