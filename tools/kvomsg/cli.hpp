#ifndef KVOMSG_CLI_HPP
#define KVOMSG_CLI_HPP

namespace kvomsg_tool {

// Parses the command line, runs the subcommand and returns the exit status.
int runCommandLine(int argc, char** argv);

} // namespace kvomsg_tool

#endif
