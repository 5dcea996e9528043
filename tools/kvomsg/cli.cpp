#include "cli.hpp"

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

std::string didYouMean(const std::string& word, const std::vector<std::string>& candidates) {
  const std::string match = closestMatch(word, candidates);
  return match.empty() ? "" : "; did you mean \"" + match + "\"?";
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
                << didYouMean(name, optionNames(command != nullptr ? *command : app)) << " ("
                << help << " lists the options)\n";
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

} // namespace

int runCommandLine(int argc, char** argv) {
  CLI::App app{"Builds, shows and checks kvoi message files: the 364-byte message descriptor\n"
               "(KVMD) followed by the message data.",
               "kvomsg"};
  app.require_subcommand(0, 1);
  bool versionFlag = false;
  app.add_flag("--version", versionFlag, "Print the versions of the tool and the library");

  // Each command with the subcommand it set up, in the order help lists them.
  struct Entry {
    std::unique_ptr<Command> command;
    CLI::App* app;
  };
  std::vector<Entry> commands;
#define KVOMSG_COMMAND(name) commands.push_back({make##name##Command(), nullptr});
#include "commands.def"
#undef KVOMSG_COMMAND
  for (Entry& entry : commands) {
    entry.app = app.add_subcommand(entry.command->name(), entry.command->summary());
    entry.command->setUp(*entry.app);
  }

  app.footer("Exit status: 0 success, 1 an item could not be read or built, 2 a wrong command\n"
             "line, 3 a file could not be read or written, 4 the tool itself failed (out of\n"
             "memory).");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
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
      return entry.command->run(*entry.app);
    }
  }
  std::cerr << "kvomsg: a subcommand is required: " << joinedNames(subcommandNames(app))
            << " (kvomsg --help says more)\n";
  return kUsageError;
}

} // namespace kvomsg_tool
