// kvomsg unwrap and check over arbitrary message files. Whatever the bytes,
// neither may crash, leak or loop, and they must agree with each other:
// check says a file is read to its end exactly when its items cover the data,
// and the message that unwrap leaves reads as the rest of the original chain,
// item for item, at offsets moved by what was taken off.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "check.hpp"
#include "message.hpp"
#include "msgfile.hpp"
#include "unwrap.hpp"

namespace {

void checkCoverage(const kvomsg_tool::CheckResult& result) {
  if (result.status == kvomsg_tool::CheckResult::Status::Unreadable) {
    std::abort();
  }
  if (!result.problem.empty()) {
    return;
  }
  unsigned end = 0;
  for (const kvomsg_tool::CheckedItem& item : result.items) {
    if (item.offset != end || std::uint64_t(item.offset) + item.length > result.dataLength) {
      std::abort();
    }
    end = item.offset + item.length;
  }
  const bool whole = !result.failed && end == result.dataLength && result.unreadBytes == 0;
  if (whole != (result.status == kvomsg_tool::CheckResult::Status::Ok)) {
    std::abort();
  }
}

void unwrapAndCompare(const std::uint8_t* data, std::size_t size,
                      const kvomsg_tool::CheckResult& original, bool all) {
  kvomsg_tool::Message message;
  std::string why;
  if (!kvomsg_tool::adoptMessage(data, size, message, why)) {
    std::abort();
  }
  std::size_t shown = 0;
  const kvomsg_tool::UnwrapResult result = kvomsg_tool::unwrapMessage(
      message, all, [&shown](std::size_t number, const kvomsg_tool::ShownItem& header) {
        if (number != ++shown || header.kind == nullptr || !header.kind->isHeader()) {
          std::abort();
        }
      });
  if (!result.unwrapped()) {
    return;
  }
  if (result.headerCount == 0 || (!all && result.headerCount != 1) || shown != result.headerCount ||
      result.dataOffset > message.messageLength()) {
    std::abort();
  }
  // The message file that unwrap writes.
  std::vector<unsigned char> bytes(sizeof(KVMD) + message.messageLength() - result.dataOffset);
  std::memcpy(bytes.data(), &result.descriptor, sizeof(KVMD));
  if (bytes.size() > sizeof(KVMD)) {
    std::memcpy(bytes.data() + sizeof(KVMD), message.bufferPointer() + result.dataOffset,
                bytes.size() - sizeof(KVMD));
  }
  const kvomsg_tool::CheckResult rest = kvomsg_tool::checkMessageBytes(bytes.data(), bytes.size());
  checkCoverage(rest);
  const std::size_t taken = result.headerCount;
  if (!rest.problem.empty() || rest.items.size() + taken != original.items.size() ||
      rest.failed != original.failed || rest.status != original.status) {
    std::abort();
  }
  for (std::size_t at = 0; at < rest.items.size(); ++at) {
    const kvomsg_tool::CheckedItem& moved = original.items[at + taken];
    if (rest.items[at].kind != moved.kind || rest.items[at].length != moved.length ||
        rest.items[at].offset + result.dataOffset != moved.offset) {
      std::abort();
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kvomsg_tool::CheckResult original = kvomsg_tool::checkMessageBytes(data, size);
  checkCoverage(original);
  if (!original.problem.empty()) {
    return 0;
  }
  unwrapAndCompare(data, size, original, false);
  unwrapAndCompare(data, size, original, true);
  return 0;
}
