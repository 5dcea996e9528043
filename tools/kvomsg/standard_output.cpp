#include "standard_output.hpp"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <streambuf>

#include <unistd.h>

namespace kvomsg_tool {

namespace {

class DescriptorBuffer : public std::streambuf {
public:
  explicit DescriptorBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }

  // The errno of the first write that failed, or 0.
  int failure() const { return failure_; }

protected:
  int_type overflow(int_type c) override {
    if (!drain()) {
      return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  int sync() override { return drain() ? 0 : -1; }

private:
  // Writes what the buffer holds; false, the bytes dropped, when a write
  // failed now or before.
  bool drain() {
    const char* at = pbase();
    while (failure_ == 0 && at < pptr()) {
      const ssize_t written = ::write(fd_, at, static_cast<std::size_t>(pptr() - at));
      if (written < 0 && errno == EINTR) {
        continue;
      }
      if (written <= 0) {
        failure_ = written == 0 ? EIO : errno;
        break;
      }
      at += written;
    }
    setp(buffer_, buffer_ + sizeof buffer_);
    return failure_ == 0;
  }

  int fd_;
  int failure_ = 0;
  char buffer_[65536];
};

// Never destroyed: std::cout is flushed at exit, after every static object
// of this file would be gone.
DescriptorBuffer* standardOutput = nullptr;

} // namespace

void useCheckedStandardOutput() {
  if (standardOutput == nullptr) {
    standardOutput = new DescriptorBuffer(STDOUT_FILENO);
    std::cout.rdbuf(standardOutput);
  }
}

std::string standardOutputFailure() {
  std::cout.flush();
  if (std::cout) {
    return "";
  }
  const int failure = standardOutput != nullptr ? standardOutput->failure() : 0;
  return failure != 0 ? std::strerror(failure) : "the stream failed";
}

} // namespace kvomsg_tool
