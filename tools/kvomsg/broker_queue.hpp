#ifndef KVOMSG_BROKER_QUEUE_HPP
#define KVOMSG_BROKER_QUEUE_HPP

// What put and get share: the options that name the broker, the queue and
// the credentials, and opening the queue on a connection made from them.

#include <string>

#include <kvoi/kvoerr.hpp>
#include <kvoi_amqp/kvoamqp.hpp>

namespace CLI {
class App;
}

namespace kvomsg_tool {

struct BrokerSettings {
  std::string queue;
  std::string connection = "localhost(5672)";
  std::string user = "guest";
  std::string passwordFile;
};

// --queue Q (required), --connection 'HOST(PORT),...', --user U,
// --password-file F. The password itself never comes from the command line.
void addBrokerOptions(CLI::App& command, BrokerSettings& settings);

// Connects along the settings' address list and opens the queue; a failure
// is printed as "kvomsg COMMAND: ADDRESS: queue Q: REASON (text)" and gives
// its exit status. The password comes from the password file, else from
// KVOMSG_PASSWORD, else is empty; it is never printed.
int openBrokerQueue(const char* command, const BrokerSettings& settings,
                    KvoAmqpConnection& connection, KvoAmqpQueue& queue);

// "ADDRESS: queue Q: REASON (text)" for a failure on an open queue: the
// address that the connection runs to, or the address list when there is none.
std::string brokerFailure(const BrokerSettings& settings, const KvoAmqpConnection& connection,
                          const KvoErr& codes);

// The exit status of a broker failure's codes: kNoMessage, kToolFailed for
// storage, kBrokerError for the rest.
int brokerStatus(const KvoErr& codes);

} // namespace kvomsg_tool

#endif
