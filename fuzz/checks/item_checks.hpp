#ifndef KVOI_FUZZ_CHECKS_ITEM_CHECKS_HPP
#define KVOI_FUZZ_CHECKS_ITEM_CHECKS_HPP

// What the fuzz targets hold every item read from hostile data to.
//
// readChecked() reads one item at the message's data pointer, prepared as
// the input's reader state asks, and checks the outcome against a model of
// the item's wire format: which reason a refused read must carry, how far a
// successful read moves the data pointer and what it leaves in the message's
// description. A refused read must leave the data pointer and the description
// as they were. For every item read successfully, every getter is read and
// the item is written into a fresh message and read back: the bytes it
// writes must be those it read (with the normalisations that the item's own
// copyOut makes, named at each item's checks), and a second write must give
// them again byte for byte. Returns the result of readItem.
//
// checkChainRead() checks a read that KvoChain made with a fresh item in the
// same way, and that the item's class is the one that reads the format the
// message named.
//
// Each item's model lives in a source of its own (kvodlh_checks.cpp, ...).

#include <string>

#include <kvoi/kvoi.hpp>

#include "fuzz_input.hpp"

namespace kvoi_fuzz {

// Where a message stands and how it describes its data.
struct Position {
  explicit Position(const KvoMsg& message);
  bool operator==(const Position& other) const;
  unsigned offset;
  unsigned messageLength;
  std::string format;
  long encoding;
  long characterSet;
};

// A message as it stood before a read: where, and the bytes from there on.
struct BeforeRead {
  explicit BeforeRead(const KvoMsg& message);
  const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(wire.data()); }
  unsigned available() const { return static_cast<unsigned>(wire.size()); }
  Position at;
  std::string wire;
};

bool readChecked(KvoMsg& message, KvoBin& item, const Input& input);
bool readChecked(KvoMsg& message, KvoStr& item, const Input& input);
bool readChecked(KvoMsg& message, KvoTrg& item, const Input& input);
bool readChecked(KvoMsg& message, KvoDlh& item, const Input& input);
bool readChecked(KvoMsg& message, KvoTih& item, const Input& input);
bool readChecked(KvoMsg& message, KvoHih& item, const Input& input);
bool readChecked(KvoMsg& message, KvoWih& item, const Input& input);
bool readChecked(KvoMsg& message, KvoRfh& item, const Input& input);

void checkChainRead(const BeforeRead& before, const KvoMsg& message, KvoBin& item, bool read);
void checkChainRead(const BeforeRead& before, const KvoMsg& message, KvoStr& item, bool read);
void checkChainRead(const BeforeRead& before, const KvoMsg& message, KvoTrg& item, bool read);
void checkChainRead(const BeforeRead& before, const KvoMsg& message, KvoDlh& item, bool read);
void checkChainRead(const BeforeRead& before, const KvoMsg& message, KvoTih& item, bool read);
void checkChainRead(const BeforeRead& before, const KvoMsg& message, KvoHih& item, bool read);
void checkChainRead(const BeforeRead& before, const KvoMsg& message, KvoWih& item, bool read);
void checkChainRead(const BeforeRead& before, const KvoMsg& message, KvoRfh& item, bool read);

} // namespace kvoi_fuzz

#endif
