#ifndef KVOMSG_CHAIN_HPP
#define KVOMSG_CHAIN_HPP

// Reading a message the way a receiving application does: the descriptor,
// then item after item from the data pointer, each by the class that the
// format name in force names, until the application data or a failure.

#include <string>
#include <vector>

#include <kvoi/kvoerr.hpp>

#include "items.hpp"
#include "message.hpp"

namespace kvomsg_tool {

// An item as it was read, or data under a format no class of the library
// reads (kind null; its bytes are its one field).
struct ShownItem {
  const ItemKind* kind = nullptr;
  std::string format;
  unsigned offset = 0;
  unsigned length = 0;
  std::vector<ShownField> fields;
};

// The item that could not be read: its class (null for the descriptor, whose
// fields could not be read), where it was, and the codes the library gave.
struct ReadFailure {
  const char* className() const { return kind != nullptr ? kind->className() : "KvoMsg"; }
  const char* description() const {
    return kind != nullptr ? kind->description() : "message descriptor";
  }

  const ItemKind* kind = nullptr;
  std::string format;
  unsigned offset = 0;
  KvoErr codes;
};

struct ChainReport {
  unsigned dataLength = 0;
  std::vector<ShownField> descriptor;
  std::vector<ShownItem> items;
  bool failed = false;
  ReadFailure failure;
  // Bytes after the application data that no item took.
  unsigned unreadBytes = 0;
};

// Reads the whole chain from the message's data pointer on; the message is
// left where the reading stopped.
ChainReport readChain(Message& message);

} // namespace kvomsg_tool

#endif
