// The prepend of kvoi_internal::writeHeader against the straightforward one it replaced:
// both run on the same table of buffer states and must leave every observable
// equal, the buffer length included. The fast one moves the data once into
// one allocation; the reference asks for room for the header behind the data
// pointer, sets a full copy of the data aside, clears the message and writes
// the header and the copy, growing the buffer at each write that needs it.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include <kvoi/internal/fields.hpp>
#include <kvoi/internal/header_io.hpp>
#include <kvoi/kvocac.hpp>
#include <kvoi/kvodlh.hpp>
#include <kvoi/kvohdr.hpp>
#include <kvoi/kvohih.hpp>
#include <kvoi/kvomsg.hpp>
#include <kvoi/kvorfh.hpp>
#include <kvoi/kvotih.hpp>
#include <kvoi/kvowih.hpp>

#include "support/test_header.hpp"

#include "support/failing_alloc.hpp"
#include "support/message_fixture.hpp"

namespace {

using kvoi_test::messageBytes;

constexpr std::uint64_t kMaxLength = 0xFFFFFFFFu;

using kvoi_test::text;

// The straightforward prepend, built on the public buffer and message
// operations only: an application buffer refused at once when it cannot
// hold the header and all of the data, room for the header behind the data
// pointer, a full copy of the data set aside, the descriptions handed over,
// the message cleared, the pieces written and the copy written back behind
// them, which grows an automatic buffer a second time where it must.
bool referenceWriteHeader(KvoHdr& header, KvoMsg& message, const char* format,
                          std::initializer_list<kvoi_internal::HeaderPiece> pieces) {
  std::uint64_t headerLength = 0;
  for (const kvoi_internal::HeaderPiece& piece : pieces) {
    headerLength += piece.length;
  }
  const std::uint64_t total = headerLength + message.messageLength();
  if (total > kMaxLength) {
    header.setCodes(KVCC_FAILED,
                    message.automaticBuffer() ? KVRC_OUT_OF_STORAGE : KVRC_BUFFER_TOO_SMALL);
    return false;
  }
  if (!message.automaticBuffer() &&
      !message.moreBytes(static_cast<unsigned>(total - message.dataOffset()))) {
    header.takeCodes(message);
    return false;
  }
  if (!message.moreBytes(static_cast<unsigned>(headerLength))) {
    header.takeCodes(message);
    return false;
  }
  const KvoCac saved(message);
  if (saved.messageLength() != message.messageLength()) {
    message.setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    header.takeCodes(message);
    return false;
  }
  header.setEncoding(message.encoding());
  header.setCharacterSet(message.characterSet());
  header.setFormat(std::string(message.KVMD()->format, 8).c_str());
  message.setEncoding(546);
  message.setCharacterSet(0);
  message.setFormat(format);
  message.clearMessage();
  bool written = true;
  for (const kvoi_internal::HeaderPiece& piece : pieces) {
    written = written && message.write(piece.length, static_cast<const char*>(piece.bytes));
  }
  written = written && message.write(saved.messageLength(), saved.bufferPointer());
  if (!written) {
    header.takeCodes(message);
    return false;
  }
  return true;
}

enum class Algorithm { fast, reference };

bool writeHeader(Algorithm algorithm, KvoHdr& header, KvoMsg& message, const char* format,
                 std::initializer_list<kvoi_internal::HeaderPiece> pieces) {
  return algorithm == Algorithm::fast ? kvoi_internal::writeHeader(header, message, format, pieces)
                                      : referenceWriteHeader(header, message, format, pieces);
}

// The description fields that every header shares, in a record of its own.
struct PieceRecord {
  char structureId[4];
  std::int32_t encoding;
  std::int32_t characterSet;
  char format[8];
  std::int32_t textLength;
};
static_assert(sizeof(PieceRecord) == 24, "no padding");

// A header written in pieces: its record, then a text behind it (a null piece
// when empty), or a piece with a length and no bytes, which the message
// refuses halfway through the header.
class PieceHeader : public kvoi_test::TestHeader<PieceRecord> {
public:
  enum class Tail { text, brokenPiece };

