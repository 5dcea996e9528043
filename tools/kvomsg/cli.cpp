#include "cli.hpp"

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "command.hpp"
#include "printable.hpp"
#include "standard_output.hpp"
#include "status.hpp"
#include "suggest.hpp"

namespace kvomsg_tool {

namespace {

std::vector<std::string> subcommandNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* command : app.get_subcommands({})) {
    names.push_back(command->get_name());
  }
  return names;
}

std::string joinedNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    text += (text.empty() ? "" : ", ") + name;
  }
  return text;
}

// Every name by which the command's options can be given: "--output", "-o".
std::vector<std::string> optionNames(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* option : command.get_options()) {
    for (const std::string& name : option->get_lnames()) {
      names.push_back("--" + name);
    }
    for (const std::string& name : option->get_snames()) {
      names.push_back("-" + name);
    }
  }
  return names;
}

// The subcommand whose arguments were being parsed, or null for the tool's own.
const CLI::App* commandInError(const CLI::App& app) {
  for (const CLI::App* command : app.get_subcommands({})) {
    if (command->parsed()) {
      return command;
    }
  }
  return nullptr;
}

// Says what was wrong with the command line, prefixed with "kvomsg" and the
// subcommand, naming unknown subcommands and options with the nearest
// that exists.
void reportParseError(const CLI::App& app, const CLI::ParseError& error) {
  // An option unknown before the subcommand is the tool's, not the
  // subcommand's, whose arguments came after it.
  for (const std::string& extra : app.remaining()) {
    if (extra.size() > 1 && extra[0] == '-') {
      const std::string name = extra.substr(0, extra.find('='));
      std::cerr << "kvomsg: unknown option " << quotedText(name)
                << didYouMean(name, optionNames(app))
                << " (the options before the subcommand are -h, --help, -V and --version; "
                   "kvomsg COMMAND --help lists a subcommand's)\n";
      return;
    }
  }
  const CLI::App* command = commandInError(app);
  const std::string prefix = command != nullptr ? "kvomsg " + command->get_name() : "kvomsg";
  const std::string help =
      command != nullptr ? "kvomsg " + command->get_name() + " --help" : "kvomsg --help";
  // An unknown option comes first, even where the parser found something
  // else missing: the option was most likely meant to give it.
  const std::vector<std::string> extras =
      command != nullptr ? command->remaining() : app.remaining();
  for (const std::string& extra : extras) {
    if (extra.size() > 1 && extra[0] == '-') {
      const std::string name = extra.substr(0, extra.find('='));
      std::cerr << prefix << ": unknown option " << quotedText(name)
                << didYouMean(name, optionNames(*command)) << " (" << help
                << " lists the options)\n";
      return;
    }
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&error) == nullptr || extras.empty()) {
    std::cerr << prefix << ": " << error.what() << " (" << help << " says more)\n";
  } else if (command == nullptr) {
    std::cerr << prefix << ": unknown subcommand " << quotedText(extras.front())
              << didYouMean(extras.front(), subcommandNames(app)) << " (the subcommands are "
              << joinedNames(subcommandNames(app)) << ")\n";
  } else {
    std::cerr << prefix << ": unexpected argument " << quotedText(extras.front()) << " (" << help
              << " says what it takes)\n";
  }
}

// The end of the tool's help; the subcommands' have footers of their own.
const char* const kToolFooter =
    "Examples:\n"
    "  kvomsg build -o msg.kvm --text \"order 4711\" --dlh destinationQueueName=ORDERS.IN\n"
    "  kvomsg show msg.kvm\n"
    "  kvomsg check saved/\n"
    "\n"
    "Exit status: 0 success, 1 an item could not be read or built (a damaged\n"
    "message), 2 a wrong command line, 3 a file could not be read or written, 4 the\n"
    "tool itself failed (out of memory), 5 an internal error of the tool; put and\n"
    "get: 6 the broker could not be reached or refused, 7 no message arrived within\n"
    "the wait. When more than one happens, the highest is given.";

// Each command with the subcommand it set up, in the order help lists them.
struct Entry {
  std::unique_ptr<Command> command;
  CLI::App* app;
};

// Parses the command line and runs the subcommand; sets name to the
// subcommand's, or leaves it empty for the tool's own help and errors.
int parseAndRun(CLI::App& app, std::vector<Entry>& commands, int argc, char** argv,
                std::string& name) {
  bool versionFlag = false;
  app.add_flag("-V,--version", versionFlag, "Print the versions of the tool and the library");
  for (Entry& entry : commands) {
    entry.app = app.add_subcommand(entry.command->name(), entry.command->summary());
    entry.command->setUp(*entry.app);
  }
  // Set after the subcommands are made, which would take it over otherwise.
  app.footer(kToolFooter);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    const CLI::App* command = commandInError(app);
    name = command != nullptr ? command->get_name() : "";
    return app.exit(help);
  } catch (const CLI::CallForAllHelp& help) {
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    reportParseError(app, error);
    return kUsageError;
  }
  for (Entry& entry : commands) {
    // --version is the version command given as an option, and comes first.
    if (versionFlag ? entry.app->get_name() == "version" : entry.app->parsed()) {
      name = entry.app->get_name();
      return entry.command->run(*entry.app);
    }
  }
  std::cerr << "kvomsg: a subcommand is required: " << joinedNames(subcommandNames(app))
            << " (kvomsg --help says more)\n";
  return kUsageError;
}

} // namespace

int runCommandLine(int argc, char** argv) {
  CLI::App app{"Builds, shows, wraps, unwraps and checks kvoi message files: the 364-byte\n"
               "message descriptor (KVMD) followed by the message data.",
               "kvomsg"};
  app.require_subcommand(0, 1);
  std::vector<Entry> commands;
#define KVOMSG_COMMAND(name) commands.push_back({make##name##Command(), nullptr});
#include "commands.def"
#undef KVOMSG_COMMAND
  std::string name;
  int status = parseAndRun(app, commands, argc, argv, name);
  // What was printed must have arrived: a full disk or a closed descriptor
  // behind standard output is a failed write, whatever else happened.
  const std::string failure = standardOutputFailure();
  if (!failure.empty()) {
    std::cerr << "kvomsg" << (name.empty() ? "" : " " + name)
              << ": standard output could not be written: " << failure << "\n";
    status = std::max(status, static_cast<int>(kFileError));
  }
  return status;
}

} // namespace kvomsg_tool
