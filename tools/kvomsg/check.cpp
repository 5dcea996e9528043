/*
 * Checks message files by reading them through, and prints each verdict as a text line or a JSON
 * object. filesToCheck turns the given paths into targets; checkMessageFile opens one file and
 * passes its bytes to checkMessageBytes, where a Checker receives the chain from readChain. The
 * findings for a file gather in one CheckResult: problem is set when no chain was read, otherwise
 * the items, the failure and the unread bytes tell how the reading went.
 */
#include "check.hpp"

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "input_file.hpp"
#include "json_output.hpp"
#include "json_writer.hpp"
#include "msgfile.hpp"
#include "printable.hpp"
#include "reasons.hpp"

namespace kvomsg_tool {

namespace {

// Notes each item's place and class, and the end; holds no field values.
class Checker : public ChainVisitor {
public:
  explicit Checker(CheckResult& result) : result_(result) {}

  void descriptor(unsigned dataLength, const std::vector<ShownField>&) override {
    result_.dataLength = dataLength;
  }
  void item(std::size_t, const ShownItem& item) override {
    result_.items.push_back({item.kind, item.format, item.offset, item.length});
  }
  void finish(const ReadFailure* failure, std::size_t number, unsigned unreadBytes) override {
    result_.unreadBytes = unreadBytes;
    if (failure != nullptr) {
      result_.failed = true;
      result_.failure = *failure;
      result_.number = number;
      // Lets a caller tell a lack of memory from bad data; the status becomes Damaged in both
      // cases.
      result_.outOfStorage = failure->codes.reasonCode() == KVRC_OUT_OF_STORAGE;
    }
    // Leftover bytes count as damage even when no item failed; without either, the status stays as
    // it was.
    if (failure != nullptr || unreadBytes > 0) {
      result_.status = CheckResult::Status::Damaged;
    }
  }

private:
  CheckResult& result_;
};

} // namespace

const char* checkStatusName(CheckResult::Status status) {
  switch (status) {
  case CheckResult::Status::Ok:
    return "ok";
  case CheckResult::Status::Damaged:
    return "damaged";
  case CheckResult::Status::Unreadable:
    return "unreadable";
  case CheckResult::Status::Skipped:
    return "skipped";
  }
  return "";
}

CheckResult checkMessageBytes(const unsigned char* bytes, std::size_t size) {
  CheckResult result;
  Message message;
  if (!adoptMessage(bytes, size, message, result.problem)) {
    result.status = CheckResult::Status::Damaged;
    result.outOfStorage = message.reasonCode() == KVRC_OUT_OF_STORAGE;
    return result;
  }
  Checker checker(result);
  readChain(message, checker);
  return result;
}

CheckResult checkMessageFile(const std::string& path, bool regularOnly) {
  InputFile file;
  std::string why;
  CheckResult result;
  switch (file.open(path, kLongestMessageFile, why,
                    regularOnly ? InputFile::Accept::RegularFile : InputFile::Accept::AnyFile)) {
  case InputFile::Result::Opened:
    // The check is complete before file goes out of scope, so its bytes last as long as the
    // reading needs them.
    return checkMessageBytes(file.data(), file.size());
  // Being too long for a message file says something about the content, so it counts as damage and
  // not as a failed read.
  case InputFile::Result::TooLarge:
    result.status = CheckResult::Status::Damaged;
    result.problem = why + ", the longest message file";
    return result;
  case InputFile::Result::NotRegular:
    result.status = CheckResult::Status::Skipped;
    result.problem = why;
    return result;
  case InputFile::Result::OutOfMemory:
    result.outOfStorage = true;
    break;
  case InputFile::Result::SystemError:
  case InputFile::Result::Terminal:
    break;
  }
  result.status = CheckResult::Status::Unreadable;
  result.problem = why;
  return result;
}

// One line for a file that check read.
void printCheckLine(const std::string& path, const CheckResult& result, std::ostream& out) {
  const std::string name = displayName(path);
  out << name << ": ";
  // The problem of a file starts with its name, which the line has given.
  std::string problem = result.problem;
  // For the name a.msg, "a.msg: no header" becomes "no header" and, in the branch below, "a.msg is
  // cut" becomes "it is cut".
  if (problem.compare(0, name.size() + 2, name + ": ") == 0) {
    problem.erase(0, name.size() + 2);
  } else if (problem.compare(0, name.size() + 1, name + " ") == 0) {
    problem = "it" + problem.substr(name.size());
  }
  // Unreadable and skipped are handled first, because they carry a problem too and would otherwise
  // be printed as damaged.
  if (result.status == CheckResult::Status::Unreadable) {
    out << "cannot be read: " << problem << "\n";
    return;
  }
  if (result.status == CheckResult::Status::Skipped) {
    out << "skipped: " << problem << "\n";
    return;
  }
  if (!problem.empty()) {
    out << "damaged: " << problem << "\n";
    return;
  }
  if (result.failed) {
    out << "damaged: item " << result.number << " (" << result.failure.className()
        << ") at data offset " << result.failure.offset
        << " cannot be read: " << describeCodes(result.failure.codes) << "\n";
    return;
  }
  out << (result.unreadBytes > 0 ? "damaged: " : "ok: ");
  // Runs of one class are counted, so that a long chain stays one short line.
  for (std::size_t at = 0; at < result.items.size();) {
    std::size_t run = 1;
    const ItemKind* kind = result.items[at].kind;
    // Formats are compared too, since items of unknown formats share the null kind.
    while (at + run < result.items.size() && result.items[at + run].kind == kind &&
           result.items[at + run].format == result.items[at].format) {
      ++run;
    }
    out << (at == 0 ? "" : ", ")
        << (kind != nullptr ? std::string(kind->className())
                            : "format " + quotedText(result.items[at].format));
    if (run > 1) {
      out << " x" << run;
    }
    at += run;
  }
  out << "; " << result.dataLength << " bytes of data";
  if (result.unreadBytes > 0) {
    out << ", of which the last " << result.unreadBytes << " belong to no item";
  }
  out << "\n";
}

// The same as one JSON object on one line.
void printCheckJson(const std::string& path, const CheckResult& result, std::ostream& out) {
  JsonWriter json(out, true);
  json.beginObject();
  json.key("file");
  json.string(path);
  json.key("status");
  json.string(checkStatusName(result.status));
  // A Damaged file also comes here when its problem is set: it was too large or adoptMessage
  // refused it, so there are no items to list.
  if (result.status == CheckResult::Status::Unreadable ||
      result.status == CheckResult::Status::Skipped || !result.problem.empty()) {
    json.key("problem");
    json.string(result.problem);
  } else {
    json.key("dataLength");
    json.integer(result.dataLength);
    json.key("items");
    json.beginArray();
    for (const CheckedItem& item : result.items) {
      json.beginObject();
      writeItemClassJson(json, item.kind);
      writeItemPlaceJson(json, item.format, item.offset, item.length);
      json.endObject();
    }
    json.endArray();
    json.key("unreadBytes");
    json.integer(result.unreadBytes);
    json.key("error");
    if (result.failed) {
      writeFailureJson(json, result.failure);
    } else {
      json.null();
    }
  }
  json.endObject();
  out << "\n";
}

std::vector<CheckTarget> filesToCheck(const std::vector<std::string>& paths) {
  std::vector<CheckTarget> files;
  for (const std::string& path : paths) {
    std::error_code error;
    // With an error code, is_directory answers false for a missing path, which so stays a target
    // instead of vanishing from the results. "-" is not looked up as a folder.
    if (path == "-" || !std::filesystem::is_directory(path, error)) {
      files.push_back({path, "", false});
      continue;
    }
    std::vector<std::string> inside;
    namespace fs = std::filesystem;
    // Lists one level only: folders inside are left out. An error on construction or on increment
    // ends the loop before entry is used again.
    for (fs::directory_iterator entry(path, error); !error && entry != fs::directory_iterator();
         entry.increment(error)) {
      // An entry whose kind cannot be told is checked, and then says why.
      std::error_code kindError;
      if (!entry->is_directory(kindError)) {
        inside.push_back(entry->path().string());
      }
    }
    if (error) {
      // What was listed before the failure is not checked: the folder as a
      // whole is unreadable.
      files.push_back({path, displayName(path) + ": " + error.message(), false});
      continue;
    }
    // Directory order is unspecified; sorting gives the same order of results each time.
    std::sort(inside.begin(), inside.end());
    for (std::string& file : inside) {
      // True marks a file found by listing, false a path named by the caller. An empty folder adds
      // no target.
      files.push_back({std::move(file), "", true});
    }
  }
  return files;
}

} // namespace kvomsg_tool
