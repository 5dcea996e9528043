#include <gtest/gtest.h>

#include <string>

#include <kvoi/kvodlh.hpp>
#include <kvoi/kvohdr.hpp>
#include <kvoi/kvohih.hpp>
#include <kvoi/kvomsg.hpp>
#include <kvoi/kvorfh.hpp>
#include <kvoi/kvotih.hpp>
#include <kvoi/kvowih.hpp>

#include "support/failing_alloc.hpp"
#include "support/message_fixture.hpp"

// The header protocol that every header class follows (KvoHdr), one typed
// suite over the five; each header's own suite tests what is its own.

namespace {

using kvoi_test::expectCodes;
using kvoi_test::expectState;
using kvoi_test::hasCodes;
using kvoi_test::loadMessage;
using kvoi_test::messageBytes;
using kvoi_test::MessageState;
using kvoi_test::recordOf;
using kvoi_test::stateOf;
using kvoi_test::text;

// What a new header of each class writes, and a header whose fields differ
// from a new one's.
template <class Header>
struct Protocol;

template <>
struct Protocol<KvoDlh> {
  static constexpr unsigned kLength = 172;
  static KvoDlh filled() {
    KvoDlh header;
    header.setDestinationQueueName("ORDERS.IN");
    header.setPutApplicationName("orderentry");
    return header;
  }
};

template <>
struct Protocol<KvoTih> {
  static constexpr unsigned kLength = 180;
  static KvoTih filled() {
    KvoTih header;
    EXPECT_TRUE(header.setTransactionIdentifier("ORD1") && header.setAuthenticator("PW4711"));
    header.setHeaderFlags(3);
    return header;
  }
};

template <>
struct Protocol<KvoHih> {
  static constexpr unsigned kLength = 84;
  static KvoHih filled() {
    KvoHih header;
    header.setLogicalTerminalOverride("LTERM01");
    header.setAuthenticator("PW4711");
    header.setHeaderFlags(5);
    return header;
  }
};

template <>
struct Protocol<KvoWih> {
  static constexpr unsigned kLength = 120;
  static KvoWih filled() {
    KvoWih header;
    header.setServiceName("ORDERSERVICE");
    header.setServiceStep("STEP1");
    header.setHeaderFlags(2);
    return header;
  }
};

template <>
struct Protocol<KvoRfh> {
  static constexpr unsigned kLength = 108;
  static KvoRfh filled() {
    KvoRfh header;
    header.setReferenceType("FILE");
    header.setSourceName("file:///var/spool/outgoing/report.dat");
    header.setHeaderFlags(0);
    return header;
  }
};

template <class Header>
class HeaderProtocol : public ::testing::Test {};

using Headers = ::testing::Types<KvoDlh, KvoTih, KvoHih, KvoWih, KvoRfh>;
TYPED_TEST_SUITE(HeaderProtocol, Headers);

// A header that cannot be written leaves its description as a new one's.
template <class Header>
void expectNewDescription(const Header& header) {
  EXPECT_EQ(text(header.format()), "        ");
  EXPECT_EQ(header.encoding(), 546);
  EXPECT_EQ(header.characterSet(), 0);
}

// Fails each allocation of a write in turn: a write that must grow the buffer
// obtains the grown buffer and nothing else. The failure is 2071 with message
// and header as they were.
TYPED_TEST(HeaderProtocol, AStorageFailureLeavesMessageAndHeaderAsTheyWere) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  const std::string data(300, 'd');
  long failures = 0;
  for (long n = 1;; ++n) {
    SCOPED_TRACE(n);
    ASSERT_LT(n, 10);
    KvoMsg message;
    loadMessage(message, data, 100, 273, 850, "MYDATA  ");
    const MessageState before = stateOf(message);
    TypeParam header;
    const auto run = kvoi_test::runFailingAllocation(n, [&] { return message.writeItem(header); });
    if (!run.failed) {
      EXPECT_TRUE(run.result);
      EXPECT_EQ(messageBytes(message).substr(Protocol<TypeParam>::kLength), data);
      break;
    }
    ++failures;
    EXPECT_FALSE(run.result);
    expectCodes(header, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    expectCodes(message, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    expectState(message, before);
    expectNewDescription(header);
  }
  EXPECT_EQ(failures, 1);
}

// An application buffer must hold the header and all of the data; one that
// cannot fails with 6113 before anything changes, also when the data pointer
// leaves room for the header alone.
TYPED_TEST(HeaderProtocol, AnApplicationBufferMustHoldTheHeaderAndAllOfTheData) {
  constexpr unsigned kLength = Protocol<TypeParam>::kLength;
  struct BufferCase {
    const char* name;
    unsigned bufferLength;
    unsigned dataLength;
    unsigned dataOffset;
    bool fits;
  };
  const BufferCase buffers[] = {
      {"eight bytes", 8, 0, 0, false},
      {"header exactly", kLength, 0, 0, true},
      {"header and data exactly", kLength + 10, 10, 0, true},
      {"header and data exactly, pointer at end", kLength + 10, 10, 10, true},
      {"one byte short, pointer at start", kLength + 9, 10, 0, false},
      {"one byte short, pointer in the middle", kLength + 9, 10, 4, false},
      {"one byte short, pointer at end", kLength + 9, 10, 10, false},
  };
  for (const BufferCase& c : buffers) {
    SCOPED_TRACE(c.name);
    std::string buffer(c.bufferLength, '\0');
    KvoMsg message;
    ASSERT_TRUE(message.useEmptyBuffer(&buffer[0], c.bufferLength));
    loadMessage(message, std::string("0123456789").substr(0, c.dataLength), c.dataOffset, 273,
                850, "MYDATA  ");
    const MessageState before = stateOf(message);
    TypeParam header;

    const bool written = message.writeItem(header);
    EXPECT_EQ(written, c.fits);
    if (c.fits) {
      expectCodes(message, KVCC_OK, 0);
      EXPECT_EQ(message.messageLength(), kLength + c.dataLength);
      EXPECT_EQ(messageBytes(message).substr(kLength), before.data);
      EXPECT_EQ(text(header.format()), "MYDATA  ");
      EXPECT_EQ(header.encoding(), 273);
      EXPECT_EQ(header.characterSet(), 850);
      continue;
    }
    expectCodes(header, KVCC_FAILED, KVRC_BUFFER_TOO_SMALL);
    expectCodes(message, KVCC_FAILED, KVRC_BUFFER_TOO_SMALL);
    expectState(message, before);
    expectNewDescription(header);
  }
}

// Copies and assignment carry the codes and everything the header writes;
// assignment to itself changes nothing.
TYPED_TEST(HeaderProtocol, CopiesCarryTheCodesAndWriteTheSameBytes) {
  TypeParam source = Protocol<TypeParam>::filled();
  source.setCodes(KVCC_FAILED, KVRC_FORMAT_MISMATCH);
  const std::string written = recordOf(source);
  ASSERT_NE(written, recordOf(TypeParam()));

  const TypeParam constructed(source);
  TypeParam assigned;
  assigned = source;
  for (const TypeParam* copy : {&constructed, static_cast<const TypeParam*>(&assigned)}) {
    EXPECT_TRUE(hasCodes(*copy, KVCC_FAILED, KVRC_FORMAT_MISMATCH));
    EXPECT_EQ(recordOf(*copy), written);
  }

  TypeParam& alias = assigned;
  assigned = alias;
  EXPECT_EQ(recordOf(assigned), written);
  EXPECT_TRUE(hasCodes(assigned, KVCC_FAILED, KVRC_FORMAT_MISMATCH));
}

// The fixed-width identifier of each header that has one: its width, its
// offset in the bytes written, and its accessors.
template <class Header>
struct Identifier;

template <>
struct Identifier<KvoTih> {
  static constexpr unsigned kWidth = 8;
  static constexpr unsigned kOffset = 76;
  static bool set(KvoTih& h, const KvoBin& id) { return h.setFacilityToken(id); }
  static void set(KvoTih& h, const unsigned char* id) { h.setFacilityToken(id); }
  static KvoBin get(const KvoTih& h) { return h.facilityToken(); }
};

template <>
struct Identifier<KvoHih> {
  static constexpr unsigned kWidth = 16;
  static constexpr unsigned kOffset = 64;
  static bool set(KvoHih& h, const KvoBin& id) { return h.setTransactionInstanceId(id); }
  static void set(KvoHih& h, const unsigned char* id) { h.setTransactionInstanceId(id); }
  static KvoBin get(const KvoHih& h) { return h.transactionInstanceId(); }
};

template <>
struct Identifier<KvoWih> {
  static constexpr unsigned kWidth = 16;
  static constexpr unsigned kOffset = 72;
  static bool set(KvoWih& h, const KvoBin& id) { return h.setMessageToken(id); }
  static void set(KvoWih& h, const unsigned char* id) { h.setMessageToken(id); }
  static KvoBin get(const KvoWih& h) { return h.messageToken(); }
};

template <>
struct Identifier<KvoRfh> {
  static constexpr unsigned kWidth = 24;
  static constexpr unsigned kOffset = 40;
  static bool set(KvoRfh& h, const KvoBin& id) { return h.setInstanceId(id); }
  static void set(KvoRfh& h, const unsigned char* id) { h.setInstanceId(id); }
  static KvoBin get(const KvoRfh& h) { return h.instanceId(); }
};

template <class Header>
class HeaderIdentifier : public ::testing::Test {};

using HeadersWithIdentifiers = ::testing::Types<KvoTih, KvoHih, KvoWih, KvoRfh>;
TYPED_TEST_SUITE(HeaderIdentifier, HeadersWithIdentifiers);

// From a byte string: exactly its width, or empty for zero bytes; any other
// length fails with 6111 and keeps the identifier.
TYPED_TEST(HeaderIdentifier, FromAByteStringItMustBeItsWidthOrEmpty) {
  using Id = Identifier<TypeParam>;
  constexpr unsigned kWidth = Id::kWidth;
  std::string id(kWidth, '\0');
  for (unsigned i = 0; i < kWidth; ++i) {
    id[i] = static_cast<char>(i + 1);
  }
  id[kWidth - 1] = static_cast<char>(0xf0);
  const std::string kept(kWidth, 'k');
  struct IdCase {
    const char* name;
    std::string bytes;
    bool accepted;
    std::string stored;
  };
  const IdCase cases[] = {
      {"its width", id, true, id},
      {"zero bytes of its width", std::string(kWidth, '\0'), true, std::string(kWidth, '\0')},
      {"empty", "", true, std::string(kWidth, '\0')},
      {"one byte short", id.substr(0, kWidth - 1), false, kept},
      {"one byte more", id + "x", false, kept},
      {"one byte", "x", false, kept},
  };
  for (const IdCase& c : cases) {
    SCOPED_TRACE(c.name);
    TypeParam header;
    ASSERT_TRUE(Id::set(header, kvoi_test::binOf(kept)));

    EXPECT_EQ(Id::set(header, kvoi_test::binOf(c.bytes)), c.accepted);
    if (c.accepted) {
      EXPECT_TRUE(hasCodes(header, KVCC_OK, 0));
    } else {
      EXPECT_TRUE(hasCodes(header, KVCC_FAILED, KVRC_BINARY_LENGTH_MISMATCH));
    }
    EXPECT_EQ(kvoi_test::contents(Id::get(header)), c.stored);
    EXPECT_EQ(recordOf(header).substr(Id::kOffset, kWidth), c.stored);
  }
}

// From raw bytes: the first width of them; null gives zero bytes. No codes.
TYPED_TEST(HeaderIdentifier, FromRawBytesItTakesItsWidth) {
  using Id = Identifier<TypeParam>;
  constexpr unsigned kWidth = Id::kWidth;
  TypeParam header;
  EXPECT_EQ(kvoi_test::contents(Id::get(header)), std::string(kWidth, '\0'));
  const std::string longer = std::string(kWidth, 'r') + "beyond";
  Id::set(header, reinterpret_cast<const unsigned char*>(longer.data()));
  EXPECT_EQ(kvoi_test::contents(Id::get(header)), longer.substr(0, kWidth));
  EXPECT_EQ(recordOf(header).substr(Id::kOffset, kWidth), longer.substr(0, kWidth));

  Id::set(header, static_cast<const unsigned char*>(nullptr));
  EXPECT_EQ(kvoi_test::contents(Id::get(header)), std::string(kWidth, '\0'));
  EXPECT_TRUE(hasCodes(header, KVCC_OK, 0));
}

} // namespace
