#ifndef KVOMSG_SETTINGS_OPTIONS_HPP
#define KVOMSG_SETTINGS_OPTIONS_HPP

// The options that take SETTINGS, field=value pairs: --md for the descriptor
// and one option for each header (--dlh, --rfh, --tih, --hih, --wih), which
// build and wrap share.

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "build.hpp"
#include "items.hpp"

namespace CLI {
class App;
class Option;
} // namespace CLI

namespace kvomsg_tool {

// Splits "name=value,name=value" into settings. "\," is a comma and "\\" a
// backslash within a value or name; any other backslash is kept as it is
// ("C:\outbox"). False with the reason in why for a piece without '=', with
// an empty name, or empty (a comma at the end); an empty text gives no
// settings.
bool parseSettings(const std::string& text, std::vector<Setting>& settings, std::string& why);

// The settings of every occurrence of an option, in order; false after
// printing why ("kvomsg COMMAND: ...") for one that does not parse.
bool collectSettings(const char* command, const std::vector<std::string>& values,
                     std::vector<Setting>& settings);

// The header options, in the order in which help lists them.
inline const char* const kHeaderOptions[] = {"dlh", "rfh", "tih", "hih", "wih"};

// --md and the header options as they were parsed.
struct HeaderOptions {
  // A header option and its values, one for each time it was given.
  struct Header {
    const CLI::Option* option = nullptr;
    const ItemKind* kind = nullptr;
    std::vector<std::string> values;
  };

  std::vector<std::string> descriptor;
  Header headers[std::size(kHeaderOptions)];
};

// Adds --md and the header options to the command, bound to options.
void addHeaderOptions(CLI::App& command, HeaderOptions& options);

// The descriptor settings and the headers from the parsed options, into
// request: the headers in the order their options appeared, each occurrence
// a header of its own. False, after printing why, for a setting that does
// not parse.
bool collectHeaders(const CLI::App& command, const HeaderOptions& options, BuildRequest& request);

} // namespace kvomsg_tool

#endif
