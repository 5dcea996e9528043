// Sends the README's dead-letter message (the text "order 4711" inside a
// dead-letter header naming ORDERS.IN) through a RabbitMQ broker to another
// process, which gets it and reads it back item by item.
//
//   broker_dead_letter          puts the message, then runs itself as the
//                               receiver ("broker_dead_letter get") and waits
//   broker_dead_letter put|get  one side alone
//
// The broker is named as scripts/kvoi-broker's environment names it:
// KVOI_BROKER_CONNECTION ('host(port),...', default localhost(5672)),
// KVOI_BROKER_USER (default guest) and KVOI_BROKER_PASSWORD_FILE; so
//   scripts/kvoi-broker run -- build/debug/bin/broker_dead_letter
// runs it against a broker of its own. The queue is KVOI.EXAMPLE.ORDERS.
#include <kvoi/kvoi.hpp>
#include <kvoi_amqp/kvoamqp.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const char* const kQueue = "KVOI.EXAMPLE.ORDERS";

const char* environmentOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : fallback;
}

const char* textOf(const KvoStr& string) {
  const char* text = string;
  return text != nullptr ? text : "";
}

// Says what failed and why; the exit status 1.
int fail(const char* what, const KvoErr& codes) {
  std::fprintf(stderr, "%s failed: %s (%s)\n", what, kvoReasonName(codes.reasonCode()),
               kvoReasonText(codes.reasonCode()));
  return 1;
}

// Connects as the environment says and opens the queue, declaring it when
// the broker has none.
bool openQueue(KvoAmqpConnection& connection, KvoAmqpQueue& queue, const char* name) {
  KvoChl channel;
  if (!channel.setConnectionName(environmentOr("KVOI_BROKER_CONNECTION", "localhost(5672)")) ||
      !channel.setUserId(environmentOr("KVOI_BROKER_USER", "guest")) ||
      !channel.setChannelName(name)) {
    return fail("setting up the channel definition", channel) == 0;
  }
  KvoAmqpOptions options;
  std::string password = "guest";
  if (const char* file = std::getenv("KVOI_BROKER_PASSWORD_FILE")) {
    if (FILE* input = std::fopen(file, "r")) {
      char line[256] = {};
      password = std::fgets(line, sizeof line, input) != nullptr ? line : "";
      password.erase(password.find_last_not_of("\r\n") + 1);
      explicit_bzero(line, sizeof line);
      std::fclose(input);
    }
  }
  const bool set = options.setPassword(password.c_str());
  explicit_bzero(&password[0], password.size());
  if (!set) {
    return fail("keeping the password", options) == 0;
  }
  if (!connection.connect(channel, options)) {
    return fail("connecting", connection) == 0;
  }
  return queue.create(connection, kQueue) || fail("opening the queue", queue) == 0;
}

int put() {
  KvoAmqpConnection connection;
  KvoAmqpQueue queue;
  if (!openQueue(connection, queue, "example sender")) {
    return 1;
  }
  KvoMsg message;
  KvoStr text("order 4711");
  KvoDlh deadLetter;
  if (!deadLetter.setDestinationQueueName("ORDERS.IN") || !message.writeItem(text) ||
      !message.writeItem(deadLetter)) {
    return fail("building the message", message);
  }
  // Persistent, so that it outlives a broker restart on the durable queue.
  message.KVMD()->field44 = 1;
  if (!queue.put(message)) {
    return fail("putting", queue);
  }
  std::printf("sender: put %u bytes to %s at %s\n", message.messageLength(), kQueue,
              textOf(connection.connectedAddress()));
  std::fflush(stdout); // before the receiver writes to the same output
  return 0;
}

int get() {
  KvoAmqpConnection connection;
  KvoAmqpQueue queue;
  if (!openQueue(connection, queue, "example receiver")) {
    return 1;
  }
  KvoMsg received;
  KvoGmo options;
  // Acknowledged only once it has been read: a receiver that fails before
  // commit leaves the message on the queue for the next one.
  options.setSyncPointParticipation(1);
  if (!queue.get(received, options, 10000)) {
    return fail("getting", queue);
  }
  KvoChain chain(0);
  while (chain.next(received)) {
    if (const KvoDlh* header = chain.itemAs<KvoDlh>()) {
      std::printf("receiver: dead-letter header, it was going to %s\n",
                  textOf(header->destinationQueueName()));
    } else if (const KvoStr* string = chain.itemAs<KvoStr>()) {
      std::printf("receiver: application data \"%s\"\n", textOf(*string));
    }
  }
  if (chain.failed()) {
    // Back on the queue for a receiver that can read it.
    if (!connection.backout()) {
      fail("backing out", connection);
    }
    return fail("reading the message", chain);
  }
  if (!connection.commit()) {
    return fail("committing", connection);
  }
  std::printf("receiver: got it from %s, backout count %d\n",
              textOf(options.resolvedQueueName()), static_cast<int>(received.KVMD()->field96));
  return 0;
}

// Runs this program again as the receiver and gives its exit status.
int receiveInAnotherProcess(const char* self) {
  char get[] = "get";
  char* arguments[] = {const_cast<char*>(self), get, nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, arguments, environ) != 0) {
    std::perror("starting the receiver");
    return 1;
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) {
    return 1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "put") == 0) {
    return put();
  }
  if (argc > 1 && std::strcmp(argv[1], "get") == 0) {
    return get();
  }
  const int sent = put();
  return sent != 0 ? sent : receiveInAnotherProcess(argv[0]);
}
