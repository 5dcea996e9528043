/*
 * Chooses exit statuses from library codes and from exceptions that escape a command.
 */
#include "status.hpp"

#include <exception>
#include <new>
#include <system_error>

namespace kvomsg_tool {

int itemFailure(const KvoErr& codes) {
  return codes.reasonCode() == KVRC_OUT_OF_STORAGE ? kToolFailed : kItemFailed;
}

int runReportingExceptions(const std::function<int()>& command, std::ostream& out,
                           std::ostream& err) {
  // bad_alloc and system_error derive from std::exception, so their handlers have to come first.
  // Each handler flushes out before writing to err, and the last two fall through to
  // kInternalError.
  try {
    return command();
  } catch (const std::bad_alloc&) {
    out.flush();
    err << "kvomsg: out of memory\n";
    return kToolFailed;
  } catch (const std::system_error& error) {
    out.flush();
    err << "kvomsg: " << error.what() << "\n";
    return kFileError;
  } catch (const std::exception& error) {
    out.flush();
    err << "kvomsg: internal error: " << error.what() << "\n";
  } catch (...) {
    out.flush();
    err << "kvomsg: internal error: an unknown exception\n";
  }
  return kInternalError;
}

} // namespace kvomsg_tool
