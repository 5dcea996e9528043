// kvomsg version (and kvomsg --version): the versions of the tool and of the
// library it has loaded.

#include <iostream>
#include <memory>

#include <CLI/CLI.hpp>
#include <kvoi/kvover.hpp>

#include "command.hpp"
#include "status.hpp"

namespace kvomsg_tool {

namespace {

class VersionCommand : public Command {
public:
  VersionCommand() : Command("version", "Print the versions of the tool and the library") {}

  void setUp(CLI::App&) override {}

  int run(const CLI::App&) override {
    std::cout << "kvomsg " << KVOMSG_VERSION << "\n"
              << "kvoi library " << kvoVersion() << "\n";
    return kSuccess;
  }
};

} // namespace

std::unique_ptr<Command> makeVersionCommand() { return std::make_unique<VersionCommand>(); }

} // namespace kvomsg_tool
