// Reads every item class from a message whose data and description are the
// fuzz input (see fuzz_input.hpp), each from a message of its own loaded from
// the same input, and checks each outcome and round trip (checks/item_checks.hpp).
// The message itself is copied, assigned and read through its getters too.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <kvoi/kvoi.hpp>

#include "fuzz_input.hpp"
#include "item_checks.hpp"
#include "value_checks.hpp"

namespace {

using namespace kvoi_fuzz;

template <class Item>
void readFromOwnMessage(const Input& input) {
  std::vector<char> storage;
  KvoMsg message;
  KVOI_FUZZ_CHECK(load(input, message, storage));
  Item item;
  readChecked(message, item, input);
}

// The descriptor's getters read fields that came from outside; copies and
// assignments carry data, data offset and descriptor.
void exerciseMessage(const Input& input) {
  std::vector<char> storage;
  KvoMsg message;
  KVOI_FUZZ_CHECK(load(input, message, storage));
  text(message.format());
  text(message.applicationIdData());
  text(message.applicationOriginData());
  text(message.putApplicationName());
  text(message.putDate());
  text(message.putTime());
  text(message.replyToQueueManagerName());
  text(message.replyToQueueName());
  text(message.userId());
  checkBytes(message.messageId());
  checkBytes(message.correlationId());
  checkBytes(message.groupId());
  checkBytes(message.accountingToken());
  KVOI_FUZZ_CHECK(message.feedback() == message.KVMD()->feedback);

  const KvoMsg copy(message);
  KVOI_FUZZ_CHECK(messageBytes(copy) == messageBytes(message));
  KVOI_FUZZ_CHECK(copy.dataOffset() == message.dataOffset());
  KVOI_FUZZ_CHECK(std::memcmp(copy.KVMD(), message.KVMD(), sizeof(KVMD)) == 0);
  KVOI_FUZZ_CHECK(sameCodes(copy, message));

  // Into an application buffer of 8 bytes: what fits, with the warning when
  // something did not.
  char small[8];
  KvoMsg into;
  KVOI_FUZZ_CHECK(into.useEmptyBuffer(small, sizeof small));
  into = message;
  checkMessage(into);
  const unsigned kept = into.messageLength();
  KVOI_FUZZ_CHECK(kept == (message.messageLength() < 8 ? message.messageLength() : 8));
  KVOI_FUZZ_CHECK(messageBytes(into) == messageBytes(message).substr(0, kept));
  KVOI_FUZZ_CHECK(std::memcmp(into.KVMD(), message.KVMD(), sizeof(KVMD)) == 0);
  if (message.messageLength() > 8) {
    KVOI_FUZZ_CHECK(into.completionCode() >= KVCC_WARNING);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const Input input = decode(bytes, size);
  readFromOwnMessage<KvoBin>(input);
  readFromOwnMessage<KvoStr>(input);
  readFromOwnMessage<KvoTrg>(input);
  readFromOwnMessage<KvoDlh>(input);
  readFromOwnMessage<KvoTih>(input);
  readFromOwnMessage<KvoHih>(input);
  readFromOwnMessage<KvoWih>(input);
  readFromOwnMessage<KvoRfh>(input);
  exerciseMessage(input);
  return 0;
}
