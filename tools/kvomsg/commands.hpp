#ifndef KVOMSG_COMMANDS_HPP
#define KVOMSG_COMMANDS_HPP

// The subcommands, once the command line has been parsed; each prints its
// output and returns the program's exit status.

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "build.hpp"
#include "msgfile.hpp"

namespace kvomsg_tool {

enum ExitStatus {
  kSuccess = 0,
  // An item could not be read (a damaged message), or the library refused a
  // value or an item to build.
  kItemFailed = 1,
  // The command line was wrong, a setting included.
  kUsageError = 2,
  // A file could not be read or written.
  kFileError = 3,
  // The tool itself failed: it ran out of memory, or the library could not
  // obtain storage (reason 2071).
  kToolFailed = 4,
  // An exception that the tool does not expect ended it: a fault in the tool.
  kInternalError = 5,
};

// Runs the command and gives its status; an exception that escapes it is
// printed to err after out is flushed, and gives the status for its kind:
// std::bad_alloc kToolFailed, std::system_error (a file system or other
// system call that failed) kFileError, any other kInternalError.
int runReportingExceptions(const std::function<int()>& command, std::ostream& out,
                           std::ostream& err);

int buildCommand(const BuildRequest& request, const std::string& outputPath);
int showCommand(const std::string& path, bool json);
// Takes the first header, or every header, off the message and writes the
// rest; prints the headers taken off.
int unwrapCommand(const std::string& path, const std::string& outputPath, bool all, bool json);
// Puts the request's headers (and descriptor settings) in front of the
// message in the file; the request has no data.
int wrapCommand(const std::string& path, const BuildRequest& request,
                const std::string& outputPath);
// One line for each file, then a summary; exits with 0 only when every file
// reads to its end.
int checkCommand(const std::vector<std::string>& paths, bool json);
// Writes the demo message to outputPath, or to a new temporary file when it
// is empty, and shows it.
int demoCommand(const std::string& outputPath);

// The demo message: a string inside a reference message header inside a
// dead-letter header, with a few descriptor fields set.
BuildRequest demoRequest();

} // namespace kvomsg_tool

#endif
