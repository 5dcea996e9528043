#include "cli.hpp"

#include <cstdint>
#include <iostream>
#include <iterator>
#include <map>

#include <CLI/CLI.hpp>
#include <kvoi/kvover.hpp>

#include "commands.hpp"
#include "fields.hpp"
#include "input_file.hpp"
#include "suggest.hpp"
#include "message.hpp"
#include "msgfile.hpp"

namespace kvomsg_tool {

namespace {

// The build options of the items, in the order in which the help lists them.
const char* const kHeaderOptions[] = {"dlh", "rfh", "tih", "hih", "wih"};

// A header option and its values, one for each time it was given.
struct HeaderOption {
  const CLI::Option* option = nullptr;
  const ItemKind* kind = nullptr;
  std::vector<std::string> values;
};

// The options that build and wrap share: the descriptor's settings and the
// headers.
struct HeaderOptions {
  std::vector<std::string> descriptor;
  HeaderOption headers[std::size(kHeaderOptions)];
};

struct BuildOptions {
  std::string output;
  std::string text;
  std::string bytesFile;
  std::vector<std::string> trigger;
  bool empty = false;
  HeaderOptions headers;
};

struct WrapOptions {
  std::string input;
  std::string output;
  HeaderOptions headers;
};

// "  --dlh (KvoDlh)", then a line for each field with its width and form.
std::string fieldLines(const std::string& option, const std::string& className) {
  constexpr std::size_t kNameColumn = 36;
  std::string text = "  " + option + " (" + className + ")\n";
  for (const SettableField& field : settableFields(className)) {
    std::string line = "      " + field.name;
    line.append(line.size() < kNameColumn ? kNameColumn - line.size() : 1, ' ');
    text += line + describeForm(field.form) + "\n";
  }
  return text;
}

std::string buildFooter() {
  std::string footer =
      "Headers are written in the order given, innermost first: the first one given\n"
      "comes right before the application data, the last one first in the message.\n"
      "Without data (--text, --bytes or --trigger) the build asks for them, unless\n"
      "--empty says that the message has none.\n"
      "SETTINGS are field=value pairs separated by commas, named as the class's\n"
      "getters; \"\\,\" is a comma within a value. Integers are decimal; byte fields\n"
      "are hexadecimal digits, two for each byte, or none for zero bytes; a text\n"
      "longer than its field is cut, with a warning. The fields to set:\n";
  // The descriptor is no item; its field names come from its table alike.
  footer += fieldLines("--md", "KvoMsg");
  for (const ItemKind* kind : itemKinds()) {
    // --text and --bytes take the data itself.
    if (kind->isHeader() || kind->optionName() == std::string("trigger")) {
      footer += fieldLines(std::string("--") + kind->optionName(), kind->className());
    }
  }
  return footer;
}

// Settings from every occurrence of an option, in order.
bool collectSettings(const std::vector<std::string>& values, std::vector<Setting>& settings) {
  for (const std::string& value : values) {
    std::string why;
    std::vector<Setting> more;
    if (!parseSettings(value, more, why)) {
      std::cerr << "kvomsg build: " << why << "\n";
      return false;
    }
    settings.insert(settings.end(), more.begin(), more.end());
  }
  return true;
}

// The descriptor settings and the headers from the parsed options: the
// headers in the order their options appeared, each occurrence a header of
// its own. False, after saying why, for a setting that does not parse.
bool collectHeaders(const CLI::App& command, const HeaderOptions& options, BuildRequest& request) {
  if (!collectSettings(options.descriptor, request.descriptor)) {
    return false;
  }
  std::map<const CLI::Option*, std::size_t> occurrences;
  for (const CLI::Option* option : command.parse_order()) {
    for (const HeaderOption& header : options.headers) {
      if (header.option != nullptr && header.option == option) {
        ItemRequest item;
        item.kind = header.kind;
        if (!collectSettings({header.values.at(occurrences[option]++)}, item.settings)) {
          return false;
        }
        request.headers.push_back(item);
      }
    }
  }
  return true;
}

// The build request from the parsed options.
int runBuild(const CLI::App& command, BuildOptions& options) {
  BuildRequest request;
  // Holds the bytes of --bytes until the message is written.
  InputFile bytesFile;
  if (!collectHeaders(command, options.headers, request)) {
    return kUsageError;
  }
  if (command.count("--text") > 0) {
    request.hasData = true;
    request.data = {itemKindForOption("text"), {{"text", options.text}}};
  } else if (command.count("--bytes") > 0) {
    std::string why;
    switch (bytesFile.open(options.bytesFile, kLongestMessageFile - kDescriptorLength, why)) {
    case InputFile::Result::Opened:
      break;
    case InputFile::Result::TooLarge:
      std::cerr << "kvomsg build: --bytes " << why << ", the most data a message file holds\n";
      return kItemFailed;
    case InputFile::Result::SystemError:
      std::cerr << "kvomsg build: --bytes " << why << "\n";
      return kFileError;
    }
    request.hasData = true;
    request.data = {itemKindForOption("bytes"), {}};
    request.dataBytes = bytesFile.data();
    request.dataByteCount = bytesFile.size();
  } else if (command.count("--trigger") > 0) {
    request.hasData = true;
    request.data.kind = itemKindForOption("trigger");
    if (!collectSettings(options.trigger, request.data.settings)) {
      return kUsageError;
    }
  }
  if (!request.hasData && !options.empty) {
    std::cerr << "kvomsg build: no application data: give --text TEXT, --bytes FILE or "
                 "--trigger [SETTINGS], or --empty for a message without data\n";
    return kUsageError;
  }
  return buildCommand(request, options.output);
}

void addHeaderOptions(CLI::App& command, HeaderOptions& options) {
  command.add_option("--md", options.descriptor, "Settings of the message descriptor (KvoMsg)")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->type_name("SETTINGS");
  for (std::size_t at = 0; at < std::size(kHeaderOptions); ++at) {
    const ItemKind* kind = itemKindForOption(kHeaderOptions[at]);
    if (kind == nullptr) {
      continue;
    }
    HeaderOption& header = options.headers[at];
    header.kind = kind;
    header.option =
        command
            .add_option(std::string("--") + kHeaderOptions[at], header.values,
                        std::string("A ") + kind->description() + " (" + kind->className() + ")")
            ->expected(0, 1)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
            ->type_name("[SETTINGS]");
  }
}

CLI::App* addBuild(CLI::App& app, BuildOptions& options) {
  CLI::App* build = app.add_subcommand(
      "build", "Build a message file: the application data, then headers in front of it");
  build
      ->add_option("-o,--output", options.output,
                   "The message file to write, - for standard output")
      ->required()
      ->type_name("FILE");
  CLI::Option* text =
      build->add_option("--text", options.text, "A string (KvoStr) of any length as data")
          ->type_name("TEXT");
  CLI::Option* bytes = build
                           ->add_option("--bytes", options.bytesFile,
                                        "A file's bytes (KvoBin) as data, - for standard input")
                           ->type_name("FILE");
  CLI::Option* trigger =
      build->add_option("--trigger", options.trigger, "A trigger message (KvoTrg) as data")
          ->expected(0, 1)
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
          ->type_name("[SETTINGS]");
  CLI::Option* empty =
      build->add_flag("--empty", options.empty, "No data: headers, if any, in front of nothing");
  text->excludes(bytes)->excludes(trigger)->excludes(empty);
  bytes->excludes(trigger)->excludes(empty);
  trigger->excludes(empty);
  addHeaderOptions(*build, options.headers);
  build->footer(buildFooter());
  return build;
}

int runWrap(const CLI::App& command, WrapOptions& options) {
  BuildRequest request;
  if (!collectHeaders(command, options.headers, request)) {
    return kUsageError;
  }
  return wrapCommand(options.input, request, options.output);
}

CLI::App* addWrap(CLI::App& app, WrapOptions& options) {
  CLI::App* wrap = app.add_subcommand(
      "wrap", "Put headers in front of the message in a file, with the settings of build");
  wrap->add_option("FILE", options.input, "The message file, - for standard input")
      ->required()
      ->type_name("");
  wrap->add_option("-o,--output", options.output,
                   "The message file to write, - for standard output")
      ->required()
      ->type_name("FILE");
  addHeaderOptions(*wrap, options.headers);
  wrap->footer("Headers are put in front in the order given, as build puts them in front of its\n"
               "data: the last one given comes first. --md settings apply to the descriptor\n"
               "first. \"kvomsg build --help\" lists the fields.");
  return wrap;
}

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
      std::cerr << prefix << ": unknown option \"" << name << "\""
                << didYouMean(name, optionNames(command != nullptr ? *command : app)) << " ("
                << help << " lists the options)\n";
      return;
    }
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&error) == nullptr || extras.empty()) {
    std::cerr << prefix << ": " << error.what() << " (" << help << " says more)\n";
  } else if (command == nullptr) {
    std::cerr << prefix << ": unknown subcommand \"" << extras.front() << "\""
              << didYouMean(extras.front(), subcommandNames(app)) << " (the subcommands are "
              << joinedNames(subcommandNames(app)) << ")\n";
  } else {
    std::cerr << prefix << ": unexpected argument \"" << extras.front() << "\" (" << help
              << " says what it takes)\n";
  }
}

