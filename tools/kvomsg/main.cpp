// kvomsg: builds, shows, unwraps, wraps and checks message files with the kvoi library.

#include <csignal>
#include <iostream>

#include "cli.hpp"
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
  // The library reports through codes; only the standard library and the
  // command-line parser throw, and then the tool cannot go on.
  return kvomsg_tool::runReportingExceptions(
      [argc, argv] {
        const int status = kvomsg_tool::runCommandLine(argc, argv);
        // What was printed must have arrived: a full disk or a closed pipe
        // behind standard output is a failed write.
        std::cout.flush();
        if (!std::cout) {
          std::cerr << "kvomsg: standard output could not be written\n";
          return status == kvomsg_tool::kSuccess ? kvomsg_tool::kFileError : status;
        }
        return status;
      },
      std::cout, std::cerr);
}
