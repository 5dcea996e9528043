#ifndef KVOMSG_BUILD_HPP
#define KVOMSG_BUILD_HPP

// Building a message from the inside out, as an application does: the
// application data first, then each header in front of what is there.

#include <cstddef>
#include <vector>

#include "items.hpp"
#include "message.hpp"

namespace kvomsg_tool {

struct ItemRequest {
  const ItemKind* kind = nullptr;
  std::vector<Setting> settings;
};

struct BuildRequest {
  // Settings of the descriptor's fields, through KvoMsg's accessors.
  std::vector<Setting> descriptor;
  // The application data; without it the data are empty, under the blank
  // format, and headers go in front of nothing.
  bool hasData = false;
  ItemRequest data;
  // Bytes for a byte string as data, which the caller keeps valid until the
  // build is done: taken as they are instead of data's settings, so that a
  // large file needs no hexadecimal form.
  const unsigned char* dataBytes = nullptr;
  std::size_t dataByteCount = 0;
  // In the order they are written: innermost first, outermost last.
  std::vector<ItemRequest> headers;
};

// Applies the descriptor settings to the message, then writes the data and
// the headers. Stops at the first failure with error set; texts that their
// fields cut are listed in warnings.
bool buildMessage(const BuildRequest& request, Message& message, Problem& error,
                  std::vector<Problem>& warnings);

// The sample message that demo writes: a string inside a reference message
// header inside a dead-letter header, with a few descriptor fields set.
BuildRequest demoRequest();

} // namespace kvomsg_tool

#endif
