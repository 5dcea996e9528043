// kvomsg: builds, shows and checks message files with the kvoi library.

#include <exception>
#include <iostream>
#include <new>

#include "cli.hpp"
#include "commands.hpp"

int main(int argc, char** argv) {
  // The library reports through codes; only the standard library and the
  // command-line parser throw, and then the tool cannot go on.
  try {
    return kvomsg_tool::runCommandLine(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "kvomsg: out of memory\n";
  } catch (const std::exception& error) {
    std::cerr << "kvomsg: " << error.what() << "\n";
  }
  return kvomsg_tool::kToolFailed;
}
