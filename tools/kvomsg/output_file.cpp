#include "output_file.hpp"

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The file that path names through any symbolic links, whether that file is
// there or not: each link's text is read, relative to the link's directory.
// False with errno set when a link cannot be read or they go round in a
// loop.
bool resolveLinks(const std::string& path, std::string& target) {
  target = path;
  for (int links = 0; links < 40; ++links) {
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
  return path == "-" ? std::string("standard output") : path;
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
  if (fd_ >= 0 && fd_ != STDOUT_FILENO) {
    ::close(fd_);
  }
  fd_ = -1;
  if (!temporaryPath_.empty()) {
    ::unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
  }
}

OutputFile::Result OutputFile::open(const std::string& path, std::string& why) {
  discard();
  path_ = path;
  target_ = path;
  inPlace_ = false;
  if (path == "-") {
    if (::isatty(STDOUT_FILENO)) {
      why = "standard output is a terminal, and a message file is binary: redirect it to a "
            "file or a pipe (... -o - | kvomsg show -), or give -o a file name";
      return Result::Terminal;
    }
    fd_ = STDOUT_FILENO;
    inPlace_ = true;
    return Result::Opened;
  }
  // A symbolic link keeps pointing at the file it names, which is replaced,
  // or written when it is not there yet.
  if (!resolveLinks(path, target_)) {
    why = systemReason(outputName(path));
    return Result::SystemError;
  }
  struct stat status;
  // The new file takes the mode of the one it replaces; a new one gets the
  // usual mode that the umask leaves.
  mode_t mode = 0666;
  bool keepMode = false;
  if (::stat(target_.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode)) {
      fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd_ < 0) {
        why = systemReason(outputName(path));
        return Result::SystemError;
      }
      inPlace_ = true;
      return Result::Opened;
    }
    mode = status.st_mode & 07777;
    keepMode = true;
  }
  fd_ = createUniqueFile(directoryOf(target_) + "." + baseNameOf(target_) + ".", ".tmp", mode,
                         temporaryPath_);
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
    if (fd != STDOUT_FILENO && ::close(fd) != 0) {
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
  if (::rename(temporaryPath_.c_str(), target_.c_str()) != 0) {
    why = systemReason(outputName(path_));
    discard();
    return false;
  }
  temporaryPath_.clear();
  return true;
}

} // namespace kvomsg_tool
