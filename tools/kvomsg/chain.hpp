#ifndef KVOMSG_CHAIN_HPP
#define KVOMSG_CHAIN_HPP

// Reading a message the way a receiving application does: the descriptor,
// then item after item from the data pointer, each by the class that the
// format name in force names, until the application data or a failure.

#include <cstddef>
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

// Receives what readChain reads, as it reads it, so that nothing of a long
// chain needs to be held: the descriptor, each item, then where the reading
// stopped. What it is handed is valid only during the call; text and byte
// values may be views of the item just read.
class ChainVisitor {
public:
  virtual ~ChainVisitor() = default;

  // The descriptor's fields: all of them, or those read before a failure of
  // the descriptor itself. dataLength is the length of the message data.
  virtual void descriptor(unsigned dataLength, const std::vector<ShownField>& fields) = 0;
  // Item number (from 1), as it was read.
  virtual void item(std::size_t number, const ShownItem& item) = 0;
  // The end: failure is the item that could not be read, number its number,
  // or null when the reading came to the end of what it understood.
  // unreadBytes counts the bytes of the message data that no item took: from
  // where the reading stopped (the item that failed, or the end of the last
  // one read) to the end of the data.
  virtual void finish(const ReadFailure* failure, std::size_t number, unsigned unreadBytes) = 0;
};

// A whole reading, held: for tests and for callers that need it all at once.
struct ChainReport {
  unsigned dataLength = 0;
  std::vector<ShownField> descriptor;
  std::vector<ShownItem> items;
  bool failed = false;
  ReadFailure failure;
  // Bytes from where the reading stopped to the end of the data.
  unsigned unreadBytes = 0;
};

// Reads the whole chain from the message's data pointer on and hands each
// part to visitor as it is read; the message is left where the reading
// stopped. True when it came to the end without a failure.
bool readChain(Message& message, ChainVisitor& visitor);
// The same, held in a report whose values own their storage.
ChainReport readChain(Message& message);
// Hands a held report to a visitor, as readChain would have.
void replayChain(const ChainReport& report, ChainVisitor& visitor);

} // namespace kvomsg_tool

#endif
