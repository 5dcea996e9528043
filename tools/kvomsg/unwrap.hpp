#ifndef KVOMSG_UNWRAP_HPP
#define KVOMSG_UNWRAP_HPP

// Taking headers off the front of a message, as an operator does with a
// message from a dead-letter queue before sending what it held on to where it
// was going.

#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <kvoi/kvomsg.hpp>

#include "chain.hpp"
#include "message.hpp"

namespace kvomsg_tool {

struct UnwrapResult {
  // How many headers were taken off.
  std::size_t headerCount = 0;
  // The destination of the first dead-letter header taken off, if any: the
  // queue and queue manager the message was going to.
  bool hasDestination = false;
  std::string destinationQueueName;
  std::string destinationQueueManagerName;
  // The message without the headers: this descriptor, with the format,
  // encoding and character set that the last header handed on, and the data
  // from dataOffset to the end of the message's data.
  KVMD descriptor{};
  unsigned dataOffset = 0;
  // When nothing can be taken off: the first item is no header (problem says
  // so), or a header could not be read (failed, failure, its number).
  std::string problem;
  bool failed = false;
  ReadFailure failure;
  std::size_t number = 0;

  bool unwrapped() const { return problem.empty() && !failed; }
};

// Receives each header taken off, with its fields, as it is read: valid only
// during the call.
using HeaderVisitor = std::function<void(std::size_t number, const ShownItem& header)>;

// Reads the header at the message's data pointer, or with all every header
// down to the application data, and says what the message without them is;
// visitor, when given, is handed each header with its fields. The message is
// only read; it is left where the reading stopped. Nothing but the current
// header is held, so a long chain needs no more memory than a short one.
UnwrapResult unwrapMessage(Message& message, bool all, const HeaderVisitor& visitor = {});

// Prints what unwrap took off, header by header as they are handed to it,
// then what the message written holds.
class UnwrapPrinter {
public:
  virtual ~UnwrapPrinter() = default;
  virtual void header(std::size_t number, const ShownItem& header) = 0;
  virtual void finish(const UnwrapResult& result, const std::string& outputPath,
                      unsigned dataLength) = 0;
};

// Lines: each header's fields, with a dead-letter header's destination, then
// a line on the message written.
std::unique_ptr<UnwrapPrinter> makeUnwrapTextPrinter(std::ostream& out);
// One JSON object: "headers", "destination" (null without a dead-letter
// header) and "output".
std::unique_ptr<UnwrapPrinter> makeUnwrapJsonPrinter(std::ostream& out);

} // namespace kvomsg_tool

#endif
