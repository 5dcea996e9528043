#ifndef KVOMSG_SYSTEM_FILES_HPP
#define KVOMSG_SYSTEM_FILES_HPP

// What the tool's file code shares: the system's reason for a failed call,
// and new files under names nobody else has.

#include <string>

#include <sys/types.h>

namespace kvomsg_tool {

// "name: " and the system's text for errno ("x.kvm: No such file or
// directory"); name is the file as messages call it.
std::string systemReason(const std::string& name);

// Creates and opens for writing a new file named stem, eight random
// hexadecimal digits and suffix, with the mode (before the umask); never opens
// a file that is already there. Returns the descriptor and sets path, or -1
// with errno set (EEXIST when no unused name was found in 100 tries).
int createUniqueFile(const std::string& stem, const std::string& suffix, mode_t mode,
                     std::string& path);

} // namespace kvomsg_tool

#endif
