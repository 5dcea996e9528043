// kvomsg show over arbitrary message files: the input is a whole file, the
// 364-byte descriptor followed by the message data. Loading it, reading the
// chain item by item and printing what was read, as lines and as JSON, must
// neither crash, leak nor loop, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "chain.hpp"
#include "message.hpp"
#include "msgfile.hpp"
#include "output.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kvomsg_tool::Message message;
  std::string why;
  if (!kvomsg_tool::loadMessage(data, size, message, why)) {
    return 0;
  }
  const kvomsg_tool::ChainReport report = kvomsg_tool::readChain(message);
  // What was read lies within the data, one item after the other.
  unsigned end = 0;
  for (const kvomsg_tool::ShownItem& item : report.items) {
    if (item.offset != end || std::uint64_t(item.offset) + item.length > report.dataLength) {
      std::abort();
    }
    end = item.offset + item.length;
  }
  if (report.failed && report.failure.offset != end) {
    std::abort();
  }
  std::ostringstream out;
  kvomsg_tool::printText(report, out);
  kvomsg_tool::printJson(report, out);
  return 0;
}
