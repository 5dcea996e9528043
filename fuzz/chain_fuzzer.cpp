// Walks the fuzz input's message (see fuzz_input.hpp) with the chain reader,
// from the input's data offset, the way an application reads a chain of
// headers. Every item that the reader reads, or fails to read, is checked as
// checks/item_checks.hpp describes (round trip of each header included), and so is
// the reader's choice of class: the one whose format the message named, or,
// for any other format, the rest of the data as bytes.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <kvoi/kvoi.hpp>

#include "check.hpp"
#include "fuzz_input.hpp"
#include "item_checks.hpp"
#include "value_checks.hpp"

namespace {

using namespace kvoi_fuzz;

// Checks the item that the chain holds if it is an Item; false when it is not.
template <class Item>
bool checkIfItem(const KvoChain& chain, const BeforeRead& before, const KvoMsg& message,
                 bool read) {
  Item* item = chain.itemAs<Item>();
  if (item == nullptr) {
    return false;
  }
  checkChainRead(before, message, *item, read);
  return true;
}

// Data under a format that no class reads are taken whole, as they stand.
void checkUnknown(const KvoChain& chain, const BeforeRead& before, const KvoMsg& message,
                  bool read) {
  for (const char* known : kFormatNames) {
    KVOI_FUZZ_CHECK(before.at.format != known);
  }
  const KvoBin* bytes = chain.itemAs<KvoBin>();
  KVOI_FUZZ_CHECK(bytes != nullptr && read);
  KVOI_FUZZ_CHECK(bytesOf(*bytes) == before.wire);
  KVOI_FUZZ_CHECK(message.dataOffset() == message.messageLength());
  KVOI_FUZZ_CHECK(messageFormat(message) == before.at.format);
  KVOI_FUZZ_CHECK(message.encoding() == before.at.encoding);
}

template <class... Items>
void checkItem(const KvoChain& chain, const BeforeRead& before, const KvoMsg& message, bool read) {
  KVOI_FUZZ_CHECK(chain.item() != nullptr);
  KVOI_FUZZ_CHECK_EQ(chain.offset(), before.at.offset);
  KVOI_FUZZ_CHECK_EQ(chain.length(), read ? message.dataOffset() - before.at.offset : 0);
  KVOI_FUZZ_CHECK(std::string(chain.format(), 8) == before.at.format);
  KVOI_FUZZ_CHECK(chain.format()[8] == '\0');
  KVOI_FUZZ_CHECK(chain.failed() == !read);
  if (!read) {
    KVOI_FUZZ_CHECK(sameCodes(chain, *chain.item()));
  }
  if (!chain.formatKnown()) {
    checkUnknown(chain, before, message, read);
    return;
  }
  const bool checked = (checkIfItem<Items>(chain, before, message, read) || ...);
  KVOI_FUZZ_CHECK(checked);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const Input input = decode(bytes, size);
  std::vector<char> storage;
  KvoMsg message;
  KVOI_FUZZ_CHECK(load(input, message, storage));
  // Every header read moves the data pointer on by at least the 84 bytes of
  // the shortest record, so the walk ends within this many steps.
  const std::size_t steps = input.length / 84 + 2;
  KvoChain chain(message.dataOffset());
  for (std::size_t step = 0;; ++step) {
    KVOI_FUZZ_CHECK(step <= steps);
    const BeforeRead before(message);
    const bool read = chain.next(message);
    if (!read && !chain.failed()) {
      // The end, after the application data: nothing is read or changed.
      KVOI_FUZZ_CHECK(step > 0 && chain.itemAs<KvoHdr>() == nullptr);
      KVOI_FUZZ_CHECK(Position(message) == before.at);
      break;
    }
    checkItem<KvoBin, KvoStr, KvoTrg, KvoDlh, KvoTih, KvoHih, KvoWih, KvoRfh>(chain, before,
                                                                             message, read);
    if (!read) {
      KVOI_FUZZ_CHECK(!chain.next(message) && Position(message) == before.at);
      break;
    }
  }
  return 0;
}
