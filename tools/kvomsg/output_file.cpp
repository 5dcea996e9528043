#include "output_file.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "printable.hpp"
#include "system_files.hpp"

namespace kvomsg_tool {

namespace {

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    return "";
  }
  return path.substr(0, slash + 1);
}

std::string baseNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Why a terminal named by -o is refused.
std::string terminalProblem(const std::string& path) {
  return outputName(path) + " is a terminal, and a message file is binary: give -o a file name";
}

const char kTemporarySuffix[] = ".tmp";
// The random part of a temporary name: eight hexadecimal digits.
constexpr std::size_t kRandomDigits = 8;

// The start of the temporary name beside target: ".NAME.", with as much of
// the target's name as leaves room for the random digits and the suffix in
// the longest name that the folder's file system takes.
std::string temporaryStem(const std::string& target) {
  const std::string directory = directoryOf(target);
  const long longest = ::pathconf(directory.empty() ? "." : directory.c_str(), _PC_NAME_MAX);
  const std::size_t limit = longest > 0 ? static_cast<std::size_t>(longest) : 255;
  const std::size_t added = 2 + kRandomDigits + sizeof kTemporarySuffix - 1;
  const std::string name = baseNameOf(target);
  const std::size_t kept = limit > added ? std::min(name.size(), limit - added) : 0;
  return directory + "." + name.substr(0, kept) + ".";
}

// The descriptor that a path names: /dev/stdout, /dev/stderr, /dev/fd/N or
// /proc/self/fd/N (or this process's number in place of self); -1 for any
// other path.
int descriptorNamed(const std::string& path) {
  if (path == "/dev/stdin") {
    return STDIN_FILENO;
  }
  if (path == "/dev/stdout") {
    return STDOUT_FILENO;
  }
  if (path == "/dev/stderr") {
    return STDERR_FILENO;
  }
  const std::string prefixes[] = {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/",
                                  "/proc/" + std::to_string(::getpid()) + "/fd/"};
  for (const std::string& prefix : prefixes) {
    if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size() ||
        path.size() - prefix.size() > 9) {
      continue;
    }
    int fd = 0;
    for (std::size_t at = prefix.size(); at < path.size(); ++at) {
      if (path[at] < '0' || path[at] > '9') {
        return -1;
      }
      fd = fd * 10 + (path[at] - '0');
    }
    return fd;
  }
  return -1;
}

// The file that path names through any symbolic links, whether that file is
// there or not: each link's text is read, relative to the link's directory.
// A path on the way that names an open descriptor stops the walk: its link
// is a magic one, whose text names no path to write (a pipe's is "pipe:[N]"),
// and descriptor is set to it; else descriptor is -1. False with errno set
// when a link cannot be read or they go round in a loop.
bool resolveLinks(const std::string& path, std::string& target, int& descriptor) {
  target = path;
  for (int links = 0; links < 40; ++links) {
    descriptor = descriptorNamed(target);
    if (descriptor >= 0) {
      return true;
    }
    struct stat status;
    if (::lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      return true;
    }
    char text[PATH_MAX];
    const ssize_t length = ::readlink(target.c_str(), text, sizeof text);
    if (length < 0) {
      return false;
    }
    if (static_cast<std::size_t>(length) == sizeof text) {
      errno = ENAMETOOLONG;
      return false;
    }
    const std::string named(text, static_cast<std::size_t>(length));
    target = !named.empty() && named[0] == '/' ? named : directoryOf(target) + named;
  }
  errno = ELOOP;
  return false;
}

} // namespace

std::string outputName(const std::string& path) {
  return path == "-" ? std::string("standard output") : printable(path);
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
  if (fd_ >= 0 && ownsDescriptor_) {
    ::close(fd_);
  }
  fd_ = -1;
  if (!temporaryPath_.empty()) {
    removeTemporaryFile(temporaryPath_);
    temporaryPath_.clear();
  }
}