  PieceHeader(Algorithm algorithm, const std::string& text, Tail tail = Tail::text)
      : algorithm_(algorithm), text_(text), tail_(tail) {
    std::memset(&record_, 0, sizeof record_);
    std::memcpy(record_.structureId, "PCE ", 4);
    record_.encoding = 546;
    std::memcpy(record_.format, "        ", 8);
  }

  unsigned length() const {
    return static_cast<unsigned>(sizeof record_ + (tail_ == Tail::text ? text_.size() : 5));
  }

  bool copyOut(KvoMsg& message) override {
    record_.textLength = static_cast<std::int32_t>(text_.size());
    const kvoi_internal::HeaderPiece tail =
        tail_ == Tail::brokenPiece
            ? kvoi_internal::HeaderPiece{nullptr, 5}
            : kvoi_internal::HeaderPiece{text_.empty() ? nullptr : text_.data(),
                                         static_cast<unsigned>(text_.size())};
    return writeHeader(algorithm_, *this, message, "KVPIECE ", {{&record_, sizeof record_}, tail});
  }
  bool pasteIn(KvoMsg&) override { return false; }

private:
  Algorithm algorithm_;
  std::string text_;
  Tail tail_;
};

// The dead-letter header's record written by the reference prepend, to set
// beside KvoDlh itself. It starts from the record that a KvoDlh with the same
// fields writes.
class ReferenceDlh : public kvoi_test::TestHeader<KVDLH> {
public:
  explicit ReferenceDlh(const KvoDlh& original) {
    KvoMsg scratch;
    KvoDlh copy(original);
    EXPECT_TRUE(scratch.writeItem(copy));
    EXPECT_EQ(scratch.messageLength(), sizeof record_);
    std::memcpy(&record_, scratch.bufferPointer(), sizeof record_);
    // The scratch message's description went into the record; put back the
    // header's own.
    setEncoding(original.encoding());
    setCharacterSet(original.characterSet());
    setFormat(text(original.format()).c_str());
  }

