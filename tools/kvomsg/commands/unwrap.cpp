// kvomsg unwrap: the first header, or every header, taken off a message; the
// rest written, and what was taken off printed.

#include <iostream>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "command.hpp"
#include "command_steps.hpp"
#include "msgfile.hpp"
#include "unwrap.hpp"

namespace kvomsg_tool {

namespace {

class UnwrapCommand : public Command {
public:
  UnwrapCommand()
      : Command("unwrap",
                "Take the first header off a message, or every header, and write the rest") {}

  void setUp(CLI::App& command) override {
    addMessageFileArgument(command, path_);
    addOutputOption(command, output_);
    command.add_flag("--all", all_, "Take off every header, down to the application data");
    addJsonFlag(command, json_, "Print what was taken off as one JSON document");
    command.footer(
        "The message written has the data after the headers, and the format, encoding\n"
        "and character set that the last header taken off handed on. The headers' fields\n"
        "are printed, and for a dead-letter header the queue and queue manager the\n"
        "message was going to; with -o - they go to standard error. A message whose\n"
        "first item is no header is refused (1).");
  }

  int run(const CLI::App&) override {
    InputFile file;
    Message message;
    int status = openAndAdopt("unwrap", path_, file, message);
    if (status != kSuccess) {
      return status;
    }
    const UnwrapResult result = unwrapMessage(message, all_);
    if (result.failed) {
      printReadFailure("unwrap", path_, result.number, result.failure);
      return itemFailure(result.failure.codes);
    }
    if (!result.problem.empty()) {
      std::cerr << "kvomsg unwrap: " << displayName(path_) << ": " << result.problem << "\n";
      return kItemFailed;
    }
    OutputFile output;
    status = openOutput("unwrap", output_, output);
    if (status != kSuccess) {
      return status;
    }
    const unsigned dataLength = message.messageLength() - result.dataOffset;
    std::string why;
    if (!output.write(&result.descriptor, kDescriptorLength, why) ||
        (dataLength > 0 &&
         !output.write(message.bufferPointer() + result.dataOffset, dataLength, why)) ||
        !output.commit(why)) {
      std::cerr << "kvomsg unwrap: " << why << "\n";
      return kFileError;
    }
    // The headers are read again to be printed, one at a time, so that a long
    // chain is never held; the message file may itself be on standard output.
    std::ostream& out = output.writesStandardOutput() ? std::cerr : std::cout;
    const std::unique_ptr<UnwrapPrinter> printer =
        json_ ? makeUnwrapJsonPrinter(out) : makeUnwrapTextPrinter(out);
    Message again;
    status = adoptFile("unwrap", path_, file, again);
    if (status != kSuccess) {
      return status;
    }
    const UnwrapResult printed =
        unwrapMessage(again, all_, [&printer](std::size_t number, const ShownItem& header) {
          printer->header(number, header);
        });
    if (printed.failed) {
      // Only a value that could not be made can fail the second reading.
      printReadFailure("unwrap", path_, printed.number, printed.failure);
      return itemFailure(printed.failure.codes);
    }
    printer->finish(result, output_, dataLength);
    return kSuccess;
  }

private:
  std::string path_;
  std::string output_;
  bool all_ = false;
  bool json_ = false;
};

} // namespace

std::unique_ptr<Command> makeUnwrapCommand() { return std::make_unique<UnwrapCommand>(); }

} // namespace kvomsg_tool
