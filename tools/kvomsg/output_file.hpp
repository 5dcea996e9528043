#ifndef KVOMSG_OUTPUT_FILE_HPP
#define KVOMSG_OUTPUT_FILE_HPP

#include <cstddef>
#include <string>

namespace kvomsg_tool {

// A file that a command writes, which appears whole or not at all: the bytes
// go to a new temporary file beside the target, which commit() renames into
// place once everything is written; a failure, or an object destroyed
// before commit(), removes the temporary file and leaves whatever was at the
// target as it was. "-" is standard output, which is refused when it is a
// terminal, as is a terminal named by a path. A path that names an open
// descriptor (/dev/stdout, /dev/fd/N, /proc/self/fd/N) is that descriptor,
// written in place at its offset, appended to where it appends. Targets that
// are not regular files (devices, pipes) are written in place too, and a
// symbolic link is followed to the file it names, which is created when it
// is not there (a dangling link stays and then names it). The temporary name
// is ".NAME.XXXXXXXX.tmp", with NAME cut where the whole would be longer than
// the file system takes.
class OutputFile {
public:
  enum class Result {
    Opened,
    // The system refused; why holds its reason.
    SystemError,
    // Standard output is a terminal, where binary data do not belong.
    Terminal,
  };

  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  Result open(const std::string& path, std::string& why);
  // False with the system's reason when the bytes could not all be written;
  // the temporary file is then removed and nothing more is written.
  bool write(const void* bytes, std::size_t size, std::string& why);
  // Makes the written bytes the target's: flushes them, closes the file and
  // renames it into place. False with the reason when any of it failed; the
  // temporary file is then removed.
  bool commit(std::string& why);

  // True, once opened, when the bytes go to standard output ("-",
  // /dev/stdout, /dev/fd/1), where nothing else may then be printed.
  bool writesStandardOutput() const { return standardOutput_; }

private:
  void discard();
  Result openDescriptor(int descriptor, std::string& why);

  // The path as given, for messages, and the file it names, through a
  // symbolic link.
  std::string path_;
  std::string target_;
  std::string temporaryPath_;
  int fd_ = -1;
  bool inPlace_ = false;
  // False for a descriptor that the process had open before: standard output,
  // or one named by its path.
  bool ownsDescriptor_ = true;
  bool standardOutput_ = false;
};

// The path as messages name it: "standard output" for "-".
std::string outputName(const std::string& path);

} // namespace kvomsg_tool

#endif
