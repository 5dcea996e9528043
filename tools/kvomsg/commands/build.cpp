// kvomsg build: a message file from the application data and the headers in
// front of it, each given by its options.

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "command.hpp"
#include "command_steps.hpp"
#include "field_tables.hpp"
#include "msgfile.hpp"
#include "settings_options.hpp"

namespace kvomsg_tool {

namespace {

// "  --dlh (KvoDlh)", then a line for each field with its width and form.
std::string fieldLines(const std::string& option, const std::string& className) {
  // Counted from the start of the line, so the six spaces of indentation use up part of it.
  constexpr std::size_t kNameColumn = 36;
  std::string text = "  " + option + " (" + className + ")\n";
  for (const SettableField& field : settableFields(className)) {
    std::string line = "      " + field.name;
    // Pads with spaces until the description starts in column 36: a field name of 10 characters
    // makes a line of 16, which gets 20 more. A line of 36 or longer gets one space instead;
    // without that test the unsigned subtraction would wrap round to a huge count.
    line.append(line.size() < kNameColumn ? kNameColumn - line.size() : 1, ' ');
    text += line + describeForm(field.form) + "\n";
  }
  return text;
}

// The fixed text comes first, then the field lists, made from the same settableFields() tables at
// run time, so a field added to a table appears in the help without a change here.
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

// setUp() ties the members below to the options, and run() reads them once the command line is
// parsed. run() turns them into one BuildRequest, which buildAndWrite() makes into the message and
// writes to the output.
class BuildCommand : public Command {
public:
  BuildCommand()
      : Command("build",
                "Build a message file: the application data, then headers in front of it") {}

  void setUp(CLI::App& command) override {
    addOutputOption(command, output_);
    CLI::Option* text =
        command.add_option("--text", text_, "A string (KvoStr) of any length as data")
            ->type_name("TEXT");
    CLI::Option* bytes = command
                             .add_option("--bytes", bytesFile_,
                                         "A file's bytes (KvoBin) as data, - for standard input")
                             ->type_name("FILE");
    // Zero or one value for each occurrence, so a bare --trigger is accepted. TakeAll keeps the
    // values of a repeated --trigger instead of making the repetition an error.
    CLI::Option* trigger =
        command.add_option("--trigger", trigger_, "A trigger message (KvoTrg) as data")
            ->expected(0, 1)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
            ->type_name("[SETTINGS]");
    CLI::Option* empty =
        command.add_flag("--empty", empty_, "No data: headers, if any, in front of nothing");
    // An exclusion works in both directions, so each of the six pairs among the four options is
    // declared once. The if chain in run() relies on this: at most one kind of data can have been
    // given by then. A new data option has to exclude all of these too.
    text->excludes(bytes)->excludes(trigger)->excludes(empty);
    bytes->excludes(trigger)->excludes(empty);
    trigger->excludes(empty);
    addHeaderOptions(command, headers_);
    command.footer(buildFooter());
  }

  int run(const CLI::App& command) override {
    BuildRequest request;
    // Done before the output is opened, so a header setting that is refused ends the command
    // without reaching openOutput().
    if (!collectHeaders(command, headers_, request)) {
      return kUsageError;
    }
    // Asks whether an option was given, not whether its value is empty: --text "" leaves text_
    // empty but counts as 1, and builds a message whose data is an empty string.
    const bool hasData =
        command.count("--text") + command.count("--bytes") + command.count("--trigger") > 0;
    // Headers alone do not count as an answer: without data they still need --empty, so a
    // forgotten data option is reported and not built into a message without data.
    if (!hasData && !empty_) {
      std::cerr << "kvomsg build: no application data: give --text TEXT, --bytes FILE or "
                   "--trigger [SETTINGS], or --empty for a message without data\n";
      return kUsageError;
    }
    // The output is opened first, so that a long read of --bytes (standard
    // input, a pipe) is not spent on a file that cannot be written.
    OutputFile output;
    const int opened = openOutput("build", output_, output);
    if (opened != kSuccess) {
      return opened;
    }
    // Holds the bytes of --bytes until the message is written.
    InputFile bytesFile;
    if (command.count("--text") > 0) {
      request.hasData = true;
      // The text becomes the value of the one setting directly, without passing through
      // collectSettings(), so commas and equals signs in it are plain characters: "a,b=c" stays
      // one string.
      request.data = {itemKindForOption("text"), {{"text", text_}}};
    } else if (command.count("--bytes") > 0) {
      const int opened = openBytes(bytesFile);
      if (opened != kSuccess) {
        return opened;
      }
      request.hasData = true;
      // This item has no settings; its content goes into the request as a pointer with an explicit
      // length.
      request.data = {itemKindForOption("bytes"), {}};
      request.dataBytes = bytesFile.data();
      request.dataByteCount = bytesFile.size();
    } else if (command.count("--trigger") > 0) {
      request.hasData = true;
      request.data.kind = itemKindForOption("trigger");
      // Unlike the header settings, these are parsed after the output is opened; a setting that is
      // refused returns before anything is built.
      if (!collectSettings("build", trigger_, request.data.settings)) {
        return kUsageError;
      }
    }
    Message message;
    // With --empty none of the branches above has run, so the request goes on with its headers
    // alone, if it has any.
    return buildAndWrite("build", request, output, message);
  }

private:
  // Opens the file of --bytes, up to the most data a message file holds.
  int openBytes(InputFile& file) const {
    std::string why;
    // The descriptor takes its share of the longest message file, so the data may use only what
    // remains. Headers are not counted in this limit. The switch has no default, which lets a
    // compiler warn when a new Result is not handled here.
    switch (file.open(bytesFile_, kLongestMessageFile - kDescriptorLength, why)) {
    case InputFile::Result::Opened:
      return kSuccess;
    case InputFile::Result::TooLarge:
      std::cerr << "kvomsg build: --bytes " << why << ", the most data a message file holds\n";
      return kItemFailed;
    case InputFile::Result::OutOfMemory:
      std::cerr << "kvomsg build: --bytes " << why << "\n";
      return kToolFailed;
    case InputFile::Result::Terminal:
      std::cerr << "kvomsg build: --bytes " << why << "\n";
      return kUsageError;
    // These two leave the switch for the shared message and status below it.
    case InputFile::Result::SystemError:
    case InputFile::Result::NotRegular:
      break;
    }
    std::cerr << "kvomsg build: --bytes " << why << "\n";
    return kFileError;
  }

  std::string output_;
  std::string text_;
  std::string bytesFile_;
  // The settings as they were typed, not yet split into fields; run() hands them to
  // collectSettings().
  std::vector<std::string> trigger_;
  bool empty_ = false;
  HeaderOptions headers_;
};

} // namespace

std::unique_ptr<Command> makeBuildCommand() { return std::make_unique<BuildCommand>(); }

} // namespace kvomsg_tool
