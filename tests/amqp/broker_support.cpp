/*
 * Gives the tests their way to a running broker: it reads the broker's settings from a file,
 * builds channel definitions from them, runs the broker script and manages queues over a separate
 * administrator's connection. Broker::fromEnvironment comes first, as the other methods look up
 * the values it loaded. AdminConnection takes its port and credentials from that Broker; if it
 * cannot connect, its state stays null and its queue methods do nothing or answer -1. Most
 * failures are recorded as test failures and not thrown.
 */
#include "broker_support.hpp"

#include <amqp_tcp_socket.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <kvoi/kvomsg.hpp>

// Handed to posix_spawn below, so the script inherits the environment of the test.
extern char** environ;

namespace kvoi_test {
namespace {

// A value of broker.env: bare, or in single quotes with '\'' for a quote.
std::string unquote(const std::string& text) {
  if (text.size() < 2 || text.front() != '\'') {
    return text;
  }
  std::string value;
  for (std::size_t i = 1; i < text.size(); ++i) {
    // Four characters stand for one quote: i += 3 and the loop's own step skip them together. In
    // 'it'\''s' the match at index 3 adds a quote, reading resumes at index 7 with s, and the
    // closing quote is dropped, giving it's.
    if (text.compare(i, 4, "'\\''") == 0) {
      value += '\'';
      i += 3;
    } else if (text[i] != '\'') {
      value += text[i];
    }
  }
  return value;
}

} // namespace

// Loads at most once per process and keeps the outcome, good or bad. Later calls return the same
// pointer, or null with the same reason in why; on success why is emptied.
const Broker* Broker::fromEnvironment(std::string& why) {
  static Broker broker;
  static std::string failure;
  static bool loaded = false;
  if (!loaded) {
    loaded = true;
    const char* path = std::getenv("KVOI_BROKER_ENV");
    // A stream must not be built from a null pointer, so an unset variable becomes an empty path
    // and is reported just below.
    std::ifstream file(path == nullptr ? "" : path);
    if (path == nullptr) {
      failure = "no broker: KVOI_BROKER_ENV is not set (run through ctest, or "
                "scripts/kvoi-broker run -- COMMAND)";
    } else if (!file) {
      failure = std::string("no broker: ") + path + " cannot be read (was the fixture started?)";
    } else {
      std::string line;
      while (std::getline(file, line)) {
        // Splits at the first equals sign, so A=b=c gives the key A and the value b=c. Lines
        // without one are skipped, and a repeated key keeps its last value.
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
          broker.values_[line.substr(0, equals)] = unquote(line.substr(equals + 1));
        }
      }
      // Possible only after the loop, which supplies the path. Just the first line is used,
      // without its newline; an unreadable file leaves the password empty, which the next check
      // reports.
      std::ifstream secret(broker.value("KVOI_BROKER_PASSWORD_FILE"));
      std::getline(secret, broker.password_);
      if (broker.nodes() < 1 || broker.password_.empty()) {
        failure = std::string("no broker: ") + path + " names no node or password";
      }
    }
  }
  why = failure;
  return failure.empty() ? &broker : nullptr;
}

// A missing key and an empty value look the same to callers; the numeric getters below turn both
// into 0.
std::string Broker::value(const std::string& key) const {
  const auto found = values_.find(key);
  return found == values_.end() ? std::string() : found->second;
}

int Broker::nodes() const { return std::atoi(value("KVOI_BROKER_NODES").c_str()); }

// The node number is part of the key: node 2 reads KVOI_BROKER_PORT_2.
int Broker::port(const int node) const {
  return std::atoi(value("KVOI_BROKER_PORT_" + std::to_string(node)).c_str());
}

KvoChl Broker::channel(const std::string& connectionName) const {
  KvoChl channel;
  EXPECT_TRUE(channel.setConnectionName(connectionName.c_str()));
  EXPECT_TRUE(channel.setUserId(value("KVOI_BROKER_USER").c_str()));
  EXPECT_TRUE(channel.setPassword(password_.c_str()));
  return channel;
}

