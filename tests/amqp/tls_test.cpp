// Connections over TLS to a broker whose certificates were made when it was
// started: the broker's certificate is accepted only when it chains to the CA
// given and names the host connected to, and a refused one is its reason
// code, not a connection failure.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <kvoi_amqp/kvoamqp.hpp>

#include "support/broker.hpp"
#include "support/broker_script.hpp"

namespace {

using kvoi_test::Broker;

struct TlsCase {
  const char* name;
  const char* connection; // the key in broker.env of the connection name
  const char* caFile;     // the key of the CA file; null for the system's CAs
  bool clientCertificate;
  bool verifyHostName;
  long reason; // 0: the connection is accepted
};

// The certificate names localhost only: 127.0.0.1 is the wrong host name.
const TlsCase kCases[] = {
    {"RightCa", "KVOI_BROKER_TLS_CONNECTION", "KVOI_BROKER_CA_FILE", false, true, 0},
    {"RightCaWithClientCertificate", "KVOI_BROKER_TLS_CONNECTION", "KVOI_BROKER_CA_FILE", true,
     true, 0},
    {"WrongCa", "KVOI_BROKER_TLS_CONNECTION", "KVOI_BROKER_WRONG_CA_FILE", false, true,
     KVRC_AMQP_TLS_FAILED},
    {"SystemCasOnly", "KVOI_BROKER_TLS_CONNECTION", nullptr, false, true, KVRC_AMQP_TLS_FAILED},
    {"WrongHostName", "KVOI_BROKER_TLS_WRONG_HOST_CONNECTION", "KVOI_BROKER_CA_FILE", false, true,
     KVRC_AMQP_TLS_FAILED},
    // What the case above refused was the name: unchecked, it is accepted.
    {"WrongHostNameUnchecked", "KVOI_BROKER_TLS_WRONG_HOST_CONNECTION", "KVOI_BROKER_CA_FILE",
     false, false, 0},
};

void PrintTo(const TlsCase& tls, std::ostream* out) { *out << tls.name; }

class TlsTest : public testing::TestWithParam<TlsCase> {};

TEST_P(TlsTest, AcceptsOnlyTheCertificateOfTheHostFromTheCa) {
  KVOI_REQUIRE_BROKER(broker);
  if (broker->value("KVOI_BROKER_TLS_CONNECTION").empty()) {
    GTEST_SKIP() << "the broker of KVOI_BROKER_ENV has no TLS listener";
  }
  const TlsCase& tls = GetParam();
  KvoAmqpOptions options = kvoi_test::optionsFor(*broker);
  options.setTls(true);
  options.setVerifyHostName(tls.verifyHostName);
  if (tls.caFile != nullptr) {
    ASSERT_TRUE(options.setCaFile(broker->value(tls.caFile).c_str()));
  }
  if (tls.clientCertificate) {
    ASSERT_TRUE(options.setClientCertificate(broker->value("KVOI_BROKER_CLIENT_CERT").c_str(),
                                             broker->value("KVOI_BROKER_CLIENT_KEY").c_str()));
  }
  KvoChl channel = kvoi_test::channelFor(*broker);
  ASSERT_TRUE(channel.setConnectionName(broker->value(tls.connection).c_str()));
  KvoAmqpConnection connection;
  const bool connected = connection.connect(channel, options);
  if (tls.reason != 0) {
    EXPECT_FALSE(connected);
    EXPECT_EQ(connection.completionCode(), KVCC_FAILED);
    EXPECT_EQ(connection.reasonCode(), tls.reason);
    EXPECT_FALSE(connection.connected());
    return;
  }
  ASSERT_TRUE(connected) << connection.reasonCode();
  if (tls.clientCertificate) {
    // The broker does not insist on one: that it saw this one shows it was sent.
    std::string connections;
    ASSERT_TRUE(kvoi_test::brokerScript(*broker, "ctl", {"1", "list_connections", "peer_cert_subject"},
                                        &connections));
    EXPECT_NE(connections.find("kvoi test client"), std::string::npos) << connections;
  }
  // A message goes through the session both ways.
  const std::string queueName = kvoi_test::uniqueQueueName("tls");
  std::string why;
  ASSERT_TRUE(kvoi_test::declareQueue(*broker, queueName, why)) << why;
  KvoAmqpQueue queue;
  ASSERT_TRUE(queue.open(connection, queueName.c_str())) << queue.reasonCode();
  const std::string data = std::string("over TLS: ") + tls.name;
  KvoMsg sent;
  ASSERT_TRUE(sent.write(static_cast<unsigned>(data.size()), data.c_str()));
  ASSERT_TRUE(queue.put(sent)) << queue.reasonCode();
  KvoMsg got;
  KvoGmo gmo;
  ASSERT_TRUE(queue.get(got, gmo, 5000)) << queue.reasonCode();
  EXPECT_EQ(std::string(got.bufferPointer(), got.messageLength()), data);
  EXPECT_TRUE(kvoi_test::deleteQueue(*broker, queueName, why)) << why;
}

INSTANTIATE_TEST_SUITE_P(Certificates, TlsTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TlsCase>& info) { return info.param.name; });

} // namespace
