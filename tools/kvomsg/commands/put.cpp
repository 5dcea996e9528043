// kvomsg put: message files put to a queue on a broker, one line for each.

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "broker_queue.hpp"
#include "command.hpp"
#include "command_steps.hpp"
#include "msgfile.hpp"

namespace kvomsg_tool {

namespace {

// Sends message files to a broker queue one after another over a single connection, in the order
// of the command line. Each file is opened, read into a message and put before the next is
// touched, and its line is printed only once the put has succeeded. There is no commit or backout
// around the loop, so each put stands by itself and the first failure ends the run with its
// status.
class PutCommand : public Command {
public:
  PutCommand() : Command("put", "Put message files to a queue on a broker (RabbitMQ)") {}

  void setUp(CLI::App& command) override {
    command.add_option("FILE", paths_, "The message files, - for one from standard input")
        ->required()
        ->type_name("");
    addBrokerOptions(command, settings_);
    command.footer(
        "Each message is put with its descriptor and data, and the broker confirms it\n"
        "before the next one is put; a line for each says where it went. The first\n"
        "message that cannot be read (1) or put (6) ends the command: the ones before it\n"
        "are on the queue, the ones after it were not put. The password comes from\n"
        "--password-file or KVOMSG_PASSWORD, never from the command line.");
  }

  int run(const CLI::App&) override {
    // Checked before the broker is contacted, so a wrong command line puts nothing.
    int status = refuseStandardInputTwice("put", paths_);
    if (status != kSuccess) {
      return status;
    }
    KvoAmqpConnection connection;
    KvoAmqpQueue queue;
    status = openBrokerQueue("put", settings_, connection, queue);
    if (status != kSuccess) {
      return status;
    }
    for (const std::string& path : paths_) {
      // Both live for one round of the loop, so one file is let go before the next is opened. The
      // message is declared after the file and so is destroyed before it.
      InputFile file;
      Message message;
      status = openAndAdopt("put", path, file, message);
      if (status != kSuccess) {
        return status;
      }
      // Returning here leaves the earlier puts in force: with three files and a failure on the
      // second, one line has been printed, the first is on the queue and the third was never
      // opened.
      if (!queue.put(message)) {
        std::cerr << "kvomsg put: " << displayName(path) << ": "
                  << brokerFailure(settings_, connection, queue) << "\n";
        return brokerStatus(queue);
      }
      std::cout << "put " << displayName(path) << " to queue " << settings_.queue << " at "
                << static_cast<const char*>(connection.connectedAddress()) << " ("
                << message.messageLength() << " bytes of data)\n";
    }
    return kSuccess;
  }

private:
  std::vector<std::string> paths_;
  BrokerSettings settings_;
};

} // namespace

std::unique_ptr<Command> makePutCommand() { return std::make_unique<PutCommand>(); }

} // namespace kvomsg_tool
