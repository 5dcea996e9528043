// kvomsg check: whether message files, or the files in folders, read item
// after item to their end; a line for each, then a summary.

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <CLI/CLI.hpp>

#include "check.hpp"
#include "command.hpp"
#include "json_writer.hpp"
#include "status.hpp"

namespace kvomsg_tool {

namespace {

// Reads each message file to its end, prints one line for each and closes with a summary, as text
// or as JSON. run() first rules out unusable standard input, then expands the paths into targets,
// where a folder stands for its entries. Each result is printed at once and counted in a Tally by
// its status. The exit status is chosen only after the loop, from the tally and from whether
// storage ran out, so one bad file does not keep the later ones from being checked.
class CheckCommand : public Command {
public:
  CheckCommand()
      : Command("check", "Check message files: whether each reads, item after item, to its end") {}

  void setUp(CLI::App& command) override {
    command.add_option("FILE", paths_, "Message files, or folders of them; - for standard input")
        ->required()
        ->type_name("");
    addJsonFlag(command, json_, "One JSON object per line instead of text");
    command.footer("One line per file, then a summary. Exits with 0 when every file reads to its\n"
                   "end, 1 when one is damaged (an item cannot be read, bytes follow the\n"
                   "application data, or it is no message), 3 when one cannot be read at all\n"
                   "(a folder that cannot be listed included) or there is no file to check.");
  }

  int run(const CLI::App&) override {
    if (const int status = refuseStandardInputTwice("check", paths_); status != kSuccess) {
      return status;
    }
    // Reading from a terminal would leave the command waiting for typed bytes, with no sign of
    // what it waits for.
    if (std::count(paths_.begin(), paths_.end(), "-") == 1 && ::isatty(STDIN_FILENO)) {
      std::cerr << "kvomsg check: standard input is a terminal: pipe or redirect a message file "
                   "into it\n";
      return kUsageError;
    }
    Tally tally;
    // Stays true once one file has set it. The loop still goes on to the remaining files, and the
    // status is decided after the summary.
    bool outOfStorage = false;
    for (const CheckTarget& target : filesToCheck(paths_)) {
      CheckResult result;
      // A target that could not be listed has no file to read. It is made into an Unreadable
      // result here, so that it gets a line, a place in the tally and a share in the exit status
      // like the others.
      if (target.listingProblem.empty()) {
        result = checkMessageFile(target.path, target.inFolder);
      } else {
        result.status = CheckResult::Status::Unreadable;
        result.problem = target.listingProblem;
      }
      if (json_) {
        printCheckJson(target.path, result, std::cout);
      } else {
        printCheckLine(target.path, result, std::cout);
      }
      // Each line as soon as it is known: the next file may take long.
      std::cout.flush();
      ++tally.count[static_cast<std::size_t>(result.status)];
      outOfStorage = outOfStorage || result.outOfStorage;
    }
    // Printed before the statuses are decided, so even a run that found nothing to check ends its
    // output with a summary.
    printSummary(tally);
    if (tally.files() == 0) {
      // Only folders were given, and they hold no files: nothing was checked,
      // which must not pass for every file being sound.
      std::cerr << "kvomsg check: no files to check: the folders given hold "
                << (tally.of(CheckResult::Status::Skipped) > 0 ? "no regular file" : "none")
                << "\n";
      return kFileError;
    }
    // The gravest outcome wins, in the order of these tests: storage, then unreadable, then
    // damaged. With 3 files sound, 2 damaged and 1 unreadable the status is kFileError, not
    // kItemFailed; had storage run out for one of them, it would be kToolFailed.
    if (outOfStorage) {
      return kToolFailed;
    }
    if (tally.of(CheckResult::Status::Unreadable) > 0) {
      return kFileError;
    }
    return tally.of(CheckResult::Status::Damaged) > 0 ? kItemFailed : kSuccess;
  }

private:
  // How many files had each status, indexed by it.
  struct Tally {
    // Sized by Skipped, which therefore has to stay the last enumerator of Status: one added after
    // it would index past the end. The empty braces start each count at zero.
    std::size_t count[static_cast<std::size_t>(CheckResult::Status::Skipped) + 1] = {};

    std::size_t of(CheckResult::Status status) const {
      return count[static_cast<std::size_t>(status)];
    }
    // Skipped entries are no files that were checked.
    std::size_t files() const {
      return of(CheckResult::Status::Ok) + of(CheckResult::Status::Damaged) +
             of(CheckResult::Status::Unreadable);
    }
  };

  // Both forms give the same counts. For 3 sound files, 1 damaged and 2 skipped, "files" is 4 and
  // the skipped ones are reported beside it, so the JSON counts by status add up to 6.
  void printSummary(const Tally& tally) const {
    const std::size_t skipped = tally.of(CheckResult::Status::Skipped);
    if (json_) {
      JsonWriter summary(std::cout, true);
      summary.beginObject();
      summary.key("files");
      summary.integer(static_cast<std::int64_t>(tally.files()));
      for (const CheckResult::Status status :
           {CheckResult::Status::Ok, CheckResult::Status::Damaged, CheckResult::Status::Unreadable,
            CheckResult::Status::Skipped}) {
        summary.key(checkStatusName(status));
        summary.integer(static_cast<std::int64_t>(tally.of(status)));
      }
      summary.endObject();
      std::cout << "\n";
    } else {
      const std::size_t files = tally.files();
      std::cout << files << (files == 1 ? " file: " : " files: ")
                << tally.of(CheckResult::Status::Ok) << " read to the end, "
                << tally.of(CheckResult::Status::Damaged) << " damaged, "
                << tally.of(CheckResult::Status::Unreadable) << " could not be read";
      // The text mentions skipped entries only when there are some, while the JSON object has its
      // key for them even at zero.
      if (skipped > 0) {
        std::cout << "; " << skipped << " skipped (no regular file)";
      }
      std::cout << "\n";
    }
    // Brings the summary out ahead of the message that run() may print to standard error next.
    std::cout.flush();
  }

  std::vector<std::string> paths_;
  bool json_ = false;
};

} // namespace

std::unique_ptr<Command> makeCheckCommand() { return std::make_unique<CheckCommand>(); }

} // namespace kvomsg_tool