  bool copyOut(KvoMsg& message) override {
    return referenceWriteHeader(*this, message, "KVDEAD  ", {{&record_, sizeof record_}});
  }
  bool pasteIn(KvoMsg&) override { return false; }
};

// How long the buffer is, for a header of L bytes and M bytes of data.
enum class Room {
  none,  // no buffer at all
  full,  // exactly M: the message data fills it
  slack, // L + M + extent
  given, // extent, whatever the header
};

struct BufferState {
  const char* name;
  bool application;
  Room room;
  int extent;
  unsigned dataLength;
  unsigned dataOffset;
  bool priorWarning; // the message already holds a warning
};

const BufferState kStates[] = {
    {"new message", false, Room::none, 0, 0, 0, false},
    {"empty message, buffer with room", false, Room::slack, 10, 0, 0, false},
    {"room to spare, pointer at the start", false, Room::slack, 50, 300, 0, true},
    {"room exactly, pointer in the middle", false, Room::slack, 0, 300, 120, false},
    {"one byte short, pointer at the end", false, Room::slack, -1, 300, 300, false},
    {"full buffer grows to twice its length", false, Room::full, 0, 300, 0, false},
    {"full buffer smaller than the header", false, Room::full, 0, 50, 25, true},
    {"empty buffer one byte short of the header", false, Room::slack, -1, 0, 0, false},
    {"application buffer, header and data exactly", true, Room::slack, 0, 300, 7, false},
    {"application buffer, room to spare", true, Room::slack, 9, 300, 300, false},
    {"application buffer one byte short of the data", true, Room::slack, -1, 300, 150, true},
    {"application buffer full of data", true, Room::full, 0, 100, 0, false},
    {"empty application buffer, the header exactly", true, Room::slack, 0, 0, 0, false},
    {"empty application buffer too small for the header", true, Room::slack, -1, 0, 0, false},
    // Forwarding a message just read: room for the header behind the data
    // pointer grows the buffer, and the data behind the header grows it again.
    {"7 bytes in 7, pointer at the start", false, Room::full, 0, 7, 0, false},
    {"7 bytes in 7, pointer at 3", false, Room::full, 0, 7, 3, false},
    {"50 bytes in 100, pointer at the start", false, Room::given, 100, 50, 0, false},
    {"300 bytes in 320, pointer at 200", false, Room::given, 320, 300, 200, false},
    {"7 bytes in an application buffer of 7", true, Room::full, 0, 7, 0, false},
    {"50 bytes in an application buffer of 100", true, Room::given, 100, 50, 0, false},
};

// Storage refused where the buffer must grow; where it has room the fast
// prepend takes no storage at all (see the allocation tests below).
const BufferState kGrowingStates[] = {
    {"full buffer", false, Room::full, 0, 300, 100, false},
    {"one byte short", false, Room::slack, -1, 300, 0, true},
    {"new message", false, Room::none, 0, 0, 0, false},
};

std::string pattern(unsigned length) {
  std::string bytes(length, '\0');
  for (unsigned i = 0; i < length; ++i) {
    bytes[i] = static_cast<char>(i * 31 + 7);
  }
  return bytes;
}

unsigned bufferLengthOf(const BufferState& state, unsigned headerLength) {
  switch (state.room) {
  case Room::none:
    return 0;
  case Room::full:
    return state.dataLength;
  case Room::given:
    return static_cast<unsigned>(state.extent);
  case Room::slack:
    break;
  }
  return static_cast<unsigned>(static_cast<long>(headerLength + state.dataLength) + state.extent);
}

// The message of a state, with an application buffer in storage when the
// state asks for one; storage must outlive the message.
void prepare(KvoMsg& message, std::string& storage, const BufferState& state,
             unsigned headerLength) {
  const unsigned bufferLength = bufferLengthOf(state, headerLength);
  const std::string data = pattern(state.dataLength);
  if (state.application) {
    storage.assign(bufferLength, '\xEE');
    if (state.room == Room::full) {
      storage.replace(0, data.size(), data);
      ASSERT_TRUE(message.useFullBuffer(&storage[0], bufferLength));
    } else {
      ASSERT_TRUE(message.useEmptyBuffer(&storage[0], bufferLength));
      ASSERT_TRUE(message.write(state.dataLength, data.data()));
    }
  } else {
    if (bufferLength > 0) {
      ASSERT_TRUE(message.resizeBuffer(bufferLength));
    }
    ASSERT_TRUE(message.write(state.dataLength, data.data()));
  }
  ASSERT_EQ(message.bufferLength(), bufferLength);
  ASSERT_TRUE(message.setDataOffset(state.dataOffset));
  message.setEncoding(273);
  message.setCharacterSet(850);
  ASSERT_TRUE(message.setFormat("MYDATA  "));
  ASSERT_TRUE(message.setReplyToQueueName("REPLY.HERE"));
  if (state.priorWarning) {
    message.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
  }
}

// Everything that a caller can see of a prepend.
struct Observed {
  bool result;
  long headerCompletion;
  long headerReason;
  std::string headerFormat;
  long headerEncoding;
  long headerCharacterSet;
  long messageCompletion;
  long messageReason;
  unsigned bufferLength;
  unsigned messageLength;
  unsigned dataOffset;
  bool automatic;
  bool inApplicationBuffer;
  std::string data;
  std::string descriptor;
};

Observed observe(bool result, const KvoHdr& header, const KvoMsg& message,
                 const std::string& storage) {
  return {result,
          header.completionCode(),
          header.reasonCode(),
          text(header.format()),
          header.encoding(),
          header.characterSet(),
          message.completionCode(),
          message.reasonCode(),
          message.bufferLength(),
          message.messageLength(),
          message.dataOffset(),
          message.automaticBuffer(),
          !storage.empty() && message.bufferPointer() == storage.data(),
          messageBytes(message),
          std::string(reinterpret_cast<const char*>(message.KVMD()), sizeof(KVMD))};
}

void expectSame(const Observed& fast, const Observed& reference) {
  EXPECT_EQ(fast.result, reference.result);
  EXPECT_EQ(fast.headerCompletion, reference.headerCompletion);
  EXPECT_EQ(fast.headerReason, reference.headerReason);
  EXPECT_EQ(fast.headerFormat, reference.headerFormat);
  EXPECT_EQ(fast.headerEncoding, reference.headerEncoding);
  EXPECT_EQ(fast.headerCharacterSet, reference.headerCharacterSet);
  EXPECT_EQ(fast.messageCompletion, reference.messageCompletion);
  EXPECT_EQ(fast.messageReason, reference.messageReason);
  EXPECT_EQ(fast.bufferLength, reference.bufferLength);
  EXPECT_EQ(fast.messageLength, reference.messageLength);
  EXPECT_EQ(fast.dataOffset, reference.dataOffset);
  EXPECT_EQ(fast.automatic, reference.automatic);
  EXPECT_EQ(fast.inApplicationBuffer, reference.inApplicationBuffer);
  EXPECT_TRUE(kvoi_test::sameBytes(
      fast.data.data(), reference.data.data(),
      fast.data.size() < reference.data.size() ? fast.data.size() : reference.data.size()));
  EXPECT_EQ(fast.data.size(), reference.data.size());
  EXPECT_TRUE(
      kvoi_test::sameBytes(fast.descriptor.data(), reference.descriptor.data(), sizeof(KVMD)));
}

// One prepend of header into a message in state; failAllocation arms the
// n-th allocation to fail (0: none).
Observed prependWith(KvoHdr& header, unsigned headerLength, bool throughWriteItem,
                     const BufferState& state, long failAllocation = 0) {
  std::string storage;
  KvoMsg message;
  prepare(message, storage, state, headerLength);
  bool result = false;
  {
    kvoi_test::FailingAllocation fail(failAllocation);
    result = throughWriteItem ? message.writeItem(header) : header.copyOut(message);
    if (failAllocation > 0) {
      EXPECT_TRUE(kvoi_test::allocationFailed());
    }
  }
  return observe(result, header, message, storage);
}

KvoDlh filledDlh() {
  KvoDlh header;
  header.setDestinationQueueName("DEAD.QUEUE");
  header.setDestinationQueueManagerName("QM.NORTH");
  header.setPutApplicationName("putter");
  header.setPutDate("20240102");
  header.setPutTime("11223344");
  header.setPutApplicationType(11);
  header.setEncoding(1);
  header.setCharacterSet(2);
  header.setFormat("OLD");
  return header;
}

// Every header shape on one buffer state, the fast prepend beside the reference.
void compareOn(const BufferState& state, long failAllocation) {
  {
    SCOPED_TRACE("dead-letter header through writeItem");
    KvoDlh fast = filledDlh();
    ReferenceDlh reference(fast);
    expectSame(prependWith(fast, sizeof(KVDLH), true, state, failAllocation),
               prependWith(reference, sizeof(KVDLH), true, state, failAllocation));
  }
  for (const char* tail : {"variable part", ""}) {
    SCOPED_TRACE(std::string("pieces with text '") + tail + "'");
    PieceHeader fast(Algorithm::fast, tail);
    PieceHeader reference(Algorithm::reference, tail);
    expectSame(prependWith(fast, fast.length(), false, state, failAllocation),
               prependWith(reference, reference.length(), false, state, failAllocation));
  }
  if (failAllocation == 0) {
    SCOPED_TRACE("a piece with a length and no bytes");
    PieceHeader fast(Algorithm::fast, "", PieceHeader::Tail::brokenPiece);
    PieceHeader reference(Algorithm::reference, "", PieceHeader::Tail::brokenPiece);
    const Observed observed = prependWith(fast, fast.length(), false, state);
    Observed expected = prependWith(reference, reference.length(), false, state);
    // The fast prepend has grown the buffer for the data too before the
    // broken piece is reached; the reference never gets to the data's write.
    expected.bufferLength = observed.bufferLength;
    expectSame(observed, expected);
    if (observed.result == false && observed.messageReason == KVRC_NULL_POINTER) {
      EXPECT_EQ(observed.messageLength, sizeof(PieceRecord));
    }
  }
}

TEST(HeaderIoPrepend, MatchesTheReferenceOnEveryBufferState) {
  for (const BufferState& state : kStates) {
    SCOPED_TRACE(state.name);
    compareOn(state, 0);
  }
}

TEST(HeaderIoPrepend, MatchesTheReferenceWhenStorageIsRefused) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  for (const BufferState& state : kGrowingStates) {
    SCOPED_TRACE(state.name);
    compareOn(state, 1);
  }
}

