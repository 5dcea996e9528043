/*
 * Binds the arguments and flags that several subcommands share to variables the caller owns, which
 * must still exist when the command line is parsed, and refuses a list of paths that would read
 * standard input twice.
 */
#include "command.hpp"

#include <algorithm>
#include <iostream>

#include <CLI/CLI.hpp>

#include "status.hpp"

namespace kvomsg_tool {

void addMessageFileArgument(CLI::App& command, std::string& path) {
  command.add_option("FILE", path, "The message file, - for standard input")
      ->required()
      ->type_name("");
}

void addOutputOption(CLI::App& command, std::string& path) {
  command.add_option("-o,--output", path, "The message file to write, - for standard output")
      ->required()
      ->type_name("FILE");
}

void addJsonFlag(CLI::App& command, bool& json, const std::string& description) {
  command.add_flag("--json", json, description);
}

int refuseStandardInputTwice(const char* command, const std::vector<std::string>& paths) {
  // A single "-" passes: "a.kvm", "-" counts 1, while "-", "a.kvm", "-" counts 2 and is refused.
  if (std::count(paths.begin(), paths.end(), "-") > 1) {
    std::cerr << "kvomsg " << command
              << ": - is given more than once: standard input can be read only once\n";
    return kUsageError;
  }
  return kSuccess;
}

} // namespace kvomsg_tool
