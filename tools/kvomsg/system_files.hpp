#ifndef KVOMSG_SYSTEM_FILES_HPP
#define KVOMSG_SYSTEM_FILES_HPP

// What the tool's file code shares: the system's reason for a failed call,
// and temporary files under names nobody else has, which an interrupt does
// not leave behind.

#include <string>

#include <sys/types.h>

namespace kvomsg_tool {

// "name: " and the system's text for errno ("x.kvm: No such file or
// directory"); name is the file as messages call it.
std::string systemReason(const std::string& name);

// Creates and opens for writing a new file named stem, eight random
// hexadecimal digits and suffix, with the mode (before the umask); never opens
// a file that is already there. Returns the descriptor and sets path, or -1
// with errno set (EEXIST when no unused name was found in 100 tries). The
// file is a temporary one until renameTemporaryFile or removeTemporaryFile:
// a signal that removeTemporaryFilesOnSignals handles removes it.
int createUniqueFile(const std::string& stem, const std::string& suffix, mode_t mode,
                     std::string& path);

// Renames the temporary file to target (rename(2)), or removes it; either
// way it is no longer a temporary file. False with errno set when the
// rename failed; the file is then still a temporary one.
bool renameTemporaryFile(const std::string& path, const std::string& target);
void removeTemporaryFile(const std::string& path);

// From now on SIGINT, SIGTERM and SIGHUP remove the temporary files, then end
// the process as the signal would have; a signal that the process was
// started ignoring stays ignored.
void removeTemporaryFilesOnSignals();

} // namespace kvomsg_tool

#endif
