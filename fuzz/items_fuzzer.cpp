// Reads every item class from a message whose data and description are the
// fuzz input (see fuzz_input.hpp), each from a message of its own loaded from
// the same input, and checks each outcome and round trip (checks/item_checks.hpp).
// The message itself is copied, assigned and read through its getters too.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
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

// The copy-free path on the same input: the reference header with its texts
// as views reads what KvoRfh reads, with the same codes, position and texts;
// every view getter gives its getter's text; and a header written into room
// in front of the data leaves the bytes that the write without room leaves.
std::string viewText(std::string_view view) { return std::string(view); }

void exerciseCopyFree(const Input& input) {
  std::vector<char> copiesStorage;
  KvoMsg forCopies;
  KVOI_FUZZ_CHECK(load(input, forCopies, copiesStorage));
  std::vector<char> viewsStorage;
  KvoMsg forViews;
  KVOI_FUZZ_CHECK(load(input, forViews, viewsStorage));
  KvoRfh copies;
  KvoRfhView views;
  const bool copied = forCopies.readItem(copies);
  const bool viewed = forViews.readItem(views);
  KVOI_FUZZ_CHECK(copied == viewed);
  KVOI_FUZZ_CHECK(sameCodes(copies, views));
  KVOI_FUZZ_CHECK(Position(forCopies) == Position(forViews));
  KVOI_FUZZ_CHECK(viewText(views.sourceEnvironment()) == text(copies.sourceEnvironment()));
  KVOI_FUZZ_CHECK(viewText(views.sourceName()) == text(copies.sourceName()));
  KVOI_FUZZ_CHECK(viewText(views.destinationEnvironment()) == text(copies.destinationEnvironment()));
  KVOI_FUZZ_CHECK(viewText(views.destinationName()) == text(copies.destinationName()));
  KVOI_FUZZ_CHECK(viewText(views.referenceTypeView()) == text(copies.referenceType()));
  KVOI_FUZZ_CHECK(viewText(copies.sourceNameView()) == text(copies.sourceName()));

  KVOI_FUZZ_CHECK(viewText(forCopies.formatView()) == text(forCopies.format()));
  KVOI_FUZZ_CHECK(viewText(forCopies.applicationIdDataView()) ==
                  text(forCopies.applicationIdData()));
  KVOI_FUZZ_CHECK(viewText(forCopies.putApplicationNameView()) ==
                  text(forCopies.putApplicationName()));
  KVOI_FUZZ_CHECK(viewText(forCopies.replyToQueueNameView()) == text(forCopies.replyToQueueName()));
  KVOI_FUZZ_CHECK(viewText(forCopies.userIdView()) == text(forCopies.userId()));

  std::vector<char> headerStorage;
  KvoMsg forHeader;
  KVOI_FUZZ_CHECK(load(input, forHeader, headerStorage));
  KvoDlh deadLetter;
  if (forHeader.readItem(deadLetter)) {
    KVOI_FUZZ_CHECK(viewText(deadLetter.destinationQueueNameView()) ==
                    text(deadLetter.destinationQueueName()));
    KVOI_FUZZ_CHECK(viewText(deadLetter.putTimeView()) == text(deadLetter.putTime()));
    KVOI_FUZZ_CHECK(viewText(deadLetter.formatView()) == text(deadLetter.format()));
  }

  // The message's data, as it stands, with a header written in front: into
  // an automatic buffer, and into application storage with room.
  std::vector<char> loadedStorage;
  KvoMsg loaded;
  KVOI_FUZZ_CHECK(load(input, loaded, loadedStorage));
  const std::string data = messageBytes(loaded);
  KvoMsg plain;
  KVOI_FUZZ_CHECK(plain.write(static_cast<unsigned>(data.size()), data.data()));
  KVOI_FUZZ_CHECK(plain.setDataOffset(loaded.dataOffset()));
  std::memcpy(plain.KVMD(), loaded.KVMD(), sizeof(KVMD));
  std::vector<char> roomy(sizeof(KVDLH) + data.size() + 1);
  KvoMsgRoom withRoom;
  KVOI_FUZZ_CHECK(withRoom.useStorageWithRoom(roomy.data(), static_cast<unsigned>(roomy.size()),
                                              sizeof(KVDLH)));
  KVOI_FUZZ_CHECK(withRoom.write(static_cast<unsigned>(data.size()), data.data()));
  KVOI_FUZZ_CHECK(withRoom.setDataOffset(plain.dataOffset()));
  std::memcpy(withRoom.KVMD(), plain.KVMD(), sizeof(KVMD));
  KvoDlh first(deadLetter);
  KvoDlh second(deadLetter);
  const bool plainWritten = plain.writeItem(first);
  KVOI_FUZZ_CHECK(plainWritten == withRoom.writeItem(second));
  KVOI_FUZZ_CHECK(messageBytes(plain) == messageBytes(withRoom));
  KVOI_FUZZ_CHECK(std::memcmp(plain.KVMD(), withRoom.KVMD(), sizeof(KVMD)) == 0);
  KVOI_FUZZ_CHECK(Position(plain) == Position(withRoom));
  KVOI_FUZZ_CHECK(withRoom.bufferPointer() == roomy.data());

  // The same into an automatic buffer grown well beyond the data, whose room
  // in front takes the header; then the descriptor written in front of the
  // data of both automatic messages: the bytes that write() gives.
  KvoMsg grown;
  KVOI_FUZZ_CHECK(grown.moreBytes(static_cast<unsigned>(data.size()) + 4096));
  KVOI_FUZZ_CHECK(grown.write(static_cast<unsigned>(data.size()), data.data()));
  KVOI_FUZZ_CHECK(grown.setDataOffset(loaded.dataOffset()));
  std::memcpy(grown.KVMD(), loaded.KVMD(), sizeof(KVMD));
  KvoDlh third(deadLetter);
  KVOI_FUZZ_CHECK(grown.writeItem(third) == plainWritten);
  KVOI_FUZZ_CHECK(messageBytes(grown) == messageBytes(plain));
  KVOI_FUZZ_CHECK(std::memcmp(grown.KVMD(), plain.KVMD(), sizeof(KVMD)) == 0);
  KVOI_FUZZ_CHECK(Position(grown) == Position(plain));
  KvoMsgBytes writer;
  KvoMsgBytes inFront;
  const char* bytes = nullptr;
  unsigned length = 0;
  for (KvoMsg* message : {&plain, &grown}) {
    const bool written = writer.write(*message);
    KVOI_FUZZ_CHECK(inFront.writeInFront(*message, bytes, length) == written);
    KVOI_FUZZ_CHECK(!written || std::string(bytes, length) ==
                                    std::string(writer.bytes(), writer.length()));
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
  exerciseCopyFree(input);
  return 0;
}
