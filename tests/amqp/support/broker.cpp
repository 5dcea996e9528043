/*
 * Reads the broker's address and user from the environment file that KVOI_BROKER_ENV names and
 * gives the tests channel definitions, options and queues for it. Declaring, deleting and
 * measuring a queue each open a short-lived Admin connection, apart from the connections under
 * test, so they see the queue as the broker holds it. QueueTest ties this together: SetUp gets the
 * shared broker and declares a uniquely named queue, the connect and openQueue helpers use both,
 * and TearDown deletes the queue. The helpers therefore need a SetUp that found a broker.
 */
#include "broker.hpp"

#include <amqp.h>
#include <amqp_tcp_socket.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace kvoi_test {

namespace {

// Takes off one pair of single quotes, so 'a b' gives a b. Text without a quote at both ends, or a
// single quote alone, comes back unchanged.
std::string unquote(std::string text) {
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

// One admin connection on channel 1; closed by the destructor.
class Admin {
public:
  // A failure is kept in error_ and leaves open_ false, so callers ask ok before they use the
  // connection. For the name host(5672), open is 4 and close is 9, which gives the host and the 4
  // digits of the port.
  explicit Admin(const Broker& broker) {
    const std::string& address = broker.connection;
    const std::size_t open = address.find('(');
    const std::size_t close = address.find(')');
    if (open == std::string::npos || close == std::string::npos) {
      error_ = "connection name without a port: " + address;
      return;
    }
    const std::string host = address.substr(0, open);
    const int port = std::atoi(address.substr(open + 1, close - open - 1).c_str());
    connection_ = amqp_new_connection();
    amqp_socket_t* socket = amqp_tcp_socket_new(connection_);
    if (socket == nullptr || amqp_socket_open(socket, host.c_str(), port) != AMQP_STATUS_OK) {
      error_ = "cannot reach " + address;
      return;
    }
    // Channel maximum 0 sets no limit of the client's own, the frame maximum is 131072 bytes and
    // heartbeat 0 turns heartbeats off.
    const amqp_rpc_reply_t login =
        amqp_login(connection_, "/", 0, 131072, 0, AMQP_SASL_METHOD_PLAIN, broker.user.c_str(),
                   broker.password.c_str());
    if (login.reply_type != AMQP_RESPONSE_NORMAL) {
      error_ = "login refused";
      return;
    }
    amqp_channel_open(connection_, 1);
    if (amqp_get_rpc_reply(connection_).reply_type != AMQP_RESPONSE_NORMAL) {
      error_ = "channel refused";
      return;
    }
    open_ = true;
  }
  ~Admin() {
    if (connection_ != nullptr) {
      // The closing handshake needs a working channel; the connection's memory is released in
      // either case, also after a failed login.
      if (open_) {
        amqp_channel_close(connection_, 1, AMQP_REPLY_SUCCESS);
        amqp_connection_close(connection_, AMQP_REPLY_SUCCESS);
      }
      amqp_destroy_connection(connection_);
    }
  }
  bool ok(std::string& why) const {
    if (!open_) {
      why = error_;
    }
    return open_;
  }
  amqp_connection_state_t connection() const { return connection_; }
  bool replyOk(const char* what, std::string& why) {
    const amqp_rpc_reply_t reply = amqp_get_rpc_reply(connection_);
    if (reply.reply_type == AMQP_RESPONSE_NORMAL) {
      return true;
    }
    why = std::string(what) + " refused by the broker";
    // A broker that refuses a request closes the channel, so the destructor must not try to close
    // it again.
    open_ = false;
    return false;
  }

private:
  amqp_connection_state_t connection_ = nullptr;
  std::string error_;
  bool open_ = false;
};

} // namespace

std::string Broker::value(const std::string& name) const {
  const auto found = values.find(name);
  return found == values.end() ? std::string() : found->second;
}

bool loadBroker(Broker& broker, std::string& why) {
  const char* file = std::getenv("KVOI_BROKER_ENV");
  if (file == nullptr || *file == '\0') {
    why = "KVOI_BROKER_ENV is not set";
    return false;
  }
  std::ifstream input(file);
  if (!input) {
    why = std::string("cannot read ") + file;
    return false;
  }
  std::string line;
  while (std::getline(input, line)) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos || line[0] == '#') {
      continue;
    }
    // Only the first equals sign splits: A=b=c stores b=c under A. A name that appears twice keeps
    // its last value.
    broker.values[line.substr(0, equals)] = unquote(line.substr(equals + 1));
  }
  broker.connection = broker.value("KVOI_BROKER_CONNECTION");
  broker.user = broker.value("KVOI_BROKER_USER");
  broker.dir = broker.value("KVOI_BROKER_DIR");
  std::ifstream passwordFile(broker.value("KVOI_BROKER_PASSWORD_FILE"));
  std::getline(passwordFile, broker.password);
  if (broker.connection.empty() || broker.user.empty()) {
    why = std::string(file) + " names no broker";
    return false;
  }
  return true;
}

