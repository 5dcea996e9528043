// kvomsg wrap: headers put in front of the message in a file, with the
// settings of build.

#include <iostream>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "command.hpp"
#include "command_steps.hpp"
#include "msgfile.hpp"
#include "settings_options.hpp"

namespace kvomsg_tool {

namespace {

class WrapCommand : public Command {
public:
  WrapCommand()
      : Command("wrap",
                "Put headers in front of the message in a file, with the settings of build") {}

  void setUp(CLI::App& command) override {
    addMessageFileArgument(command, input_);
    addOutputOption(command, output_);
    addHeaderOptions(command, headers_);
    command.footer(
        "Headers are put in front in the order given, as build puts them in front of its\n"
        "data: the last one given comes first. --md settings apply to the descriptor\n"
        "first. \"kvomsg build --help\" lists the fields.");
  }

  // The settings are checked before a file is touched, and the output is opened last, so a usage
  // error or an input that does not load ends the command before openOutput is reached.
  int run(const CLI::App& command) override {
    BuildRequest request;
    if (!collectHeaders(command, headers_, request)) {
      return kUsageError;
    }
    // With no header there is nothing to put in front, so this counts as a usage error and not as
    // a plain copy of the input.
    if (request.headers.empty()) {
      std::cerr << "kvomsg wrap: no header to put in front: give one or more of --dlh, --rfh, "
                   "--tih, --hih and --wih\n";
      return kUsageError;
    }
    InputFile file;
    if (const int opened = openMessageFile("wrap", input_, file); opened != kSuccess) {
      return opened;
    }
    // The headers go in front of the data, which needs a buffer that can grow.
    Message message;
    std::string why;
    // On failure the text for the user comes back in why, while the codes stay in message, from
    // which itemFailure works out the exit status; message must therefore still be at hand here.
    if (!loadMessage(file.data(), file.size(), message, why)) {
      std::cerr << "kvomsg wrap: " << displayName(input_) << ": " << why << "\n";
      return itemFailure(message);
    }
    OutputFile output;
    if (const int opened = openOutput("wrap", output_, output); opened != kSuccess) {
      return opened;
    }
    // The loaded message takes the place of the data that the headers go in front of, and the
    // result is the exit status.
    return buildAndWrite("wrap", request, output, message);
  }

private:
  std::string input_;
  std::string output_;
  HeaderOptions headers_;
};

} // namespace

std::unique_ptr<Command> makeWrapCommand() { return std::make_unique<WrapCommand>(); }

} // namespace kvomsg_tool
