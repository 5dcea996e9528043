#ifndef KVOMSG_CHECK_HPP
#define KVOMSG_CHECK_HPP

// Checking saved messages: whether a message file reads, item after item, to
// the end of its data.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "chain.hpp"

namespace kvomsg_tool {

struct CheckedItem {
  // Null for data of a format that no class reads.
  const ItemKind* kind = nullptr;
  std::string format;
  unsigned offset = 0;
  unsigned length = 0;
};

struct CheckResult {
  enum class Status {
    // Every byte of the data belongs to an item that was read.
    Ok,
    // The bytes are no message, an item cannot be read, or bytes follow the
    // application data.
    Damaged,
    // The file could not be opened or read at all.
    Unreadable,
    // An entry of a folder that is no regular file (a FIFO, a device, a
    // socket), which is not opened: it could wait for ever, or never end.
    Skipped,
  };

  Status status = Status::Ok;
  // For a file that is no message or cannot be read: why.
  std::string problem;
  unsigned dataLength = 0;
  std::vector<CheckedItem> items;
  bool failed = false;
  ReadFailure failure;
  std::size_t number = 0;
  unsigned unreadBytes = 0;
  // The library or the tool could not obtain storage (reason 2071).
  bool outOfStorage = false;
};

// "ok", "damaged", "unreadable" or "skipped", as JSON names the status.
const char* checkStatusName(CheckResult::Status status);

// Reads the message in the bytes (a whole message file, adopted in place and
// never written) as show does, and says whether it reads to its end.
CheckResult checkMessageBytes(const unsigned char* bytes, std::size_t size);

// The file's bytes checked; a file that cannot be opened or read is
// Unreadable, one too long for a message Damaged. With regularOnly anything
// but a regular file is Skipped, unopened; else a FIFO or a device is read
// as standard input is, up to the longest message file.
CheckResult checkMessageFile(const std::string& path, bool regularOnly);

// The line that check prints for a file: "x.kvm: ok: KvoDlh, KvoStr; 222
// bytes of data", "x.kvm: damaged: item 2 ...", "x.kvm: cannot be read: ...".
void printCheckLine(const std::string& path, const CheckResult& result, std::ostream& out);
// The same as one JSON object on one line.
void printCheckJson(const std::string& path, const CheckResult& result, std::ostream& out);

// A file to check, or a folder whose files could not be listed.
struct CheckTarget {
  std::string path;
  // Why the folder could not be listed ("saved: Permission denied"); empty
  // for a file.
  std::string listingProblem;
  // Found in a folder, not named: only a regular file is checked.
  bool inFolder = false;
};

// The files to check: each path, with a folder standing for the entries in
// it that are no folders (not those of folders inside it), in name order; a folder that cannot be
// opened or listed to its end stands for itself, with the reason.
std::vector<CheckTarget> filesToCheck(const std::vector<std::string>& paths);

} // namespace kvomsg_tool

#endif
