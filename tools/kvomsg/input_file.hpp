#ifndef KVOMSG_INPUT_FILE_HPP
#define KVOMSG_INPUT_FILE_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kvomsg_tool {

// The bytes of a file that a command reads: a regular file of kSmallestMappedFile
// bytes or more is mapped read-only where the system allows it, so that
// nothing is copied; smaller ones, standard input ("-"), pipes and other files
// are read into memory. A mapped file that another process shortens while it
// is read ends the process with SIGBUS; a copy is immune to that, which is why
// the files that cost little to copy are copied. The bytes stay
// valid, and unchanged by this object, until it is destroyed. A file larger
// than the caller's limit is refused before any of it is read when its size
// is known, and as soon as the limit is passed otherwise.
constexpr std::uint64_t kSmallestMappedFile = 4u << 20;

class InputFile {
public:
  enum class Result {
    Opened,
    // The system refused to open or read it; why holds its reason.
    SystemError,
    // More than maxSize bytes.
    TooLarge,
    // Only a regular file was asked for, and this is none; why says what it
    // is ("x: a FIFO, not a regular file").
    NotRegular,
    // The bytes read so far could not be held in memory.
    OutOfMemory,
    // Standard input is a terminal, where no message file comes from.
    Terminal,
  };

  enum class Accept {
    // Whatever can be read: a regular file, a pipe, a FIFO, a device.
    AnyFile,
    // Only a regular file (through any symbolic links), which is opened
    // without waiting: a FIFO, a device or a socket is never opened.
    RegularFile,
  };

  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Opens path, "-" for standard input, and makes its bytes available. On a
  // failure why says what failed, beginning with the path ("x.kvm holds
  // 5368709120 bytes, more than 4294967659", "x.kvm: No such file or
  // directory"), and the object holds no bytes.
  Result open(const std::string& path, std::uint64_t maxSize, std::string& why,
              Accept accept = Accept::AnyFile);

  const unsigned char* data() const { return data_; }
  std::size_t size() const { return size_; }
  // True when the bytes are a mapping of the file, not a copy.
  bool mapped() const { return mapping_ != nullptr; }

private:
  void release();
  // Grow the copy; false when the memory cannot be had.
  bool reserve(std::size_t size);
  bool append(const unsigned char* bytes, std::size_t size);

  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  void* mapping_ = nullptr;
  std::vector<unsigned char> copy_;
};

// The path as messages name it: "standard input" for "-".
std::string displayName(const std::string& path);

} // namespace kvomsg_tool

#endif
