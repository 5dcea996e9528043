#include "cli.hpp"

#include <iostream>
#include <iterator>
#include <map>

#include <CLI/CLI.hpp>

#include "commands.hpp"
#include "fields.hpp"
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

struct BuildOptions {
  std::string output;
  std::string text;
  std::string bytesFile;
  std::vector<std::string> trigger;
  std::vector<std::string> descriptor;
  HeaderOption headers[std::size(kHeaderOptions)];
};

// "  --dlh (KvoDlh): a, b, c" with the names wrapped to the help's width.
std::string fieldLine(const std::string& option, const std::vector<std::string>& names) {
  constexpr std::size_t kWidth = 80;
  const std::string indent(6, ' ');
  std::string text = "  " + option + ":";
  std::size_t lineStart = 0;
  for (std::size_t at = 0; at < names.size(); ++at) {
    const std::string word = " " + names[at] + (at + 1 < names.size() ? "," : "");
    if (text.size() - lineStart + word.size() > kWidth) {
      text += "\n" + indent;
      lineStart = text.size() - indent.size();
      text += word.substr(1);
    } else {
      text += word;
    }
  }
  return text + "\n";
}

std::string buildFooter() {
  std::string footer =
      "Headers are written in the order given, innermost first: the first one given\n"
      "comes right before the application data, the last one first in the message.\n"
      "SETTINGS are field=value pairs separated by commas, named as the class's\n"
      "getters; integers in decimal, byte fields in hexadecimal digits (empty for\n"
      "zero bytes); \"\\,\" is a comma within a value. The fields to set:\n";
  // The descriptor is no item; its field names come from its table alike.
  footer += fieldLine("--md (KvoMsg)", settableNames<Message>());
  for (const ItemKind* kind : itemKinds()) {
    // --text and --bytes take the data itself.
    if (kind->isHeader() || kind->optionName() == std::string("trigger")) {
      footer += fieldLine(std::string("--") + kind->optionName() + " (" + kind->className() + ")",
                          kind->settableFieldNames());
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

// The build request from the parsed options: the headers in the order their
// options appeared, each occurrence a header of its own.
int runBuild(const CLI::App& command, BuildOptions& options) {
  BuildRequest request;
  if (!collectSettings(options.descriptor, request.descriptor)) {
    return kUsageError;
  }
  if (command.count("--text") > 0) {
    request.hasData = true;
    request.data = {itemKindForOption("text"), {{"text", options.text}}};
  } else if (command.count("--bytes") > 0) {
    std::vector<unsigned char> bytes;
    std::string why;
    if (!readFile(options.bytesFile, bytes, why)) {
      std::cerr << "kvomsg build: " << why << "\n";
      return kFileError;
    }
    request.hasData = true;
    request.data = {itemKindForOption("bytes"), {{"bytes", hexDigits(bytes)}}};
  } else if (command.count("--trigger") > 0) {
    request.hasData = true;
    request.data.kind = itemKindForOption("trigger");
    if (!collectSettings(options.trigger, request.data.settings)) {
      return kUsageError;
    }
  }
  std::map<const CLI::Option*, std::size_t> occurrences;
  for (const CLI::Option* option : command.parse_order()) {
    for (const HeaderOption& header : options.headers) {
      if (header.option != nullptr && header.option == option) {
        ItemRequest item;
        item.kind = header.kind;
        if (!collectSettings({header.values.at(occurrences[option]++)}, item.settings)) {
          return kUsageError;
        }
        request.headers.push_back(item);
      }
    }
  }
  return buildCommand(request, options.output);
}

CLI::App* addBuild(CLI::App& app, BuildOptions& options) {
  CLI::App* build = app.add_subcommand(
      "build", "Build a message file: the application data, then headers in front of it");
  build->add_option("-o,--output", options.output, "The message file to write")
      ->required()
      ->type_name("FILE");
  CLI::Option* text = build->add_option("--text", options.text, "A string (KvoStr) as data")
                          ->type_name("TEXT");
  CLI::Option* bytes =
      build->add_option("--bytes", options.bytesFile, "A file's bytes (KvoBin) as data")
          ->type_name("FILE");
  CLI::Option* trigger =
      build->add_option("--trigger", options.trigger, "A trigger message (KvoTrg) as data")
          ->expected(0, 1)
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
          ->type_name("[SETTINGS]");
  text->excludes(bytes)->excludes(trigger);
  bytes->excludes(trigger);
  build->add_option("--md", options.descriptor, "Settings of the message descriptor (KvoMsg)")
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
        build
            ->add_option(std::string("--") + kHeaderOptions[at], header.values,
                         std::string("A ") + kind->description() + " (" + kind->className() + ")")
            ->expected(0, 1)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
            ->type_name("[SETTINGS]");
  }
  build->footer(buildFooter());
  return build;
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
  app.require_subcommand(1);

  BuildOptions buildOptions;
  CLI::App* build = addBuild(app, buildOptions);

  std::string showPath;
  bool showJson = false;
  CLI::App* show = app.add_subcommand(
      "show", "Show a message file: the descriptor and every item of the chain, in order");
  show->add_option("FILE", showPath, "The message file")->required()->type_name("");
  show->add_flag("--json", showJson, "Print one JSON document instead of lines");
  show->footer("Exits with 1, after what it could read, when an item cannot be read.");

  std::string demoPath;
  CLI::App* demo =
      app.add_subcommand("demo", "Write a sample message to a temporary file and show it");
  demo->add_option("-o,--output", demoPath, "Write it here instead")->type_name("FILE");

  app.footer("Exit status: 0 success, 1 an item could not be read or built, 2 a wrong command\n"
             "line, 3 a file could not be read or written, 4 the tool itself failed.");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? kSuccess : kUsageError;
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
  return kUsageError;
}

} // namespace kvomsg_tool
