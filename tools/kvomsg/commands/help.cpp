// kvomsg help [COMMAND]: the tool's help, or a subcommand's, as --help
// prints it.

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "command.hpp"
#include "printable.hpp"
#include "status.hpp"
#include "suggest.hpp"

namespace kvomsg_tool {

namespace {

class HelpCommand : public Command {
public:
  HelpCommand() : Command("help", "Print this help, or a subcommand's (help COMMAND)") {}

  void setUp(CLI::App& command) override {
    command.add_option("COMMAND", name_, "The subcommand whose help to print")->type_name("");
  }

  int run(const CLI::App& command) override {
    const CLI::App* tool = command.get_parent();
    if (name_.empty()) {
      // Not tool->help(), which would give the help of this subcommand, the
      // one selected.
      std::cout << tool->get_formatter()->make_help(tool, tool->get_name(),
                                                    CLI::AppFormatMode::Normal);
      return kSuccess;
    }
    std::vector<std::string> names;
    for (const CLI::App* subcommand : tool->get_subcommands({})) {
      if (subcommand->get_name() == name_) {
        std::cout << subcommand->help(tool->get_name());
        return kSuccess;
      }
      names.push_back(subcommand->get_name());
    }
    std::cerr << "kvomsg help: no subcommand " << quotedText(name_) << didYouMean(name_, names)
              << " (kvomsg --help lists them)\n";
    return kUsageError;
  }

private:
  std::string name_;
};

} // namespace

std::unique_ptr<Command> makeHelpCommand() { return std::make_unique<HelpCommand>(); }

} // namespace kvomsg_tool
