#include "system_files.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include <fcntl.h>

namespace kvomsg_tool {

std::string systemReason(const std::string& name) { return name + ": " + std::strerror(errno); }

int createUniqueFile(const std::string& stem, const std::string& suffix, mode_t mode,
                     std::string& path) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char number[16];
    std::snprintf(number, sizeof number, "%08x", static_cast<unsigned>(random()));
    const std::string candidate = stem + number + suffix;
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      path = candidate;
      return fd;
    }
    if (errno != EEXIST) {
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

} // namespace kvomsg_tool
