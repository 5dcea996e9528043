// Dead letters handled per second: kvodlq retrying 1 KiB kvoi dead letters,
// against the floor, a plain rabbitmq-c loop that does the same broker work
// (get up to the prefetch, publish each to its destination with confirms,
// acknowledge), with the same prefetch, in the same run, interleaved.
//
//   kvodlq_bench KVODLQ [MESSAGES] [ROUNDS] [PREFETCH]
// The broker is the one named by the file in KVOI_BROKER_ENV (run it with
// scripts/kvoi-broker run -- ...); bench/dlq_run.sh does both.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <amqp.h>
#include <amqp_tcp_socket.h>

#include <kvoi/kvobin.hpp>
#include <kvoi/kvodlh.hpp>
#include <kvoi/kvomsg.hpp>

namespace {

constexpr amqp_channel_t kChannel = 1;
const char kDlq[] = "bench.dlq";
const char kDestination[] = "bench.dest";

// The settings from the broker file. main fills it before open() and runHandler() read it; a
// missing name reads as an empty string.
std::map<std::string, std::string> env;

// Does not return, so the code after a failed check needs no error path.
void die(const char* what) {
  std::fprintf(stderr, "kvodlq_bench: %s\n", what);
  std::exit(1);
}

void check(const amqp_rpc_reply_t& reply, const char* what) {
  if (reply.reply_type != AMQP_RESPONSE_NORMAL) die(what);
}

amqp_connection_state_t open() {
  amqp_connection_state_t c = amqp_new_connection();
  amqp_socket_t* socket = amqp_tcp_socket_new(c);
  if (amqp_socket_open(socket, "127.0.0.1", std::atoi(env["KVOI_BROKER_PORT_1"].c_str())) != 0) die("connect");
  std::ifstream pw(env["KVOI_BROKER_PASSWORD_FILE"]);
  std::string password;
  std::getline(pw, password);
  check(amqp_login(c, "/", 0, 131072, 0, AMQP_SASL_METHOD_PLAIN, env["KVOI_BROKER_USER"].c_str(),
                   password.c_str()),
        "login");
  amqp_channel_open(c, kChannel);
  check(amqp_get_rpc_reply(c), "channel");
  // From here the broker numbers this channel's publications from 1. main's seq follows that
  // numbering, so each publish on the channel must raise it by one.
  amqp_confirm_select(c, kChannel);
  check(amqp_get_rpc_reply(c), "confirm mode");
  return c;
}

void declare(amqp_connection_state_t c, const char* queue) {
  // Deleting first gives a new, empty queue whatever an earlier round or run left in it.
  amqp_queue_delete(c, kChannel, amqp_cstring_bytes(queue), 0, 0);
  check(amqp_get_rpc_reply(c), "delete");
  amqp_queue_declare(c, kChannel, amqp_cstring_bytes(queue), 0, 1, 0, 0, amqp_empty_table);
  check(amqp_get_rpc_reply(c), "declare");
}

// Waits until the broker has confirmed every message published up to seq.
void awaitConfirms(amqp_connection_state_t c, std::uint64_t seq) {
  // Restarts at 0 although seq is a running total: tags run on across the channel's life, so the
  // first new ack already carries a high one. After 5000 earlier messages, the next tag is 5001.
  std::uint64_t confirmed = 0;
  while (confirmed < seq) {
    amqp_frame_t frame;
    if (amqp_simple_wait_frame(c, &frame) != AMQP_STATUS_OK) die("wait for confirms");
    if (frame.frame_type != AMQP_FRAME_METHOD) continue;
    if (frame.payload.method.id == AMQP_BASIC_ACK_METHOD) {
      const auto* ack = static_cast<amqp_basic_ack_t*>(frame.payload.method.decoded);
      if (ack->multiple || ack->delivery_tag > confirmed) confirmed = ack->delivery_tag;
    } else if (frame.payload.method.id == AMQP_BASIC_NACK_METHOD) {
      die("a publication was refused");
    }
  }
}

// The dead-letter queue filled with kvoi dead letters of 1 KiB of data, in
// the broker layer's form.
void fill(amqp_connection_state_t c, long messages, std::uint64_t& seq) {
  std::vector<char> payload(1024, 'x');
  KvoBin data(payload.data(), static_cast<unsigned>(payload.size()));
  KvoMsg message;
  KvoDlh header;
  // The header is written after the data but ends up in front of it, which is the layout
  // floorLoop() relies on when it skips sizeof(KVDLH) bytes.
  if (!header.setDestinationQueueName(kDestination) || !message.writeItem(data) || !message.writeItem(header)) {
    die("build the dead letter");
  }
  // The entries, the descriptor and the body are pointed to, not copied, so they and message must
  // stay unchanged until the last publish.
  amqp_table_entry_t entries[4];
  entries[0].key = amqp_cstring_bytes("kvoi-descriptor");
  entries[0].value.kind = AMQP_FIELD_KIND_BYTES;
  entries[0].value.value.bytes = amqp_bytes_t{sizeof(KVMD), message.KVMD()};
  entries[1].key = amqp_cstring_bytes("kvoi-format");
  entries[1].value.kind = AMQP_FIELD_KIND_UTF8;
  entries[1].value.value.bytes = amqp_cstring_bytes("KVDEAD");
  entries[2].key = amqp_cstring_bytes("kvoi-encoding");
  entries[2].value.kind = AMQP_FIELD_KIND_I32;
  entries[2].value.value.i32 = 546;
  entries[3].key = amqp_cstring_bytes("kvoi-character-set");
  entries[3].value.kind = AMQP_FIELD_KIND_I32;
  entries[3].value.value.i32 = 0;
  amqp_basic_properties_t p{};
  p._flags = AMQP_BASIC_HEADERS_FLAG | AMQP_BASIC_DELIVERY_MODE_FLAG;
  // Persistent delivery, to match the durable queue.
  p.delivery_mode = 2;
  p.headers = {4, entries};
  const amqp_bytes_t body{message.messageLength(), message.bufferPointer()};
  for (long i = 0; i < messages; ++i) {
    if (amqp_basic_publish(c, kChannel, amqp_empty_bytes, amqp_cstring_bytes(kDlq), 0, 0, &p, body) != 0) {
      die("fill");
    }
    ++seq;
  }
  // Waits for all messages, so that the timing that follows starts with a full queue.
  awaitConfirms(c, seq);
}

// The floor: the broker work of a retry, and nothing else. As the handler
// does, it takes the prefetch first and publishes after, so that no
// confirmation arrives in the middle of a message being read.
void floorLoop(amqp_connection_state_t c, unsigned prefetch, std::uint64_t& seq) {
  // Slots are reused from batch to batch: got[i] belongs to tags[i] and is destroyed before the
  // next batch is read into it.
  std::vector<amqp_message_t> got(prefetch);
  std::vector<std::uint64_t> tags;
  while (true) {
    tags.clear();
    while (tags.size() < prefetch) {
      // The last argument asks for explicit acknowledgement, so the message stays with the broker
      // until the ack below.
      const amqp_rpc_reply_t reply = amqp_basic_get(c, kChannel, amqp_cstring_bytes(kDlq), 0);
      check(reply, "get");
      // Leaves just the inner loop, so a short batch is still handled. With 120 messages and a
      // prefetch of 50 the batches are 50, 50 and 20, and the next round finds nothing and
      // returns.
      if (reply.reply.id == AMQP_BASIC_GET_EMPTY_METHOD) break;
      tags.push_back(static_cast<amqp_basic_get_ok_t*>(reply.reply.decoded)->delivery_tag);
      check(amqp_read_message(c, kChannel, &got[tags.size() - 1], 0), "read");
    }
    if (tags.empty()) return;
    for (std::size_t i = 0; i < tags.size(); ++i) {
      amqp_message_t& m = got[i];
      // The data behind the header, as a retry puts it back.
      const amqp_bytes_t body{m.body.len - sizeof(KVDLH), static_cast<char*>(m.body.bytes) + sizeof(KVDLH)};
      if (amqp_basic_publish(c, kChannel, amqp_empty_bytes, amqp_cstring_bytes(kDestination), 1, 0,
                             &m.properties, body) != 0) {
        die("publish");
      }
      ++seq;
    }
    // Confirm before acknowledging: if the process stops in between, a message may be delivered
    // twice but is not lost.
    awaitConfirms(c, seq);
    for (std::size_t i = 0; i < tags.size(); ++i) {
      if (amqp_basic_ack(c, kChannel, tags[i], 0) != 0) die("ack");
      // Body and properties of the publication point into this message, so it can go only after
      // publishing.
      amqp_destroy_message(&got[i]);
    }
  }
}

double seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void runHandler(const char* kvodlq, const std::string& rules, unsigned prefetch) {
  // The child inherits unwritten output, and its freopen() would flush it, printing table rows
  // twice.
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string p = std::to_string(prefetch);
    const std::string connection = "127.0.0.1(" + env["KVOI_BROKER_PORT_1"] + ")";
    if (std::freopen("/dev/null", "w", stdout) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr) {
      _exit(127);
    }
    // Returns only if the program could not be started; the child then leaves with 127, which the
    // parent treats as a failure. _exit() skips the parent's exit handlers and buffers.
    execl(kvodlq, kvodlq, "--queue", kDlq, "--rules", rules.c_str(), "--connection", connection.c_str(),
          "--user", env["KVOI_BROKER_USER"].c_str(), "--password-file", env["KVOI_BROKER_PASSWORD_FILE"].c_str(),
          "--prefetch", p.c_str(), "--once", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  // A failed fork is tested first, since waitpid() with -1 would wait for any child. Death by
  // signal counts as failure too.
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    die("kvodlq failed");
  }
}

long depth(amqp_connection_state_t c, const char* queue) {
  const amqp_queue_declare_ok_t* ok =
      amqp_queue_declare(c, kChannel, amqp_cstring_bytes(queue), 1, 0, 0, 0, amqp_empty_table);
  // Must come before ok is read, as ok is null when the call failed.
  check(amqp_get_rpc_reply(c), "depth");
  return static_cast<long>(ok->message_count);
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) die("usage: kvodlq_bench KVODLQ [MESSAGES] [ROUNDS] [PREFETCH]");
  const char* file = std::getenv("KVOI_BROKER_ENV");
  std::ifstream in(file == nullptr ? "" : file);
  for (std::string line; std::getline(in, line);) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value = line.substr(eq + 1);
    if (value.size() >= 2 && value.front() == '\'') value = value.substr(1, value.size() - 2);
    env[line.substr(0, eq)] = value;
  }
  const long messages = argc > 2 ? std::atol(argv[2]) : 5000;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
  const unsigned prefetch = argc > 4 ? static_cast<unsigned>(std::atoi(argv[4])) : 50;
  // The process id keeps runs at the same time from sharing a rules file.
  const std::string rules = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                            "/kvodlq_bench_" + std::to_string(getpid()) + ".rules";
  // The temporary stream closes at the end of the statement, so the rules are on file before the
  // handler starts.
  std::ofstream(rules) << "action=retry\n";

  amqp_connection_state_t c = open();
  // Kept across rounds, because they share one channel and its numbering.
  std::uint64_t seq = 0;
  double handlerTime = 0;
  double floorTime = 0;
  std::printf("| round | kvodlq msg/s | floor msg/s | ratio |\n|---|---|---|---|\n");
  for (int round = 1; round <= rounds; ++round) {
    declare(c, kDlq);
    declare(c, kDestination);
    fill(c, messages, seq);
    auto start = std::chrono::steady_clock::now();
    runHandler(argv[1], rules, prefetch);
    // Includes starting the handler process and its connection; the floor runs on a connection
    // already open. More messages make that share smaller.
    const double h = seconds(start);
    if (depth(c, kDestination) != messages || depth(c, kDlq) != 0) die("kvodlq left messages behind");

    // Both queues are renewed and refilled, so the floor meets the same load as the handler did.
    declare(c, kDlq);
    declare(c, kDestination);
    fill(c, messages, seq);
    start = std::chrono::steady_clock::now();
    floorLoop(c, prefetch, seq);
    const double f = seconds(start);
    if (depth(c, kDestination) != messages) die("the floor left messages behind");
    handlerTime += h;
    floorTime += f;
    // The ratio is the handler's rate over the floor's, which comes to f / h for equal message
    // counts. 5000 messages in h = 2.5 s and f = 2.0 s give 2000, 2500 and 0.80.
    std::printf("| %d | %.0f | %.0f | %.2f |\n", round, messages / h, messages / f, f / h);
  }
  // Rates over the summed times, not a mean of the rounds' rates, so slower rounds weigh more.
  std::printf("| all | %.0f | %.0f | %.2f |\n", rounds * messages / handlerTime, rounds * messages / floorTime,
              floorTime / handlerTime);
  std::remove(rules.c_str());
  amqp_connection_close(c, AMQP_REPLY_SUCCESS);
  amqp_destroy_connection(c);
  return 0;
}
