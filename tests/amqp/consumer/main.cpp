// A program built against an installed kvoi_amqp: it connects to an address
// where no broker listens and expects the broker layer's own reason code.
#include <kvoi_amqp/kvoamqp.hpp>

#include <cstdio>

int main() {
  KvoChl channel;
  if (!channel.setConnectionName("127.0.0.1(1)")) {
    return 1;
  }
  KvoAmqpOptions options;
  options.setConnectTimeout(2000);
  KvoAmqpConnection connection;
  if (connection.connect(channel, options) ||
      connection.reasonCode() != KVRC_AMQP_CONNECTION_FAILED) {
    std::printf("expected %s, got %s\n", kvoReasonName(KVRC_AMQP_CONNECTION_FAILED),
                kvoReasonName(connection.reasonCode()));
    return 1;
  }
  std::printf("kvoi_amqp answers: %s\n", kvoReasonName(connection.reasonCode()));
  return 0;
}
