#ifndef KVOMSG_CLI_HPP
#define KVOMSG_CLI_HPP

#include <string>
#include <vector>

#include "items.hpp"

namespace kvomsg_tool {

// Parses the command line, runs the subcommand and returns the exit status.
int runCommandLine(int argc, char** argv);

// Splits "name=value,name=value" into settings. A backslash makes the next
// character part of the value or name, so "\," is a comma and "\\" a
// backslash. False with the reason in why for a piece without '=' or with an
// empty name; an empty text gives no settings.
bool parseSettings(const std::string& text, std::vector<Setting>& settings, std::string& why);

} // namespace kvomsg_tool

#endif