const Broker* sharedBroker() {
  static Broker broker;
  // Runs once, at the first call, and a failure is remembered too: later calls return null without
  // reading the file again.
  static const bool loaded = [] {
    std::string why;
    return loadBroker(broker, why);
  }();
  return loaded ? &broker : nullptr;
}

KvoChl channelFor(const Broker& broker) {
  KvoChl channel;
  (void)channel.setConnectionName(broker.connection.c_str());
  (void)channel.setUserId(broker.user.c_str());
  (void)channel.setChannelName("kvoi-test");
  channel.clearErrorCodes();
  return channel;
}

KvoAmqpOptions optionsFor(const Broker& broker) {
  KvoAmqpOptions options;
  (void)options.setPassword(broker.password.c_str());
  return options;
}

std::string uniqueQueueName(const std::string& stem) {
  // The process id separates processes running at the same time and the counter separates calls
  // within one: kvoi-test.create.4321.0, then kvoi-test.create.4321.1.
  static std::atomic<unsigned> counter{0};
  return "kvoi-test." + stem + "." + std::to_string(getpid()) + "." +
         std::to_string(counter++);
}

bool declareQueue(const Broker& broker, const std::string& name, std::string& why,
                  const std::string& type, const std::map<std::string, long>& arguments) {
  Admin admin(broker);
  if (!admin.ok(why)) {
    return false;
  }
  std::vector<amqp_table_entry_t> entries;
  entries.reserve(arguments.size() + 1);
  amqp_table_entry_t queueType;
  // amqp_cstring_bytes copies nothing: the entries point into type and the map's keys, which
  // outlive the declare call.
  queueType.key = amqp_cstring_bytes("x-queue-type");
  queueType.value.kind = AMQP_FIELD_KIND_UTF8;
  queueType.value.value.bytes = amqp_cstring_bytes(type.c_str());
  entries.push_back(queueType);
  for (const auto& argument : arguments) {
    amqp_table_entry_t entry;
    entry.key = amqp_cstring_bytes(argument.first.c_str());
    entry.value.kind = AMQP_FIELD_KIND_I64;
    entry.value.value.i64 = argument.second;
    entries.push_back(entry);
  }
  const amqp_table_t table{static_cast<int>(entries.size()), entries.data()};
  // Not passive, durable, not exclusive and not deleted automatically, so the queue remains when
  // this Admin connection closes.
  amqp_queue_declare(admin.connection(), 1, amqp_cstring_bytes(name.c_str()), 0, 1, 0, 0, table);
  return admin.replyOk("queue.declare", why);
}

bool deleteQueue(const Broker& broker, const std::string& name, std::string& why) {
  Admin admin(broker);
  if (!admin.ok(why)) {
    return false;
  }
  amqp_queue_delete(admin.connection(), 1, amqp_cstring_bytes(name.c_str()), 0, 0);
  return admin.replyOk("queue.delete", why);
}

long queueDepth(const Broker& broker, const std::string& name) {
  std::string why;
  Admin admin(broker);
  if (!admin.ok(why)) {
    return -1;
  }
  // Passive: a missing queue is an error and is not created. The count covers ready messages;
  // those delivered but not acknowledged are left out.
  const amqp_queue_declare_ok_t* declared = amqp_queue_declare(
      admin.connection(), 1, amqp_cstring_bytes(name.c_str()), 1, 0, 0, 0, amqp_empty_table);
  if (declared == nullptr) {
    (void)admin.replyOk("queue.declare", why);
    return -1;
  }
  return static_cast<long>(declared->message_count);
}

void QueueTest::SetUp() {
  broker_ = sharedBroker();
  if (broker_ == nullptr) {
    GTEST_SKIP() << "no broker: run through ctest, whose fixture starts one";
  }
  name_ = uniqueQueueName(stem_);
  std::string why;
  ASSERT_TRUE(declareQueue(*broker_, name_, why, "classic", arguments_)) << why;
}

void QueueTest::TearDown() {
  // TearDown also runs after a skip, when there is no queue to delete.
  if (broker_ != nullptr) {
    std::string why;
    EXPECT_TRUE(deleteQueue(*broker_, name_, why)) << why;
  }
}

bool QueueTest::connect(KvoAmqpConnection& connection, const KvoChl& channel) const {
  return connection.connect(channel, optionsFor(*broker_));
}

bool QueueTest::connect(KvoAmqpConnection& connection) const {
  return connect(connection, channelFor(*broker_));
}

bool QueueTest::openQueue(KvoAmqpConnection& connection, const KvoChl& channel,
                          KvoAmqpQueue& queue) const {
  return connect(connection, channel) && queue.open(connection, name_.c_str());
}

bool QueueTest::openQueue(KvoAmqpConnection& connection, KvoAmqpQueue& queue) const {
  return openQueue(connection, channelFor(*broker_), queue);
}

int runCommand(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return -1;
  }
  char buffer[4096];
  std::size_t count;
  // Reads to the end before pclose, so a command with much output does not block on a full pipe.
  while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    output.append(buffer, count);
  }
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace kvoi_test