// The version the tool was built as, then that of the library it has loaded.
void printVersion() {
  std::cout << "kvomsg " << KVOMSG_VERSION << "\n"
            << "kvoi library " << kvoVersion() << "\n";
}

} // namespace

bool parseSettings(const std::string& text, std::vector<Setting>& settings, std::string& why) {
  settings.clear();
  if (text.empty()) {
    return true;
  }
  std::vector<std::string> pieces(1);
  std::vector<std::size_t> equals(1, std::string::npos);
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '\\' && at + 1 < text.size()) {
      pieces.back() += text[++at];
    } else if (c == ',') {
      pieces.emplace_back();
      equals.push_back(std::string::npos);
    } else {
      if (c == '=' && equals.back() == std::string::npos) {
        equals.back() = pieces.back().size();
      }
      pieces.back() += c;
    }
  }
  for (std::size_t at = 0; at < pieces.size(); ++at) {
    if (equals[at] == std::string::npos || equals[at] == 0) {
      why = "\"" + pieces[at] + "\" is not a setting of the form field=value";
      return false;
    }
    settings.push_back({pieces[at].substr(0, equals[at]), pieces[at].substr(equals[at] + 1)});
  }
  return true;
}

int runCommandLine(int argc, char** argv) {
  CLI::App app{"Builds, shows and checks kvoi message files: the 364-byte message descriptor\n"
               "(KVMD) followed by the message data.",
               "kvomsg"};
  app.require_subcommand(0, 1);
  bool versionFlag = false;
  app.add_flag("--version", versionFlag, "Print the versions of the tool and the library");

  BuildOptions buildOptions;
  CLI::App* build = addBuild(app, buildOptions);

  std::string showPath;
  bool showJson = false;
  CLI::App* show = app.add_subcommand(
      "show", "Show a message file: the descriptor and every item of the chain, in order");
  show->add_option("FILE", showPath, "The message file, - for standard input")
      ->required()
      ->type_name("");
  show->add_flag("--json", showJson, "Print one JSON document instead of lines");
  show->footer("Exits with 1, after what it could read, when an item cannot be read.");

  WrapOptions wrapOptions;
  CLI::App* wrap = addWrap(app, wrapOptions);

  std::string unwrapPath;
  std::string unwrapOutput;
  bool unwrapAll = false;
  bool unwrapJson = false;
  CLI::App* unwrap = app.add_subcommand(
      "unwrap", "Take the first header off a message, or every header, and write the rest");
  unwrap->add_option("FILE", unwrapPath, "The message file, - for standard input")
      ->required()
      ->type_name("");
  unwrap
      ->add_option("-o,--output", unwrapOutput, "The message file to write, - for standard output")
      ->required()
      ->type_name("FILE");
  unwrap->add_flag("--all", unwrapAll, "Take off every header, down to the application data");
  unwrap->add_flag("--json", unwrapJson, "Print what was taken off as one JSON document");
  unwrap->footer("The message written has the data after the headers, and the format, encoding\n"
                 "and character set that the last header taken off handed on. The headers' fields\n"
                 "are printed, and for a dead-letter header the queue and queue manager the\n"
                 "message was going to; with -o - they go to standard error. A message whose\n"
                 "first item is no header is refused (1).");

  std::vector<std::string> checkPaths;
  bool checkJson = false;
  CLI::App* check = app.add_subcommand(
      "check", "Check message files: whether each reads, item after item, to its end");
  check->add_option("FILE", checkPaths, "Message files, or folders of them; - for standard input")
      ->required()
      ->type_name("");
  check->add_flag("--json", checkJson, "One JSON object per line instead of text");
  check->footer("One line per file, then a summary. Exits with 0 when every file reads to its\n"
                "end, 1 when one is damaged (an item cannot be read, bytes follow the\n"
                "application data, or it is no message), 3 when one cannot be read at all\n"
                "(a folder that cannot be listed included) or there is no file to check.");

  std::string demoPath;
  CLI::App* demo =
      app.add_subcommand("demo", "Write a sample message to a temporary file and show it");
  demo->add_option("-o,--output", demoPath, "Write it here instead")->type_name("FILE");

  CLI::App* version =
      app.add_subcommand("version", "Print the versions of the tool and the library");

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
  if (versionFlag || version->parsed()) {
    printVersion();
    return kSuccess;
  }
  if (build->parsed()) {
    return runBuild(*build, buildOptions);
  }
  if (show->parsed()) {
    return showCommand(showPath, showJson);
  }
  if (demo->parsed()) {
    return demoCommand(demoPath);
  }
  if (wrap->parsed()) {
    return runWrap(*wrap, wrapOptions);
  }
  if (unwrap->parsed()) {
    return unwrapCommand(unwrapPath, unwrapOutput, unwrapAll, unwrapJson);
  }
  if (check->parsed()) {
    return checkCommand(checkPaths, checkJson);
  }
  std::cerr << "kvomsg: a subcommand is required: " << joinedNames(subcommandNames(app))
            << " (kvomsg --help says more)\n";
  return kUsageError;
}

} // namespace kvomsg_tool
