// A header written in front of data whose buffer already has room for it
// takes no storage: the data moves within the buffer, whether the buffer is
// automatic or the application's, for every header class and for a chain
// of them.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <kvoi/kvodlh.hpp>
#include <kvoi/kvohih.hpp>
#include <kvoi/kvomsg.hpp>
#include <kvoi/kvorfh.hpp>
#include <kvoi/kvotih.hpp>
#include <kvoi/kvowih.hpp>

#include "support/failing_alloc.hpp"
#include "support/message_fixture.hpp"

namespace {

using kvoi_test::messageBytes;

// FailingAllocation takes the ordinal of the allocation that fails. With an ordinal this large
// none of the few allocations here reaches it, so the guard merely counts.
constexpr long kNever = 1L << 30;

const std::string kData = "application data behind the headers";

// The function hides the header's class, which lets one loop run over unrelated header types.
struct HeaderCase {
  const char* name;
  std::function<bool(KvoMsg&)> write;
};

// The reference header grows with its names, so this case covers a header longer than its fixed
// part.
KvoRfh namedReference() {
  KvoRfh header;
  header.setSourceName("file:///var/spool/outgoing/report.dat");
  header.setDestinationName("file:///var/spool/incoming/report.dat");
  return header;
}

template <class Header>
std::function<bool(KvoMsg&)> writer(Header header) {
  // The lambda keeps its own copy of the header, and mutable lets that copy be passed as a
  // non-const object. Repeated calls therefore write the same header object again.
  return [header](KvoMsg& message) mutable { return message.writeItem(header); };
}

const HeaderCase kHeaders[] = {
    {"KvoDlh", writer(KvoDlh())},   {"KvoTih", writer(KvoTih())},
    {"KvoHih", writer(KvoHih())},   {"KvoWih", writer(KvoWih())},
    {"KvoRfh", writer(namedReference())},
};

// The length that the header adds to a message.
unsigned lengthOf(const HeaderCase& header) {
  // The message starts empty, so its length after the write is the header's alone.
  KvoMsg message;
  EXPECT_TRUE(header.write(message));
  return message.messageLength();
}

// The data in a message whose buffer has exactly room bytes to spare.
void prepare(KvoMsg& message, std::vector<char>& storage, bool applicationBuffer,
             unsigned room) {
  // An application buffer is used in place, so storage must outlive the message. The tests declare
  // it first, and it is then destroyed last.
  if (applicationBuffer) {
    storage.assign(kData.size() + room, '\0');
    ASSERT_TRUE(message.useEmptyBuffer(storage.data(), static_cast<unsigned>(storage.size())));
  } else {
    ASSERT_TRUE(message.resizeBuffer(static_cast<unsigned>(kData.size()) + room));
  }
  ASSERT_TRUE(message.write(static_cast<unsigned>(kData.size()), kData.data()));
}

// The count is read before the guard goes out of scope; the operation's own result comes back
// through the reference.
long allocationsOf(const std::function<bool()>& operation, bool& result) {
  kvoi_test::FailingAllocation count(kNever);
  result = operation();
  return kvoi_test::allocationsCounted();
}

TEST(HeaderRoom, EachHeaderWritesIntoTheRoomWithoutStorage) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  for (const HeaderCase& header : kHeaders) {
    for (bool applicationBuffer : {false, true}) {
      SCOPED_TRACE(std::string(header.name) + (applicationBuffer ? ", application" : ", automatic"));
      // Measured outside the counted operation, because writing into an empty message may itself
      // take storage.
      const unsigned room = lengthOf(header);
      std::vector<char> storage;
      KvoMsg message;
      prepare(message, storage, applicationBuffer, room);
      bool written = false;
      EXPECT_EQ(allocationsOf([&] { return header.write(message); }, written), 0);
      EXPECT_TRUE(written);
      // An unchanged buffer length shows that the header used up the spare bytes instead of making
      // the buffer grow.
      EXPECT_EQ(message.bufferLength(), kData.size() + room);
      EXPECT_EQ(messageBytes(message).substr(room), kData);
    }
  }
}

TEST(HeaderRoom, AChainWritesIntoTheRoomWithoutStorage) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  unsigned room = 0;
  for (const HeaderCase& header : kHeaders) {
    room += lengthOf(header);
  }
  for (bool applicationBuffer : {false, true}) {
    SCOPED_TRACE(applicationBuffer ? "application" : "automatic");
    std::vector<char> storage;
    KvoMsg message;
    prepare(message, storage, applicationBuffer, room);
    bool written = false;
    const long allocations = allocationsOf(
        [&] {
          bool all = true;
          for (const HeaderCase& header : kHeaders) {
            // The write stands before the && so that one failure does not skip the headers after
            // it.
            all = header.write(message) && all;
          }
          return all;
        },
        written);
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(written);
    EXPECT_EQ(message.messageLength(), kData.size() + room);
    EXPECT_EQ(messageBytes(message).substr(room), kData);
  }
}

} // namespace