OutputFile::Result OutputFile::open(const std::string& path, std::string& why) {
  discard();
  path_ = path;
  target_ = path;
  inPlace_ = false;
  ownsDescriptor_ = true;
  standardOutput_ = false;
  if (path == "-") {
    if (::isatty(STDOUT_FILENO)) {
      why = "standard output is a terminal, and a message file is binary: redirect it to a "
            "file or a pipe (... -o - | kvomsg show -), or give -o a file name";
      return Result::Terminal;
    }
    fd_ = STDOUT_FILENO;
    ownsDescriptor_ = false;
    standardOutput_ = true;
    inPlace_ = true;
    return Result::Opened;
  }
  // A symbolic link keeps pointing at the file it names, which is replaced,
  // or written when it is not there yet.
  int descriptor = -1;
  if (!resolveLinks(path, target_, descriptor)) {
    why = systemReason(outputName(path));
    return Result::SystemError;
  }
  if (descriptor >= 0) {
    return openDescriptor(descriptor, why);
  }
  struct stat status;
  // The new file takes the mode of the one it replaces; a new one gets the
  // usual mode that the umask leaves.
  mode_t mode = 0666;
  bool keepMode = false;
  if (::stat(target_.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode)) {
      fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (fd_ < 0) {
        why = systemReason(outputName(path));
        return Result::SystemError;
      }
      if (::isatty(fd_)) {
        discard();
        why = terminalProblem(path);
        return Result::Terminal;
      }
      inPlace_ = true;
      return Result::Opened;
    }
    mode = status.st_mode & 07777;
    keepMode = true;
  }
  fd_ = createUniqueFile(temporaryStem(target_), kTemporarySuffix, mode, temporaryPath_);
  if (fd_ < 0) {
    why = errno == EEXIST ? outputName(path) + ": no unused name for a temporary file beside it"
                          : systemReason(outputName(path));
    return Result::SystemError;
  }
  if (keepMode && ::fchmod(fd_, mode) != 0) {
    why = systemReason(outputName(path));
    discard();
    return Result::SystemError;
  }
  return Result::Opened;
}

OutputFile::Result OutputFile::openDescriptor(int descriptor, std::string& why) {
  // The descriptor's own file description is written, at its offset and with
  // its flags: a file that the shell opened to append to is appended to.
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
    errno = EBADF;
    why = systemReason(outputName(path_));
    return Result::SystemError;
  }
  if (::isatty(descriptor)) {
    why = terminalProblem(path_);
    return Result::Terminal;
  }
  fd_ = descriptor;
  ownsDescriptor_ = false;
  standardOutput_ = descriptor == STDOUT_FILENO;
  inPlace_ = true;
  return Result::Opened;
}

bool OutputFile::write(const void* bytes, std::size_t size, std::string& why) {
  if (fd_ < 0) {
    why = outputName(path_) + ": not open for writing";
    return false;
  }
  const auto* at = static_cast<const unsigned char*>(bytes);
  while (size > 0) {
    const ssize_t written = ::write(fd_, at, size);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      if (written == 0) {
        errno = EIO;
      }
      why = systemReason(outputName(path_));
      discard();
      return false;
    }
    at += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool OutputFile::commit(std::string& why) {
  if (fd_ < 0) {
    why = outputName(path_) + ": not open for writing";
    return false;
  }
  if (inPlace_) {
    // A pipe or a terminal cannot be synchronised; its writes are complete.
    const int fd = fd_;
    fd_ = -1;
    if (ownsDescriptor_ && ::close(fd) != 0) {
      why = systemReason(outputName(path_));
      return false;
    }
    return true;
  }
  const bool synced = ::fsync(fd_) == 0;
  int failure = errno;
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!synced || !closed) {
    errno = synced ? errno : failure;
    why = systemReason(outputName(path_));
    discard();
    return false;
  }
  if (!renameTemporaryFile(temporaryPath_, target_)) {
    why = systemReason(outputName(path_));
    discard();
    return false;
  }
  temporaryPath_.clear();
  return true;
}

} // namespace kvomsg_tool
