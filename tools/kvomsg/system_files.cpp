#include "system_files.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace kvomsg_tool {

namespace {

const int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary files, where a signal handler can read them: a fixed table
// that is changed only while the signals are blocked. A command has one or
// two open at a time; a path too long for a slot, or one more file than there
// are slots, is not removed on a signal.
constexpr std::size_t kSlots = 4;
constexpr std::size_t kLongestPath = 4096;
struct Slot {
  volatile std::sig_atomic_t used;
  char path[kLongestPath];
};
Slot temporaryFiles[kSlots];

// Blocks the signals that remove temporary files while it lives.
class SignalsBlocked {
public:
  SignalsBlocked() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signal : kCleanupSignals) {
      sigaddset(&blocked, signal);
    }
    sigprocmask(SIG_BLOCK, &blocked, &previous_);
  }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
  sigset_t previous_;
};

void remember(const std::string& path) {
  if (path.size() >= kLongestPath) {
    return;
  }
  for (Slot& slot : temporaryFiles) {
    if (!slot.used) {
      std::memcpy(slot.path, path.c_str(), path.size() + 1);
      slot.used = 1;
      return;
    }
  }
}

void forget(const std::string& path) {
  for (Slot& slot : temporaryFiles) {
    if (slot.used && path == slot.path) {
      slot.used = 0;
      return;
    }
  }
}

extern "C" void removeAndEnd(int signal) {
  for (Slot& slot : temporaryFiles) {
    if (slot.used) {
      ::unlink(slot.path);
      slot.used = 0;
    }
  }
  // Ends the process by the signal itself, so that the shell sees what
  // ended it.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

} // namespace

std::string systemReason(const std::string& name) { return name + ": " + std::strerror(errno); }

int createUniqueFile(const std::string& stem, const std::string& suffix, mode_t mode,
                     std::string& path) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char number[16];
    std::snprintf(number, sizeof number, "%08x", static_cast<unsigned>(random()));
    const std::string candidate = stem + number + suffix;
    // A signal between the creation and the note would leave the file.
    const SignalsBlocked blocked;
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      path = candidate;
      remember(path);
      return fd;
    }
    if (errno != EEXIST) {
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

bool renameTemporaryFile(const std::string& path, const std::string& target) {
  const SignalsBlocked blocked;
  if (::rename(path.c_str(), target.c_str()) != 0) {
    return false;
  }
  forget(path);
  return true;
}

void removeTemporaryFile(const std::string& path) {
  const SignalsBlocked blocked;
  ::unlink(path.c_str());
  forget(path);
}

void removeTemporaryFilesOnSignals() {
  for (const int signal : kCleanupSignals) {
    struct sigaction action {};
    if (::sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) {
      continue;
    }
    action = {};
    action.sa_handler = removeAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int other : kCleanupSignals) {
      sigaddset(&action.sa_mask, other);
    }
    ::sigaction(signal, &action, nullptr);
  }
}

} // namespace kvomsg_tool
