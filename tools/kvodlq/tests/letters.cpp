// The broker tests' kvoi side: puts kvoi dead letters through the broker
// layer and reads queues back as a kvoi application sees them.
//
//   letters put QUEUE DESTINATION REASON PREFIX COUNT [FIRST]
//       COUNT dead letters, data "PREFIX-i" as a string, message identifier i
//   letters dump QUEUE
//       every message of the queue, one line each: its format, encoding,
//       character set, the descriptor's hex without its backout count, the
//       data's hex
// The broker is the one named by the file in KVOI_BROKER_ENV.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <kvoi/kvodlh.hpp>
#include <kvoi/kvomsg.hpp>
#include <kvoi/kvostr.hpp>
#include <kvoi_amqp/kvoamqp.hpp>

namespace {

std::map<std::string, std::string> readEnv() {
  std::map<std::string, std::string> env;
  const char* file = std::getenv("KVOI_BROKER_ENV");
  std::ifstream in(file == nullptr ? "" : file);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value = line.substr(eq + 1);
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') value = value.substr(1, value.size() - 2);
    env[line.substr(0, eq)] = value;
  }
  return env;
}

bool connect(KvoAmqpConnection& connection) {
  std::map<std::string, std::string> env = readEnv();
  std::ifstream pw(env["KVOI_BROKER_PASSWORD_FILE"]);
  std::string password;
  std::getline(pw, password);
  KvoChl channel;
  if (!channel.setConnectionName(env["KVOI_BROKER_CONNECTION"].c_str()) ||
      !channel.setUserId(env["KVOI_BROKER_USER"].c_str()) || !channel.setPassword(password.c_str()) ||
      !channel.setMaximumMessageLength(100 * 1024 * 1024) || !connection.connect(channel)) {
    std::fprintf(stderr, "connect: %s\n", kvoReasonName(connection.reasonCode()));
    return false;
  }
  return true;
}

std::string hex(const void* bytes, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char b = static_cast<const unsigned char*>(bytes)[i];
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

int put(KvoAmqpConnection& connection, const char* queueName, const char* destination, long reason,
        const char* prefix, long count, long first) {
  KvoAmqpQueue queue;
  if (!queue.open(connection, queueName)) {
    std::fprintf(stderr, "open %s: %s\n", queueName, kvoReasonName(queue.reasonCode()));
    return 1;
  }
  for (long i = first; i < first + count; ++i) {
    KvoMsg message;
    const std::string text = std::string(prefix) + "-" + std::to_string(i);
    KvoStr data(text.c_str());
    KvoDlh header;
    char id[24] = {};
    std::snprintf(id, sizeof id, "%ld", i);
    std::memcpy(message.KVMD()->messageId, id, sizeof id);
    if (!header.setDestinationQueueName(destination) || !header.setDestinationQueueManagerName("QM1") ||
        !header.setPutApplicationName("payroll")) {
      return 1;
    }
    header.setReason(reason);
    // A negative reason puts the message as it was before it died: the
    // reference that a retried copy must equal.
    if (!message.writeItem(data) || (reason >= 0 && !message.writeItem(header)) || !queue.put(message)) {
      std::fprintf(stderr, "put: %s\n", kvoReasonName(queue.reasonCode()));
      return 1;
    }
  }
  return 0;
}

int dump(KvoAmqpConnection& connection, const char* queueName) {
  KvoAmqpQueue queue;
  if (!queue.open(connection, queueName)) {
    std::fprintf(stderr, "open %s: %s\n", queueName, kvoReasonName(queue.reasonCode()));
    return 1;
  }
  while (true) {
    KvoMsg message;
    KvoGmo options;
    if (!queue.get(message, options, KVAMQP_NO_WAIT)) {
      if (queue.reasonCode() == KVRC_AMQP_NO_MESSAGE) return 0;
      std::fprintf(stderr, "get: %s\n", kvoReasonName(queue.reasonCode()));
      return 1;
    }
    ::KVMD descriptor = *message.KVMD();
    descriptor.field96 = 0; // the backout count is the broker's
    const std::string format(static_cast<const char*>(message.format()));
    std::printf("%s %ld %ld %s %s\n", format.c_str(), message.encoding(), message.characterSet(),
                hex(&descriptor, sizeof descriptor).c_str(),
                hex(message.bufferPointer(), message.messageLength()).c_str());
  }
}

} // namespace

int main(int argc, char** argv) {
  KvoAmqpConnection connection;
  if (argc < 3 || !connect(connection)) return 2;
  const std::string command = argv[1];
  if (command == "put" && argc >= 7) {
    return put(connection, argv[2], argv[3], std::atol(argv[4]), argv[5], std::atol(argv[6]),
               argc > 7 ? std::atol(argv[7]) : 0);
  }
  if (command == "dump") return dump(connection, argv[2]);
  return 2;
}