// Runs the script as "path command directory arguments..." and waits for it to end. True means
// that it exited with status 0; its standard output is appended to output when that is given.
bool Broker::script(const std::string& command, const std::vector<std::string>& arguments,
                    std::string* output) const {
  const char* path = std::getenv("KVOI_BROKER_SCRIPT");
  if (path == nullptr) {
    ADD_FAILURE() << "KVOI_BROKER_SCRIPT is not set";
    return false;
  }
  std::vector<std::string> words = {path, command, directory()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // Points into words, which must therefore be complete before this and unchanged until the spawn.
  // The list ends with a null pointer, as posix_spawn requires.
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(&word[0]);
  }
  argv.push_back(nullptr);
  int pipeEnds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output != nullptr) {
    if (pipe(pipeEnds) != 0) {
      ADD_FAILURE() << "no pipe";
      return false;
    }
    // The child performs these in order: the write end becomes its standard output before both
    // original descriptors are closed.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  }
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, path, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (output != nullptr) {
    // The parent has to close its own write end, or the read loop would never see the end of the
    // output. Reading comes before waitpid because a child facing a full pipe would block and
    // never exit.
    close(pipeEnds[1]);
    char chunk[4096];
    ssize_t count = 0;
    while ((count = read(pipeEnds[0], chunk, sizeof chunk)) > 0 || (count < 0 && errno == EINTR)) {
      if (count > 0) {
        output->append(chunk, static_cast<std::size_t>(count));
      }
    }
    close(pipeEnds[0]);
  }
  // Tested only here so that the pipe is closed on this path too; posix_spawn returns the error
  // instead of setting errno.
  if (spawned != 0) {
    ADD_FAILURE() << "cannot run " << path;
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A script ended by a signal counts as failed, since it has no exit status.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

AdminConnection::AdminConnection(const Broker& broker, const int node) {
  state_ = amqp_new_connection();
  amqp_socket_t* socket = amqp_tcp_socket_new(state_);
  // The steps run left to right and stop at the first failure. Opening the channel gives no reply
  // to check directly, hence the comma expression that fetches it. The socket belongs to the
  // connection state and is freed with it.
  if (socket == nullptr || amqp_socket_open(socket, "127.0.0.1", broker.port(node)) != AMQP_STATUS_OK ||
      !check(amqp_login(state_, "/", 0, 131072, 0, AMQP_SASL_METHOD_PLAIN,
                        broker.value("KVOI_BROKER_USER").c_str(), broker.password().c_str()),
             "login") ||
      (amqp_channel_open(state_, 1), !check(amqp_get_rpc_reply(state_), "channel.open"))) {
    ADD_FAILURE() << "no administrator's connection to node " << node;
    amqp_destroy_connection(state_);
    state_ = nullptr;
  }
}

AdminConnection::~AdminConnection() {
  if (state_ != nullptr) {
    amqp_channel_close(state_, 1, AMQP_REPLY_SUCCESS);
    amqp_connection_close(state_, AMQP_REPLY_SUCCESS);
    amqp_destroy_connection(state_);
  }
}

bool AdminConnection::check(const amqp_rpc_reply_t reply, const char* what) {
  if (reply.reply_type == AMQP_RESPONSE_NORMAL) {
    return true;
  }
  ADD_FAILURE() << "administrator's " << what << " failed (reply type " << reply.reply_type
                << ", library error " << reply.library_error << ")";
  return false;
}

// Deletes first because the broker refuses to redeclare an existing queue with a different type.
void AdminConnection::recreateQueue(const std::string& name, const bool quorum) {
  deleteQueue(name);
  if (state_ == nullptr) {
    return;
  }
  amqp_table_entry_t type;
  type.key = amqp_cstring_bytes("x-queue-type");
  type.value.kind = AMQP_FIELD_KIND_UTF8;
  type.value.value.bytes = amqp_cstring_bytes("quorum");
  // For a classic request the entry count is 0, so the entry is ignored and no queue type is sent.
  const amqp_table_t arguments = {quorum ? 1 : 0, &type};
  amqp_queue_declare(state_, 1, amqp_cstring_bytes(name.c_str()), 0, 1, 0, 0, arguments);
  check(amqp_get_rpc_reply(state_), "queue.declare");
}

// Both trailing zeros waive conditions: the queue goes even if it has consumers or still holds
// messages.
void AdminConnection::deleteQueue(const std::string& name) {
  if (state_ != nullptr) {
    amqp_queue_delete(state_, 1, amqp_cstring_bytes(name.c_str()), 0, 0);
    check(amqp_get_rpc_reply(state_), "queue.delete");
  }
}

// A passive declare asks about the queue without creating it. A missing queue is a channel error
// in AMQP: it records a test failure, gives -1 and closes the channel for later calls.
long AdminConnection::depth(const std::string& name) {
  if (state_ == nullptr) {
    return -1;
  }
  const amqp_queue_declare_ok_t* ok =
      amqp_queue_declare(state_, 1, amqp_cstring_bytes(name.c_str()), 1, 0, 0, 0, amqp_empty_table);
  return check(amqp_get_rpc_reply(state_), "queue.declare passive") && ok != nullptr
             ? static_cast<long>(ok->message_count)
             : -1;
}

// Uses the explicit length, so zero bytes inside the data are kept; the empty literal stands in
// for a null pointer, which std::string does not accept.
std::string dataOf(const KvoMsg& message) {
  return std::string(message.bufferPointer() == nullptr ? "" : message.bufferPointer(),
                     message.messageLength());
}

} // namespace kvoi_test
