#ifndef KVOI_TESTS_AMQP_SUPPORT_BROKER_SCRIPT_HPP
#define KVOI_TESTS_AMQP_SUPPORT_BROKER_SCRIPT_HPP

// The fixture's broker driven by scripts/kvoi-broker (KVOI_BROKER_SCRIPT),
// for the suites that stop, start or restart its nodes or ask them about
// their connections.

#include <string>
#include <vector>

#include "support/broker.hpp"

namespace kvoi_test {

// Runs the script's command on the broker's folder with the arguments after
// it, without a shell: brokerScript(broker, "stop-node", {"1"}). True on exit
// status 0; with output, its standard output is kept there.
bool brokerScript(const Broker& broker, const std::string& command,
                  const std::vector<std::string>& arguments = {}, std::string* output = nullptr);

// The connection name of node I (1-based) alone, "127.0.0.1(PORT)".
std::string nodeConnection(const Broker& broker, int node);

// The broker as seen from node I alone, for the administration functions of
// broker.hpp while another node is down.
Broker brokerAtNode(const Broker& broker, int node);

} // namespace kvoi_test

#endif
