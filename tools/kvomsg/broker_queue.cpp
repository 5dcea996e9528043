/*
 * Gets the tool from command-line settings to an open broker queue. openBrokerQueue fills a
 * channel from the settings, passes the password through a wiped buffer into the connection
 * options, connects, and then opens the queue on the caller's connection. A step that fails ends
 * the sequence with an exit status; the codes of a failed connect or open go through brokerStatus,
 * and reasonOf puts them into words.
 */
#include "broker_queue.hpp"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include <CLI/CLI.hpp>
#include <strings.h>

#include "status.hpp"

namespace kvomsg_tool {

namespace {

// A std::string that is wiped before its storage goes back.
class Secret {
public:
  Secret() = default;
  // A copy would be a second buffer holding the password.
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  ~Secret() { wipe(); }
  std::string& text() { return text_; }
  void wipe() {
    if (!text_.empty()) {
      // A plain memset of storage about to be released may be optimized away, hence
      // explicit_bzero. It has to run before clear(), which sets the size it uses to 0.
      explicit_bzero(&text_[0], text_.size());
    }
    text_.clear();
  }

private:
  std::string text_;
};

// The password from the file (its first line) or the environment.
bool readPassword(const char* command, const BrokerSettings& settings, Secret& password) {
  // A named file decides alone: if its first line is empty the password is empty, and the
  // environment is not consulted.
  if (!settings.passwordFile.empty()) {
    std::ifstream file(settings.passwordFile, std::ios::binary);
    if (!file) {
      std::cerr << "kvomsg " << command << ": cannot read the password file "
                << settings.passwordFile << ": " << std::strerror(errno) << "\n";
      return false;
    }
    password.text().assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    const std::size_t end = password.text().find_first_of("\r\n");
    if (end != std::string::npos) {
      // Wiped before resize, since Secret's own wipe covers only the bytes up to size(). For
      // "pw\r\nnote" end is 2 and the last 6 bytes are cleared.
      explicit_bzero(&password.text()[end], password.text().size() - end);
      password.text().resize(end);
    }
    return true;
  }
  const char* environment = std::getenv("KVOMSG_PASSWORD");
  if (environment != nullptr) {
    password.text() = environment;
  }
  return true;
}

std::string reasonOf(const KvoErr& codes) {
  return std::string(kvoReasonName(codes.reasonCode())) + " (" +
         kvoReasonText(codes.reasonCode()) + ")";
}

} // namespace

void addBrokerOptions(CLI::App& command, BrokerSettings& settings) {
  command.add_option("--queue", settings.queue, "The queue's name on the broker")
      ->required()
      ->type_name("Q");
  command.add_option("--connection", settings.connection,
                     "The broker's addresses, tried in order (default localhost(5672))")
      ->type_name("'HOST(PORT),...'");
  command.add_option("--user", settings.user, "The user to log in as (default guest)")
      ->type_name("U");
  command.add_option("--password-file", settings.passwordFile,
                     "A file whose first line is the password (else KVOMSG_PASSWORD)")
      ->type_name("F");
}

int brokerStatus(const KvoErr& codes) {
  switch (codes.reasonCode()) {
  case KVRC_AMQP_NO_MESSAGE: return kNoMessage;
  case KVRC_OUT_OF_STORAGE: return kToolFailed;
  default: return kBrokerError;
  }
}

std::string brokerFailure(const BrokerSettings& settings, const KvoAmqpConnection& connection,
                          const KvoErr& codes) {
  const KvoStr address = connection.connectedAddress();
  // An empty address means that there is no connection to name, so the list from the settings
  // stands in.
  const std::string where = address.length() != 0 ? static_cast<const char*>(address)
                                                  : settings.connection;
  return where + ": queue " + settings.queue + ": " + reasonOf(codes);
}

int openBrokerQueue(const char* command, const BrokerSettings& settings,
                    KvoAmqpConnection& connection, KvoAmqpQueue& queue) {
  KvoChl channel;
  const std::string name = std::string("kvomsg ") + command;
  if (settings.connection.size() > 264) {
    std::cerr << "kvomsg " << command << ": --connection holds more than 264 characters\n";
    return kUsageError;
  }
  // A name longer than the record's short copy of it warns; the long field
  // holds it whole.
  if (!channel.setConnectionName(settings.connection.c_str())) {
    return kToolFailed;
  }
  // A warning left from the name could otherwise be taken by the next check for one about --user.
  channel.clearErrorCodes();
  // A setter can succeed and still warn, so the completion code is tested as well as the result.
  if (!channel.setUserId(settings.user.c_str()) || channel.completionCode() != KVCC_OK) {
    std::cerr << "kvomsg " << command << ": --user holds more than 12 characters\n";
    return kUsageError;
  }
  // Whatever a message file can hold; the broker has limits of its own.
  if (!channel.setChannelName(name.c_str()) || !channel.setMaximumMessageLength(0)) {
    return kToolFailed;
  }
  KvoAmqpOptions options;
  {
    // The block ends before connect, so that Secret's destructor wipes this buffer before the wait
    // for the network.
    Secret password;
    if (!readPassword(command, settings, password)) {
      return kFileError;
    }
    if (!options.setPassword(password.text().c_str())) {
      std::cerr << "kvomsg " << command << ": no locked memory for the password: "
                << reasonOf(options) << "\n";
      return kToolFailed;
    }
  }
  if (!connection.connect(channel, options)) {
    std::cerr << "kvomsg " << command << ": " << settings.connection << ": "
              << reasonOf(connection) << "\n";
    return brokerStatus(connection);
  }
  // Has to follow connect, which is given these options to log in with.
  options.clearPassword();
  if (!queue.open(connection, settings.queue.c_str())) {
    std::cerr << "kvomsg " << command << ": " << brokerFailure(settings, connection, queue)
              << "\n";
    return brokerStatus(queue);
  }
  return kSuccess;
}

} // namespace kvomsg_tool
