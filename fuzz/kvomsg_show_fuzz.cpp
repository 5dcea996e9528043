// kvomsg show over arbitrary message files: the input is a whole file, the
// 364-byte descriptor followed by the message data. Adopting it as show does,
// reading the chain item by item and printing each item as it is read, as
// lines and as JSON, must neither crash, leak nor loop, whatever the bytes;
// and the held report must print as the streamed reading did.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "chain.hpp"
#include "json_output.hpp"
#include "message.hpp"
#include "msgfile.hpp"
#include "text_output.hpp"

namespace {

// One reading of the bytes, printed as it goes.
std::string streamed(const std::uint8_t* data, std::size_t size, bool json) {
  kvomsg_tool::Message message;
  std::string why;
  if (!kvomsg_tool::adoptMessage(data, size, message, why)) {
    std::abort();
  }
  std::ostringstream out;
  const auto printer = json ? kvomsg_tool::makeJsonPrinter(out) : kvomsg_tool::makeTextPrinter(out);
  kvomsg_tool::readChain(message, *printer);
  return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kvomsg_tool::Message message;
  std::string why;
  if (!kvomsg_tool::adoptMessage(data, size, message, why)) {
    return 0;
  }
  const kvomsg_tool::ChainReport report = kvomsg_tool::readChain(message);
  // What was read lies within the data, one item after the other, and the
  // bytes not read are those from where the reading stopped.
  unsigned end = 0;
  for (const kvomsg_tool::ShownItem& item : report.items) {
    if (item.offset != end || std::uint64_t(item.offset) + item.length > report.dataLength) {
      std::abort();
    }
    end = item.offset + item.length;
  }
  if (report.failed && report.failure.kind != nullptr && report.failure.offset != end) {
    std::abort();
  }
  const unsigned stop = report.failed ? report.failure.offset : end;
  if (std::uint64_t(stop) + report.unreadBytes != report.dataLength) {
    std::abort();
  }
  std::ostringstream text;
  kvomsg_tool::printText(report, text);
  std::ostringstream json;
  kvomsg_tool::printJson(report, json);
  if (text.str() != streamed(data, size, false) || json.str() != streamed(data, size, true)) {
    std::abort();
  }
  return 0;
}
