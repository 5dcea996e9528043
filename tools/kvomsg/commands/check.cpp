// kvomsg check: whether message files, or the files in folders, read item
// after item to their end; a line for each, then a summary.

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "check.hpp"
#include "command.hpp"
#include "json_writer.hpp"
#include "status.hpp"

namespace kvomsg_tool {

namespace {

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
    // Standard input can be read only once; a second "-" would find it at
    // its end.
    if (std::count(paths_.begin(), paths_.end(), "-") > 1) {
      std::cerr << "kvomsg check: - is given more than once: standard input can be read only "
                   "once\n";
      return kUsageError;
    }
    std::size_t ok = 0;
    std::size_t damaged = 0;
    std::size_t unreadable = 0;
    std::size_t skipped = 0;
    bool outOfStorage = false;
    const std::vector<CheckTarget> targets = filesToCheck(paths_);
    for (const CheckTarget& target : targets) {
      const std::string& path = target.path;
      CheckResult result;
      if (target.listingProblem.empty()) {
        result = checkMessageFile(path, target.inFolder);
      } else {
        result.status = CheckResult::Status::Unreadable;
        result.problem = target.listingProblem;
      }
      if (json_) {
        printCheckJson(path, result, std::cout);
      } else {
        printCheckLine(path, result, std::cout);
      }
      // Each line as soon as it is known: the next file may take long.
      std::cout.flush();
      switch (result.status) {
      case CheckResult::Status::Ok:
        ++ok;
        break;
      case CheckResult::Status::Damaged:
        ++damaged;
        break;
      case CheckResult::Status::Unreadable:
        ++unreadable;
        break;
      case CheckResult::Status::Skipped:
        ++skipped;
        break;
      }
      outOfStorage = outOfStorage || result.outOfStorage;
    }
    const std::size_t files = ok + damaged + unreadable;
    if (json_) {
      JsonWriter summary(std::cout, true);
      summary.beginObject();
      summary.key("files");
      summary.integer(static_cast<std::int64_t>(files));
      summary.key("ok");
      summary.integer(static_cast<std::int64_t>(ok));
      summary.key("damaged");
      summary.integer(static_cast<std::int64_t>(damaged));
      summary.key("unreadable");
      summary.integer(static_cast<std::int64_t>(unreadable));
      summary.key("skipped");
      summary.integer(static_cast<std::int64_t>(skipped));
      summary.endObject();
      std::cout << "\n";
    } else {
      std::cout << files << (files == 1 ? " file: " : " files: ") << ok << " read to the end, "
                << damaged << " damaged, " << unreadable << " could not be read";
      if (skipped > 0) {
        std::cout << "; " << skipped << " skipped (no regular file)";
      }
      std::cout << "\n";
    }
    std::cout.flush();
    if (files == 0) {
      // Only folders were given, and they hold no files: nothing was checked,
      // which must not pass for every file being sound.
      std::cerr << "kvomsg check: no files to check: the folders given hold "
                << (skipped > 0 ? "no regular file" : "none") << "\n";
      return kFileError;
    }
    if (outOfStorage) {
      return kToolFailed;
    }
    if (unreadable > 0) {
      return kFileError;
    }
    return damaged > 0 ? kItemFailed : kSuccess;
  }

private:
  std::vector<std::string> paths_;
  bool json_ = false;
};

} // namespace

std::unique_ptr<Command> makeCheckCommand() { return std::make_unique<CheckCommand>(); }

} // namespace kvomsg_tool
