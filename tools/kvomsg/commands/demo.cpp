// kvomsg demo: a sample message written to a file and shown.

#include <iostream>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "build.hpp"
#include "command.hpp"
#include "command_steps.hpp"
#include "msgfile.hpp"

namespace kvomsg_tool {

namespace {

class DemoCommand : public Command {
public:
  DemoCommand() : Command("demo", "Write a sample message to a temporary file and show it") {}

  void setUp(CLI::App& command) override {
    command.add_option("-o,--output", path_, "Write it here instead")->type_name("FILE");
  }

  int run(const CLI::App&) override {
    std::string path = path_;
    std::string why;
    if (path == "-") {
      std::cerr << "kvomsg demo: -o takes a file name here: the demo shows the message on "
                   "standard output\n";
      return kUsageError;
    }
    if (path.empty() && !createTemporaryFile("kvomsg-demo-", ".kvm", path, why)) {
      std::cerr << "kvomsg demo: " << why << "\n";
      return kFileError;
    }
    Message message;
    const int status = buildAndWrite("demo", demoRequest(), path, message);
    if (status != kSuccess) {
      return status;
    }
    std::cout << "kvomsg demo: a string inside a reference message header inside a dead-letter\n"
                 "header, written to "
              << path << "\n(\"kvomsg show " << path
              << "\" shows it again, with --json as JSON)\n\n"
              << std::flush;
    return showFile("demo", path, false);
  }

private:
  std::string path_;
};

} // namespace

std::unique_ptr<Command> makeDemoCommand() { return std::make_unique<DemoCommand>(); }

} // namespace kvomsg_tool
