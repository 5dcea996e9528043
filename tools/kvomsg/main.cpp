// kvomsg: builds, shows and checks message files with the kvoi library.

#include <csignal>
#include <exception>
#include <iostream>
#include <new>

#include "cli.hpp"
#include "commands.hpp"

int main(int argc, char** argv) {
#ifdef SIGXFSZ
  // A write past the file size limit then fails with EFBIG, which the tool
  // reports and cleans up after, instead of ending the process half-way.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  // The library reports through codes; only the standard library and the
  // command-line parser throw, and then the tool cannot go on.
  try {
    return kvomsg_tool::runCommandLine(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cout.flush();
    std::cerr << "kvomsg: out of memory\n";
  } catch (const std::exception& error) {
    std::cout.flush();
    std::cerr << "kvomsg: " << error.what() << "\n";
  }
  return kvomsg_tool::kToolFailed;
}
