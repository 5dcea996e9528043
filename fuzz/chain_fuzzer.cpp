// Walks the fuzz input's message (see fuzz_input.hpp) the way an application
// reads a chain of headers: it looks at the format that the message shows,
// reads the item of that kind, and goes on while the item was a header and
// the read succeeded. Every read is checked as checks/item_checks.hpp describes,
// round trip of each header included.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <kvoi/kvoi.hpp>

#include "check.hpp"
#include "fuzz_input.hpp"
#include "item_checks.hpp"

namespace {

using namespace kvoi_fuzz;

template <class Item>
bool readNext(KvoMsg& message, const Input& input) {
  Item item;
  return readChecked(message, item, input);
}

// Reads the item that the message's format names; true when it was a header
// that was read, so that another item follows.
bool readItemNamedByFormat(KvoMsg& message, const Input& input) {
  if (message.formatIs("KVDEAD  ")) {
    return readNext<KvoDlh>(message, input);
  }
  if (message.formatIs("KVTXRN  ")) {
    return readNext<KvoTih>(message, input);
  }
  if (message.formatIs("KVHLX   ")) {
    return readNext<KvoHih>(message, input);
  }
  if (message.formatIs("KVHWIH  ")) {
    return readNext<KvoWih>(message, input);
  }
  if (message.formatIs("KVHREF  ")) {
    return readNext<KvoRfh>(message, input);
  }
  if (message.formatIs("KVSTR   ")) {
    readNext<KvoStr>(message, input);
  } else if (message.formatIs("KVTRIG  ")) {
    readNext<KvoTrg>(message, input);
  } else if (message.formatIs("        ")) {
    readNext<KvoBin>(message, input);
  }
  // Any other format names application data that this library does not know.
  return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const Input input = decode(bytes, size);
  std::vector<char> storage;
  KvoMsg message;
  KVOI_FUZZ_CHECK(load(input, message, storage));
  // Every header read moves the data pointer on by at least the 84 bytes of
  // the shortest record, so the walk ends within this many steps.
  const std::size_t steps = input.length / 84 + 1;
  std::size_t step = 0;
  while (readItemNamedByFormat(message, input)) {
    KVOI_FUZZ_CHECK(++step <= steps);
  }
  return 0;
}
