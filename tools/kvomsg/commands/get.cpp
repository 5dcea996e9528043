// kvomsg get: messages got from a queue on a broker, saved as message files.

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <sys/stat.h>

#include "broker_queue.hpp"
#include "command.hpp"
#include "command_steps.hpp"
#include "msgfile.hpp"
#include "printable.hpp"

namespace kvomsg_tool {

namespace {

// "000042.kvm": numbered so that a listing shows the order they were got in.
std::string numberedName(unsigned long number, unsigned long count) {
  // Zeros fill the number up to six digits, or to as many as the count has if that is more, so
  // that sorting by name is sorting by number. Number 42 of 100 gets four zeros; of 1000000000,
  // which has ten digits, it gets eight. The std::min keeps the unsigned subtraction from wrapping
  // should a number have more digits than the width.
  std::string digits = std::to_string(number);
  const std::size_t width = std::max<std::size_t>(6, std::to_string(count).size());
  return std::string(width - std::min(width, digits.size()), '0') + digits + ".kvm";
}

// Follows symbolic links, so a link to a folder counts as one. A path that is missing or cannot be
// examined gives false.
bool isDirectory(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// One run is one unit of work on the broker: the messages are got under sync point, each is saved
// as it arrives, and a single commit at the end takes them off the queue. Any failure before that,
// and --browse, end in a backout instead.
class GetCommand : public Command {
public:
  GetCommand() : Command("get", "Get messages from a queue on a broker into message files") {}

  void setUp(CLI::App& command) override {
    addBrokerOptions(command, settings_);
    command
        .add_option("-o,--output", output_,
                    "The message file (one message), a folder (several), or - for standard "
                    "output")
        ->required()
        ->type_name("OUT");
    // The lower bound of 1 means that the loop in run() asks the broker at least once.
    command.add_option("--count", count_, "Get up to N messages (default 1)")
        ->type_name("N")
        ->check(CLI::Range(1ul, 1000000000ul));
    command.add_option("--wait", wait_,
                       "Wait up to MS milliseconds for each message (default 0; -1 without end)")
        ->type_name("MS")
        ->check(CLI::Range(-1L, 2147483647L));
    command.add_flag("--browse", browse_, "Leave the messages on the queue");
    command.footer(
        "With --count above 1, or when OUT is a folder, each message is saved in OUT\n"
        "as 000001.kvm, 000002.kvm, ... in the order they were got (the folder is made\n"
        "when it is not there; a file of that name already there is not overwritten).\n"
        "The messages are taken off the queue only once every file is written; should\n"
        "anything fail before, they stay on the queue. --browse leaves them there in any\n"
        "case (the broker then counts them as delivered once more: their backout count\n"
        "goes up by one). Getting fewer than N messages within the wait is success; none\n"
        "at all is status 7. The password comes from --password-file or\n"
        "KVOMSG_PASSWORD, never from the command line.");
  }

  int run(const CLI::App&) override {
    const bool toStandardOutput = output_ == "-";
    // Decides between one file and numbered files. With --count 1 an existing folder gets
    // 000001.kvm in it, while any other name is the file itself; with --count 5 the name has to be
    // a folder, or is made into one.
    const bool toFolder = !toStandardOutput && (count_ > 1 || isDirectory(output_));
    if (toStandardOutput && count_ > 1) {
      std::cerr << "kvomsg get: standard output (-) takes one message; --count is " << count_
                << "\n";
      return kUsageError;
    }
    // Made before the broker is contacted, so a folder that cannot be made costs no message a
    // delivery. Only the last part of the path is created, so its parent must exist; a plain file
    // already at this path makes mkdir fail and ends the command too.
    if (toFolder && !isDirectory(output_) && mkdir(output_.c_str(), 0777) != 0) {
      std::cerr << "kvomsg get: cannot make the folder " << output_ << ": "
                << std::strerror(errno) << "\n";
      return kFileError;
    }
    KvoAmqpConnection connection;
    KvoAmqpQueue queue;
    int status = openBrokerQueue("get", settings_, connection, queue);
    if (status != kSuccess) {
      return status;
    }
    // Lines go where the message does not.
    std::ostream& lines = toStandardOutput ? std::cerr : std::cout;
    // Under sync point: the broker forgets the messages only at commit, after
    // every file is written.
    KvoGmo options;
    options.setSyncPointParticipation(1);
    unsigned long got = 0;
    for (unsigned long number = 1; number <= count_; ++number) {
      Message message;
      // The wait applies to each message anew: --count 3 --wait 1000 can take about three seconds
      // in all.
      if (!queue.get(message, options, wait_)) {
        // An empty queue is a normal end once something was got: with --count 5 and three messages
        // there, the fourth get fails, got is 3, and the loop leaves for the commit. With got at 0
        // the same reason is reported as a failure below, as is any other reason at any time.
        if (queue.reasonCode() == KVRC_AMQP_NO_MESSAGE && got > 0) {
          break;
        }
        std::cerr << "kvomsg get: " << brokerFailure(settings_, connection, queue) << "\n";
        (void)connection.backout();
        return brokerStatus(queue);
      }
      const std::string path =
          toFolder ? output_ + "/" + numberedName(number, count_) : output_;
      // The file has to be complete before the loop goes on, since the commit after the loop gives
      // up the broker's copy. When a save fails the backout covers all messages got in this run,
      // while files saved earlier in it stay where they are.
      status = save(message, path, toFolder);
      if (status != kSuccess) {
        (void)connection.backout();
        return status;
      }
      ++got;
      lines << "got message " << number << " from queue " << settings_.queue << " at "
            << static_cast<const char*>(connection.connectedAddress()) << ": "
            << outputName(path) << " (" << message.messageLength() << " bytes of data, format "
            << quotedText(static_cast<const char*>(message.format())) << ")\n";
    }
    // The condition is true when the call failed. The connection is passed twice because it is
    // also the object whose reason is reported here, where the loop above passes the queue.
    if (browse_ ? !connection.backout() : !connection.commit()) {
      std::cerr << "kvomsg get: " << brokerFailure(settings_, connection, connection)
                << (browse_ ? "" : "; the messages saved are still on the queue") << "\n";
      return brokerStatus(connection);
    }
    return kSuccess;
  }

private:
  // Returns kSuccess only after the file's own commit, which run() depends on before it commits to
  // the broker. fresh is set for numbered names in a folder; a file named by -o skips the test for
  // an existing one.
  static int save(const Message& message, const std::string& path, bool fresh) {
    struct stat existing {};
    // lstat looks at the name itself, so a symbolic link that points nowhere also counts as being
    // there.
    if (fresh && lstat(path.c_str(), &existing) == 0) {
      std::cerr << "kvomsg get: " << path << " is already there; it is not overwritten\n";
      return kFileError;
    }
    std::vector<unsigned char> bytes;
    std::string why;
    // The bytes are made before the output is opened, so a message that cannot be turned into a
    // file does not get as far as openOutput().
    if (!messageFileBytes(message, bytes, why)) {
      std::cerr << "kvomsg get: " << why << "\n";
      return itemFailure(message);
    }
    OutputFile file;
    const int status = openOutput("get", path, file);
    if (status != kSuccess) {
      return status;
    }
    // The commit is tried only when the write succeeded, and why then tells of whichever of the
    // two failed.
    if (!file.write(bytes.data(), bytes.size(), why) || !file.commit(why)) {
      std::cerr << "kvomsg get: " << why << "\n";
      return kFileError;
    }
    return kSuccess;
  }

  BrokerSettings settings_;
  std::string output_;
  unsigned long count_ = 1;
  long wait_ = 0;
  bool browse_ = false;
};

} // namespace

std::unique_ptr<Command> makeGetCommand() { return std::make_unique<GetCommand>(); }

} // namespace kvomsg_tool