// The table above must reach both outcomes and both ways of making room, or
// it proves less than it seems to.
TEST(HeaderIoPrepend, TableCoversSuccessFailureGrowthAndMoving) {
  bool succeeded = false, refused = false, grew = false, doubled = false, exact = false;
  for (const BufferState& state : kStates) {
    std::string storage;
    KvoMsg message;
    KvoDlh header;
    prepare(message, storage, state, sizeof(KVDLH));
    const unsigned before = message.bufferLength();
    const bool result = message.writeItem(header);
    succeeded = succeeded || result;
    refused = refused || (!result && header.reasonCode() == KVRC_BUFFER_TOO_SMALL);
    if (result && message.bufferLength() != before) {
      grew = true;
      doubled = doubled || message.bufferLength() == 2 * before;
      exact = exact || message.bufferLength() == message.messageLength();
    }
  }
  EXPECT_TRUE(succeeded && refused && grew && doubled && exact);
}

// The buffer length after each header class goes in front of a message:
// room for the header behind the data pointer first, then the data behind
// the header, each growing an automatic buffer to twice its length when that
// is more than needed, else to what is needed. An application buffer never
// grows; one that cannot hold header and data refuses with 6113 and keeps the
// message as it was (0 below).
std::unique_ptr<KvoHdr> newHeader(int index) {
  switch (index) {
  case 0:
    return std::unique_ptr<KvoHdr>(new KvoDlh);
  case 1:
    return std::unique_ptr<KvoHdr>(new KvoTih);
  case 2:
    return std::unique_ptr<KvoHdr>(new KvoHih);
  case 3:
    return std::unique_ptr<KvoHdr>(new KvoWih);
  default: {
    // 108 bytes and two short texts: 113 bytes on the wire.
    std::unique_ptr<KvoRfh> reference(new KvoRfh);
    reference->setSourceName("ab");
    reference->setDestinationName("cde");
    return std::unique_ptr<KvoHdr>(reference.release());
  }
  }
}
const char* const kHeaderNames[] = {"KvoDlh (172)", "KvoTih (180)", "KvoHih (84)", "KvoWih (120)",
                                    "KvoRfh (113)"};

