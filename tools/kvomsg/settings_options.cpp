/*
 * Turns the text given to --md and the header options into the settings and headers of a
 * BuildRequest. addHeaderOptions runs before the command line is parsed and binds the options to a
 * HeaderOptions object, which therefore has to stay in place until the values have been collected.
 * After parsing, collectHeaders reads that object and passes each text through collectSettings to
 * parseSettings. The first text that does not parse stops the work, and the request may then be
 * partly filled.
 */
#include "settings_options.hpp"

#include <iostream>
#include <map>

#include <CLI/CLI.hpp>

#include "printable.hpp"

namespace kvomsg_tool {

bool parseSettings(const std::string& text, std::vector<Setting>& settings, std::string& why) {
  settings.clear();
  if (text.empty()) {
    return true;
  }
  // The text is split before anything is checked. equals runs parallel to pieces and holds where
  // the first '=' of each piece stands, or npos.
  std::vector<std::string> pieces(1);
  std::vector<std::size_t> equals(1, std::string::npos);
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    // Only a comma or a backslash is escaped: any other backslash is part
    // of the text, as in a Windows path.
    if (c == '\\' && at + 1 < text.size() && (text[at + 1] == ',' || text[at + 1] == '\\')) {
      // Takes the character after the backslash and steps over both, so a=1\,2 stays one piece,
      // a=1,2. A backslash that ends the text is kept.
      pieces.back() += text[++at];
    } else if (c == ',') {
      pieces.emplace_back();
      equals.push_back(std::string::npos);
    } else {
      // Only the first '=' separates, so x=y=z gives x the value y=z. The position counts in the
      // unescaped piece: in a\,b=c it is 3, though the text has it at 4.
      if (c == '=' && equals.back() == std::string::npos) {
        equals.back() = pieces.back().size();
      }
      pieces.back() += c;
    }
  }
  for (std::size_t at = 0; at < pieces.size(); ++at) {
    // The text is not empty here, so an empty piece means that a comma stands beside it; a lone
    // comma makes two and is reported as at the start.
    if (pieces[at].empty()) {
      why = quotedText(text) + " holds an empty setting: a comma " +
            (at + 1 == pieces.size() ? "at the end"
             : at == 0               ? "at the start"
                                     : "after a comma") +
            " (\"\\,\" is a comma within a value)";
      return false;
    }
    // Position 0 means an empty name, as in =5. An empty value, as in a=, is accepted.
    if (equals[at] == std::string::npos || equals[at] == 0) {
      why = quotedText(pieces[at]) + " is not a setting of the form field=value";
      return false;
    }
    settings.push_back({pieces[at].substr(0, equals[at]), pieces[at].substr(equals[at] + 1)});
  }
  return true;
}

bool collectSettings(const char* command, const std::vector<std::string>& values,
                     std::vector<Setting>& settings) {
  for (const std::string& value : values) {
    std::string why;
    // parseSettings clears the list it fills, so each value gets its own; parsing straight into
    // settings would lose those of earlier occurrences.
    std::vector<Setting> more;
    if (!parseSettings(value, more, why)) {
      std::cerr << "kvomsg " << command << ": " << why << "\n";
      return false;
    }
    settings.insert(settings.end(), more.begin(), more.end());
  }
  return true;
}

bool collectHeaders(const CLI::App& command, const HeaderOptions& options, BuildRequest& request) {
  const std::string& name = command.get_name();
  if (!collectSettings(name.c_str(), options.descriptor, request.descriptor)) {
    return false;
  }
  // Counts how often each option has been met, to pair its n-th place in the parse order with its
  // n-th value. For --rfh a=1 --dlh b=2 --rfh c=3 the headers are rfh with a=1, dlh with b=2, then
  // rfh with c=3.
  std::map<const CLI::Option*, std::size_t> occurrences;
  for (const CLI::Option* option : command.parse_order()) {
    for (const HeaderOptions::Header& header : options.headers) {
      if (header.option != nullptr && header.option == option) {
        ItemRequest item;
        item.kind = header.kind;
        const std::string& value = header.values.at(occurrences[option]++);
        if (!collectSettings(name.c_str(), {value}, item.settings)) {
          return false;
        }
        request.headers.push_back(item);
      }
    }
  }
  return true;
}

void addHeaderOptions(CLI::App& command, HeaderOptions& options) {
  command.add_option("--md", options.descriptor, "Settings of the message descriptor (KvoMsg)")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->type_name("SETTINGS");
  for (std::size_t at = 0; at < std::size(kHeaderOptions); ++at) {
    const ItemKind* kind = itemKindForOption(kHeaderOptions[at]);
    // The entry keeps its null option, which collectHeaders passes over, and the later names keep
    // their index.
    if (kind == nullptr) {
      continue;
    }
    HeaderOptions::Header& header = options.headers[at];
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

} // namespace kvomsg_tool
