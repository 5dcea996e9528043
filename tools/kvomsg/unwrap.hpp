#ifndef KVOMSG_UNWRAP_HPP
#define KVOMSG_UNWRAP_HPP

// Taking headers off the front of a message, as an operator does with a
// message from a dead-letter queue before sending what it held on to where it
// was going.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include <kvoi/kvomsg.hpp>

#include "chain.hpp"
#include "message.hpp"

namespace kvomsg_tool {

struct UnwrapResult {
  // The headers taken off, outermost first, with values of their own.
  std::vector<ShownItem> headers;
  // The message without them: this descriptor, with the format, encoding
  // and character set that the last header handed on, and the data from
  // dataOffset to the end of the message's data.
  KVMD descriptor{};
  unsigned dataOffset = 0;
  // When nothing was taken off: the first item is no header (problem says
  // so), or a header could not be read (failed, failure, its number).
  std::string problem;
  bool failed = false;
  ReadFailure failure;
  std::size_t number = 0;

  bool unwrapped() const { return problem.empty() && !failed; }
};

// Reads the header at the message's data pointer, or with all every header
// down to the application data, and says what the message without them is.
// The message is only read; it is left where the reading stopped.
UnwrapResult unwrapMessage(Message& message, bool all);

// The destination of a dead-letter header among the headers: the queue and
// queue manager the message was going to. False when there is none.
bool deadLetterDestination(const ShownItem& header, std::string& queue, std::string& manager);

// What was taken off, as lines: each header's fields, with a dead-letter
// header's destination, then what the message written holds.
void printUnwrapped(const UnwrapResult& result, const std::string& outputPath, std::ostream& out);
// The same as one JSON object: "headers", "destination" and "output".
void printUnwrappedJson(const UnwrapResult& result, const std::string& outputPath,
                        unsigned dataLength, std::ostream& out);

} // namespace kvomsg_tool

#endif
