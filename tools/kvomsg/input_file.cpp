/*
 * Gives a command the bytes of one file or of standard input, as a read-only mapping or as a copy
 * in memory. open() drops what the object held, checks the kind of file and its size, then maps it
 * or reads it block by block. Both ways end in data_ and size_; a set mapping_ tells release()
 * that there is something to unmap. A failure while the copy is being built calls release(), so no
 * partial bytes stay behind.
 */
#include "input_file.hpp"

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "printable.hpp"
#include "system_files.hpp"

namespace kvomsg_tool {

namespace {

// "x.kvm holds 5368709120 bytes, more than 4294967659"; a size of 0 stands
// for one that is not known, of a stream cut off at the limit.
std::string tooLarge(const std::string& path, std::uint64_t size, std::uint64_t maxSize) {
  // A known size is passed just when it exceeds maxSize, so it is at least 1 and 0 is free to mean
  // unknown.
  if (size == 0) {
    return displayName(path) + " holds more than " + std::to_string(maxSize) + " bytes";
  }
  return displayName(path) + " holds " + std::to_string(size) + " bytes, more than " +
         std::to_string(maxSize);
}

// "x: a FIFO, not a regular file"
std::string notRegular(const std::string& path, mode_t mode) {
  const char* what = S_ISFIFO(mode)   ? "a FIFO"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISBLK(mode)  ? "a block device"
                     : S_ISSOCK(mode) ? "a socket"
                     : S_ISDIR(mode)  ? "a folder"
                                      : "of an unknown kind";
  return displayName(path) + ": " + what + ", not a regular file";
}

} // namespace

bool InputFile::reserve(std::size_t size) {
  try {
    copy_.reserve(size);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

bool InputFile::append(const unsigned char* bytes, std::size_t size) {
  try {
    copy_.insert(copy_.end(), bytes, bytes + size);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

std::string displayName(const std::string& path) {
  return path == "-" ? std::string("standard input") : printable(path);
}

InputFile::~InputFile() { release(); }

void InputFile::release() {
  // The unmapping needs the old size_, so it comes before the members are reset.
  if (mapping_ != nullptr) {
    ::munmap(mapping_, size_);
  }
  mapping_ = nullptr;
  data_ = nullptr;
  size_ = 0;
  copy_.clear();
  // clear() alone keeps the capacity; this asks for the memory back as well.
  copy_.shrink_to_fit();
}

namespace {

// Closes a descriptor that this file opened, never standard input.
struct Descriptor {
  int fd = -1;
  bool owned = false;
  ~Descriptor() {
    if (owned && fd >= 0) {
      ::close(fd);
    }
  }
};

} // namespace

InputFile::Result InputFile::open(const std::string& path, std::uint64_t maxSize, std::string& why,
                                  Accept accept) {
  // A second open() on the same object ends the life of the bytes that data() gave before.
  release();
  Descriptor file;
  const bool regularOnly = accept == Accept::RegularFile;
  if (regularOnly && path != "-") {
    // Told before it is opened: a socket cannot be, and a FIFO would wait.
    struct stat status;
    // A failing stat is not reported here: the ::open below fails in its turn and gives the
    // reason.
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
      why = notRegular(path, status.st_mode);
      return Result::NotRegular;
    }
  }
  if (path == "-") {
    if (::isatty(STDIN_FILENO)) {
      why = "standard input is a terminal: pipe or redirect a message file into it";
      return Result::Terminal;
    }
    // owned stays false, so the destructor leaves standard input open.
    file.fd = STDIN_FILENO;
  } else {
    // Without waiting, in case the file was replaced by a FIFO since.
    file.fd =
        ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (regularOnly ? O_NONBLOCK : 0));
    file.owned = true;
    if (file.fd < 0) {
      why = systemReason(displayName(path));
      return Result::SystemError;
    }
  }
  struct stat status;
  // Asks about the open descriptor, so the answer holds for the very file that is read, whatever
  // the path names by now.
  if (::fstat(file.fd, &status) != 0) {
    why = systemReason(displayName(path));
    return Result::SystemError;
  }
  if (S_ISDIR(status.st_mode)) {
    // A folder can be opened read-only without an error, so errno is set by hand for the message.
    errno = EISDIR;
    why = systemReason(displayName(path));
    return Result::SystemError;
  }
  // Needed besides the check by path: standard input skipped that one, and the file may have been
  // replaced since.
  if (regularOnly && !S_ISREG(status.st_mode)) {
    why = notRegular(path, status.st_mode);
    return Result::NotRegular;
  }
  if (S_ISREG(status.st_mode)) {
    const std::uint64_t size = static_cast<std::uint64_t>(status.st_size);
    if (size > maxSize) {
      why = tooLarge(path, size, maxSize);
      return Result::TooLarge;
    }
    if (size >= kSmallestMappedFile && size <= SIZE_MAX) {
      void* mapping =
          ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, file.fd, 0);
      if (mapping != MAP_FAILED) {
        mapping_ = mapping;
        data_ = static_cast<const unsigned char*>(mapping);
        size_ = static_cast<std::size_t>(size);
        // The mapping outlives the descriptor, which is closed on return.
        return Result::Opened;
      }
      // Some file systems cannot map; read the file instead.
    }
    if (!reserve(static_cast<std::size_t>(size))) {
      why = displayName(path) + ": out of memory for its " + std::to_string(size) + " bytes";
      release();
      return Result::OutOfMemory;
    }
  }
  unsigned char block[65536];
  for (;;) {
    const ssize_t got = ::read(file.fd, block, sizeof block);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      why = systemReason(displayName(path));
      release();
      return Result::SystemError;
    }
    if (got == 0) {
      break;
    }
    // Checked before appending, and for regular files too, since one may have grown after fstat.
    // With a maxSize of 100000, a second full block would make 131072 bytes and is refused.
    if (copy_.size() + static_cast<std::size_t>(got) > maxSize) {
      why = tooLarge(path, 0, maxSize);
      release();
      return Result::TooLarge;
    }
    if (!append(block, static_cast<std::size_t>(got))) {
      // The message is built before release() empties copy_ and its count.
      why = displayName(path) + ": out of memory after " + std::to_string(copy_.size()) + " bytes";
      release();
      return Result::OutOfMemory;
    }
  }
  // Taken only after the last append, because growing the vector can move its bytes. Empty input
  // also ends here, as Opened with a size of 0.
  data_ = copy_.data();
  size_ = copy_.size();
  return Result::Opened;
}

} // namespace kvomsg_tool
