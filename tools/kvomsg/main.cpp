// kvomsg: builds, shows, unwraps, wraps and checks message files with the kvoi library.

#include <csignal>
#include <iostream>

#include "cli.hpp"
#include "standard_output.hpp"
#include "status.hpp"
#include "system_files.hpp"

int main(int argc, char** argv) {
#ifdef SIGXFSZ
  // A write past the file size limit then fails with EFBIG, which the tool
  // reports and cleans up after, instead of ending the process half-way.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  // An interrupt or a hang-up leaves no temporary file behind.
  kvomsg_tool::removeTemporaryFilesOnSignals();
  // Standard output keeps the reason when a write fails, for the error.
  kvomsg_tool::useCheckedStandardOutput();
  // The library reports through codes; only the standard library and the
  // command-line parser throw, and then the tool cannot go on.
  return kvomsg_tool::runReportingExceptions(
      [argc, argv] { return kvomsg_tool::runCommandLine(argc, argv); }, std::cout, std::cerr);
}
