// kvomsg demo: a sample message written to a file and shown.

#include <iostream>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "build.hpp"
#include "command.hpp"
#include "command_steps.hpp"
#include "msgfile.hpp"
#include "system_files.hpp"

namespace kvomsg_tool {

namespace {

// Writes the demo message to a file and then shows it by reading that file back, so what appears
// is what the file holds. With -o the file is kept at the given path; without it a temporary file
// is made, shown and removed. Both ways go through writeDemo() and then showFile(), and the second
// runs only when the first succeeded. Standard output is refused as the file, because the shown
// text goes there.
const char kShownOnStandardOutput[] = "kvomsg demo: -o takes a file name here: the demo shows "
                                      "the message on standard output\n";

class DemoCommand : public Command {
public:
  DemoCommand() : Command("demo", "Write a sample message to a temporary file and show it") {}

  void setUp(CLI::App& command) override {
    command.add_option("-o,--output", path_, "Write it here instead")->type_name("FILE");
  }

  int run(const CLI::App&) override {
    if (path_ == "-") {
      std::cerr << kShownOnStandardOutput;
      return kUsageError;
    }
    // An empty name given to -o counts as none and leads to the temporary file.
    if (!path_.empty()) {
      const int status = writeDemo(path_);
      if (status != kSuccess) {
        return status;
      }
      // Flushed so that this introduction comes out ahead of whatever showFile() prints.
      std::cout << "kvomsg demo: a string inside a reference message header inside a "
                   "dead-letter\nheader, written to "
                << outputName(path_) << "\n(\"kvomsg show " << outputName(path_)
                << "\" shows it again, with --json as JSON)\n\n"
                << std::flush;
      return showFile("demo", path_, false);
    }
    // Without -o the file is only the way to show it: it goes when the demo
    // ends, interrupted or not.
    std::string path;
    std::string why;
    if (!createTemporaryFile("kvomsg-demo-", ".kvm", path, why)) {
      std::cerr << "kvomsg demo: " << why << "\n";
      return kFileError;
    }
    // From here on a failure is kept in status and not returned at once: the temporary file
    // exists, and an early return would leave it behind.
    int status = writeDemo(path);
    if (status == kSuccess) {
      std::cout << "kvomsg demo: a string inside a reference message header inside a "
                   "dead-letter\nheader, as a message file holds it (\"kvomsg demo -o FILE\" "
                   "keeps the file)\n\n"
                << std::flush;
      status = showFile("demo", path, false);
    }
    removeTemporaryFile(path);
    return status;
  }

private:
  static int writeDemo(const std::string& path) {
    // Local to this function, so it is gone by the time the caller has showFile() open the same
    // path.
    OutputFile output;
    const int opened = openOutput("demo", path, output);
    if (opened != kSuccess) {
      return opened;
    }
    // run() has refused "-" by its spelling; this catches any other path that the opened output
    // reports as standard output.
    if (output.writesStandardOutput()) {
      std::cerr << kShownOnStandardOutput;
      return kUsageError;
    }
    Message message;
    return buildAndWrite("demo", demoRequest(), output, message);
  }

  std::string path_;
};

} // namespace

std::unique_ptr<Command> makeDemoCommand() { return std::make_unique<DemoCommand>(); }

} // namespace kvomsg_tool
