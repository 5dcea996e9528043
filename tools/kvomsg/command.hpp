#ifndef KVOMSG_COMMAND_HPP
#define KVOMSG_COMMAND_HPP

// One subcommand of kvomsg, and the options that several of them take alike.
// Each subcommand is a class in a file of its own under commands/, listed in
// commands.def; the driver (cli.cpp) sets every one up, parses the command
// line and runs the one that was given.

#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace kvomsg_tool {

class Command {
public:
  // name is the subcommand's name, summary its line in the tool's help.
  Command(const char* name, const char* summary) : name_(name), summary_(summary) {}
  virtual ~Command() = default;

  const char* name() const { return name_; }
  const char* summary() const { return summary_; }

  // Adds the subcommand's options and help to command, the subcommand that
  // the driver made under this name. The options are bound to the object's
  // members, which the parse fills.
  virtual void setUp(CLI::App& command) = 0;

  // Runs the subcommand, after the command line was parsed into command;
  // prints its output and gives the exit status.
  virtual int run(const CLI::App& command) = 0;

private:
  const char* name_;
  const char* summary_;
};

// FILE, the message file a command reads: required, "-" for standard input.
void addMessageFileArgument(CLI::App& command, std::string& path);

// -o,--output FILE, the message file a command writes: required, "-" for
// standard output.
void addOutputOption(CLI::App& command, std::string& path);

// --json, with what it prints instead of lines.
void addJsonFlag(CLI::App& command, bool& json, const std::string& description);

// Standard input can be read only once: a second "-" among a command's files
// would find it at its end. kUsageError with the reason on standard error
// when "-" is given more than once, kSuccess otherwise.
int refuseStandardInputTwice(const char* command, const std::vector<std::string>& paths);

// The subcommands, made by the functions that commands.def names.
#define KVOMSG_COMMAND(name) std::unique_ptr<Command> make##name##Command();
#include "commands.def"
#undef KVOMSG_COMMAND

} // namespace kvomsg_tool

#endif