struct GrowthCase {
  const char* name;
  bool application;
  unsigned bufferLength;
  unsigned dataLength;
  unsigned dataOffset;
  unsigned expected[5]; // KvoDlh, KvoTih, KvoHih, KvoWih, KvoRfh; 0: refused
};

const GrowthCase kGrowth[] = {
    {"7 bytes in 7, pointer at the start", false, 7, 7, 0, {344, 360, 168, 240, 226}},
    {"7 bytes in 7, pointer at 3", false, 7, 7, 3, {350, 366, 174, 246, 232}},
    {"7 bytes in 7, pointer at the end", false, 7, 7, 7, {179, 187, 91, 127, 120}},
    {"6 bytes in 6, pointer at the start", false, 6, 6, 0, {344, 360, 168, 240, 226}},
    {"50 bytes in 100, pointer at the start", false, 100, 50, 0, {400, 400, 200, 200, 200}},
    {"50 bytes in 200: room for the header, not the data",
     false,
     200,
     50,
     0,
     {400, 400, 200, 200, 200}},
    {"7 bytes in an application buffer of 7", true, 7, 7, 0, {0, 0, 0, 0, 0}},
    {"50 bytes in an application buffer of 100", true, 100, 50, 0, {0, 0, 0, 0, 0}},
    {"50 bytes in an application buffer of 200", true, 200, 50, 0, {0, 0, 200, 200, 200}},
    {"50 bytes in an application buffer of 400", true, 400, 50, 30, {400, 400, 400, 400, 400}},
};

