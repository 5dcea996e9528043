#include "command.hpp"

#include <CLI/CLI.hpp>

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

} // namespace kvomsg_tool
