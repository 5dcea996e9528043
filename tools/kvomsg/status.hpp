#ifndef KVOMSG_STATUS_HPP
#define KVOMSG_STATUS_HPP

// The tool's exit statuses, and how a failure's codes or an exception that
// escapes a command map to them.

#include <functional>
#include <ostream>

#include <kvoi/kvoerr.hpp>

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
  // put and get: the broker could not be reached or refused what was asked
  // (the login, the queue, the message).
  kBrokerError = 6,
  // get: no message arrived within the wait.
  kNoMessage = 7,
};

// The status for a failure that carries the codes: storage that could not be
// had is the tool's failure (kToolFailed), anything else the item's
// (kItemFailed).
int itemFailure(const KvoErr& codes);

// Runs the command and gives its status; an exception that escapes it is
// printed to err after out is flushed, and gives the status for its kind:
// std::bad_alloc kToolFailed, std::system_error (a file system or other
// system call that failed) kFileError, any other kInternalError.
int runReportingExceptions(const std::function<int()>& command, std::ostream& out,
                           std::ostream& err);

} // namespace kvomsg_tool

#endif