TEST(HeaderIoPrepend, BufferLengthIsWhatBothGrowthStepsReach) {
  for (const GrowthCase& c : kGrowth) {
    for (int index = 0; index < 5; ++index) {
      SCOPED_TRACE(kHeaderNames[index]);
      SCOPED_TRACE(c.name);
      const std::string data = pattern(c.dataLength);
      std::string storage(c.bufferLength, '\xEE');
      KvoMsg message;
      if (c.application) {
        ASSERT_TRUE(message.useEmptyBuffer(&storage[0], c.bufferLength));
      } else {
        ASSERT_TRUE(message.resizeBuffer(c.bufferLength));
      }
      ASSERT_TRUE(message.write(c.dataLength, data.data()));
      ASSERT_TRUE(message.setDataOffset(c.dataOffset));
      ASSERT_TRUE(message.setFormat("MYDATA  "));
      const std::unique_ptr<KvoHdr> header = newHeader(index);
      const unsigned expected = c.expected[index];

      const bool written = message.writeItem(*header);
      EXPECT_EQ(written, expected != 0);
      if (expected == 0) {
        EXPECT_TRUE(kvoi_test::hasCodes(*header, KVCC_FAILED, KVRC_BUFFER_TOO_SMALL));
        EXPECT_EQ(message.bufferLength(), c.bufferLength);
        EXPECT_EQ(messageBytes(message), data);
        EXPECT_EQ(message.dataOffset(), c.dataOffset);
        EXPECT_TRUE(message.formatIs("MYDATA  "));
        continue;
      }
      EXPECT_EQ(message.bufferLength(), expected);
      EXPECT_EQ(message.automaticBuffer(), !c.application);
      EXPECT_EQ(message.bufferPointer() == storage.data(), c.application);
      const unsigned headerLength = message.messageLength() - c.dataLength;
      EXPECT_EQ(messageBytes(message).substr(headerLength), data);
      EXPECT_EQ(message.dataOffset(), message.messageLength());
      EXPECT_EQ(text(header->format()), "MYDATA  ");
    }
  }
}

struct AllocationCase {
  const char* name;
  BufferState state;
  long fastAllocations;
  long referenceAllocations;
};

// A prepend with room moves the data in place; a prepend that must grow
// obtains the grown buffer and nothing else. The reference also obtains a
// full copy of the data each time.
const AllocationCase kAllocations[] = {
    {"room", {"", false, Room::slack, 0, 4096, 100, false}, 0, 1},
    {"grow", {"", false, Room::full, 0, 4096, 100, false}, 1, 2},
    {"application buffer", {"", true, Room::slack, 3, 4096, 0, false}, 0, 1},
};

TEST(HeaderIoPrepend, DataIsNeverCopiedAside) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  constexpr long kNever = 1L << 30;
  for (const AllocationCase& c : kAllocations) {
    SCOPED_TRACE(c.name);
    for (Algorithm algorithm : {Algorithm::fast, Algorithm::reference}) {
      std::string storage;
      KvoMsg message;
      PieceHeader header(algorithm, "tail");
      prepare(message, storage, c.state, header.length());
      long counted = 0;
      {
        kvoi_test::FailingAllocation count(kNever);
        EXPECT_TRUE(header.copyOut(message));
        counted = kvoi_test::allocationsCounted();
      }
      EXPECT_EQ(counted, algorithm == Algorithm::fast ? c.fastAllocations : c.referenceAllocations);
      EXPECT_EQ(messageBytes(message).substr(header.length()), pattern(4096));
    }
  }
}

// Where the buffer has room, a refusal of storage cannot reach the prepend:
// the reference fails on its copy of the data, the fast prepend succeeds.
TEST(HeaderIoPrepend, RoomMeansNoStorageToBeRefused) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  const BufferState state = {"", false, Room::slack, 0, 300, 40, false};
  std::string storage;
  KvoMsg message;
  KvoDlh header = filledDlh();
  prepare(message, storage, state, sizeof(KVDLH));
  bool written = false;
  {
    kvoi_test::FailingAllocation fail(1);
    written = message.writeItem(header);
    EXPECT_FALSE(kvoi_test::allocationFailed());
  }
  EXPECT_TRUE(written);
  EXPECT_TRUE(kvoi_test::hasCodes(header, KVCC_OK, 0));
  EXPECT_EQ(messageBytes(message).substr(sizeof(KVDLH)), pattern(300));
  EXPECT_EQ(message.dataOffset(), sizeof(KVDLH) + 300);
}

} // namespace
