// kvomsg show: a message file's descriptor and every item of its chain.

#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "command.hpp"
#include "command_steps.hpp"

namespace kvomsg_tool {

namespace {

// setUp hands references to path_ and json_ to the option helpers, so this object has to outlive
// the parse, and run may read the two only after it.
class ShowCommand : public Command {
public:
  ShowCommand()
      : Command("show",
                "Show a message file: the descriptor and every item of the chain, in order") {}

  void setUp(CLI::App& command) override {
    addMessageFileArgument(command, path_);
    addJsonFlag(command, json_, "Print one JSON document instead of lines");
    command.footer("Exits with 1, after what it could read, when an item cannot be read.");
  }

  // The App is ignored because both settings already sit in members; what showFile returns becomes
  // the exit status.
  int run(const CLI::App&) override { return showFile("show", path_, json_); }

private:
  std::string path_;
  bool json_ = false;
};

} // namespace

std::unique_ptr<Command> makeShowCommand() { return std::make_unique<ShowCommand>(); }

} // namespace kvomsg_tool
