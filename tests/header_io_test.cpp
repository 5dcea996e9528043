/*
 * Exercises writeHeader, checkHeader, readHeaderBytes and handOnDescription through a minimal
 * header with a fixed record and a variable text. Writing moves the message's encoding, character
 * set and format into the record and puts record and text in front of the data; reading checks the
 * header, takes the two pieces and gives the description back to the message. The tests compare
 * the result with bytes assembled independently by fakeWire, then cover short data, an application
 * buffer one byte too small and lengths that overflow 32 bits.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <kvoi/internal/fields.hpp>
#include <kvoi/internal/header_io.hpp>
#include <kvoi/kvohdr.hpp>
#include <kvoi/kvomsg.hpp>

#include "support/message_fixture.hpp"
#include "support/test_header.hpp"

namespace {

using kvoi_test::expectCodes;
using kvoi_test::le32;
using kvoi_test::messageBytes;
using kvoi_test::text;

// Resets the message to known data, pointer and description, so a test can tell whether a call
// changed any of them. An application buffer must be attached before this call, since the write
// goes into whatever buffer the message has.
void load(KvoMsg& message, const std::string& data, unsigned offset) {
  ASSERT_TRUE(message.clearMessage());
  ASSERT_TRUE(message.write(static_cast<unsigned>(data.size()), data.data()));
  ASSERT_TRUE(message.setDataOffset(offset));
  message.setEncoding(273);
  message.setCharacterSet(850);
  ASSERT_TRUE(message.setFormat("MYDATA  "));
}

struct FakeRecord {
  char structureId[4];
  std::int32_t encoding;
  std::int32_t characterSet;
  char format[8];
  std::int32_t textLength;
};
// The record is written and read as raw bytes, so padding would shift the fields away from the
// layout that fakeWire builds: 4 + 4 + 4 + 8 + 4 = 24.
static_assert(sizeof(FakeRecord) == 24, "no padding");
constexpr unsigned kFakeLength = sizeof(FakeRecord);

// The smallest header with a variable part: a 24-byte record that gives the
// length of a text written behind it, read in two pieces the way headers with
// variable parts or versions do.
class FakeHeader : public kvoi_test::TestHeader<FakeRecord> {
public:
  FakeHeader() {
    std::memset(&record_, 0, sizeof record_);
    std::memcpy(record_.structureId, "FAK ", 4);
    record_.encoding = 546;
    std::memcpy(record_.format, "        ", 8);
  }

  // Inside the class this name hides kvoi_test::text, which the tests use to read format fields.
  std::string text;

  bool copyOut(KvoMsg& message) override {
    // The length must be in the record before the call, because the record is the first piece.
    // That piece points at record_ itself rather than a copy, so the description that writeHeader
    // stores in the header still reaches the message.
    record_.textLength = static_cast<std::int32_t>(text.size());
    return kvoi_internal::writeHeader(
        *this, message, "KVFAKE  ",
        {{&record_, kFakeLength},
         {text.empty() ? nullptr : text.data(), static_cast<unsigned>(text.size())}});
  }

  bool pasteIn(KvoMsg& message) override {
    if (!kvoi_internal::checkHeader(*this, message, "FAK ", "KVFAKE  ")) {
      return false;
    }
    // Taken before the first read, which moves the data pointer past the record; a failure in the
    // second read needs this position to undo that.
    const unsigned start = message.dataOffset();
    FakeRecord incoming;
    if (!kvoi_internal::readHeaderBytes(*this, message, &incoming, kFakeLength)) {
      return false;
    }
    // A negative length in the record counts as no text, instead of turning into a huge size.
    std::string incomingText(
        incoming.textLength > 0 ? static_cast<std::size_t>(incoming.textLength) : 0, '\0');
    if (!kvoi_internal::readHeaderBytes(*this, message, &incomingText[0],
                                        static_cast<unsigned>(incomingText.size()))) {
      // Back to where the header starts: cannot fail.
      static_cast<void>(message.setDataOffset(start));
      return false;
    }
    // The members change only after both reads have succeeded, so a failed read leaves the header
    // as it was.
    record_ = incoming;
    text = incomingText;
    kvoi_internal::handOnDescription(*this, record_.format, message);
    return true;
  }
};

// The format must be exactly 8 characters, which puts the text length at offset 4 + 4 + 4 + 8 =
// 20.
std::string fakeWire(long encoding, long characterSet, const char* format,
                     const std::string& variable) {
  return "FAK " + le32(static_cast<std::uint32_t>(encoding)) +
         le32(static_cast<std::uint32_t>(characterSet)) + format +
         le32(static_cast<std::uint32_t>(variable.size())) + variable;
}

// The record carries the description taken from the message, then the
// variable part, then all of the old data.
TEST(HeaderIo, PiecesGoInOrderInFrontOfAllData) {
  for (const char* variable : {"variable", ""}) {
    SCOPED_TRACE(variable);
    KvoMsg message;
    // The pointer stands inside the data, at 3 of 7, to show that the header goes before byte 0
    // and not at the pointer.
    load(message, "payload", 3);
    FakeHeader header;
    header.text = variable;
    ASSERT_TRUE(header.copyOut(message));
    expectCodes(header, KVCC_OK, 0);
    EXPECT_EQ(messageBytes(message), fakeWire(273, 850, "MYDATA  ", variable) + "payload");
    EXPECT_EQ(message.dataOffset(), message.messageLength());
    EXPECT_EQ(text(message.format()), "KVFAKE  ");
    EXPECT_EQ(message.encoding(), 546);
    EXPECT_EQ(message.characterSet(), 0);
  }
}

TEST(HeaderIo, HeaderReadInPiecesHandsTheDescriptionBack) {
  KvoMsg message;
  load(message, "payload", 0);
  FakeHeader written;
  written.text = "variable";
  ASSERT_TRUE(written.copyOut(message));
  // Writing left the pointer at the end of the message, so it must go back to the header's first
  // byte before reading.
  ASSERT_TRUE(message.setDataOffset(0));

  FakeHeader read;
  ASSERT_TRUE(read.pasteIn(message));
  EXPECT_EQ(read.text, "variable");
  EXPECT_EQ(message.dataOffset(), kFakeLength + 8);
  EXPECT_EQ(text(message.format()), "MYDATA  ");
  EXPECT_EQ(message.encoding(), 273);
  EXPECT_EQ(message.characterSet(), 850);
  expectCodes(message, KVCC_OK, 0);
}

TEST(HeaderIo, ShortReadLeavesDestinationAndDataPointer) {
  KvoMsg message;
  load(message, "0123456789", 4);
  KvoErr codes;
  char into[8];
  std::memset(into, 'x', sizeof into);
  // From offset 4 only 6 of the 10 bytes remain, so asking for 7 fails as a whole, with no partial
  // copy. The later request for 6 succeeds on the same message, although it still holds the
  // failure codes.
  EXPECT_FALSE(kvoi_internal::readHeaderBytes(codes, message, into, 7));
  expectCodes(codes, KVCC_FAILED, KVRC_INSUFFICIENT_DATA);
  expectCodes(message, KVCC_FAILED, KVRC_INSUFFICIENT_DATA);
  EXPECT_EQ(std::string(into, sizeof into), std::string(8, 'x'));
  EXPECT_EQ(message.dataOffset(), 4u);

  EXPECT_TRUE(kvoi_internal::readHeaderBytes(codes, message, into, 6));
  EXPECT_EQ(std::string(into, 6), "456789");
  EXPECT_EQ(message.dataOffset(), 10u);
}

// A second piece that the data cannot supply: the codes come from the message
// and the header sets the data pointer back to where it found it.
TEST(HeaderIo, MissingVariablePartFailsWithTheMessagesCodes) {
  std::string wire = fakeWire(273, 850, "MYDATA  ", "variable");
  // The record now claims 9 bytes of text while 8 follow, so the first read succeeds and the
  // second fails.
  wire.replace(20, 4, le32(9));
  KvoMsg message;
  load(message, wire, 0);
  message.setEncoding(546);
  message.setFormat("KVFAKE  ");
  FakeHeader header;
  header.text = "kept";
  EXPECT_FALSE(header.pasteIn(message));
  expectCodes(header, KVCC_FAILED, KVRC_INSUFFICIENT_DATA);
  EXPECT_EQ(message.dataOffset(), 0u);
  EXPECT_EQ(header.text, "kept");
  EXPECT_EQ(text(message.format()), "KVFAKE  ");
}

// Room is made for every piece and all of the data at once.
TEST(HeaderIo, ApplicationBufferMustHoldEveryPieceAndTheData) {
  // 24 + 8 + 7 = 39 bytes fit exactly; 38 must be refused with message and header unchanged.
  const unsigned exact = kFakeLength + 8 + 7;
  for (unsigned length : {exact, exact - 1}) {
    SCOPED_TRACE(length);
    std::string buffer(length, '\0');
    KvoMsg message;
    ASSERT_TRUE(message.useEmptyBuffer(&buffer[0], length));
    load(message, "payload", 0);
    FakeHeader header;
    header.text = "variable";
    const bool written = header.copyOut(message);
    EXPECT_EQ(written, length == exact);
    if (!written) {
      expectCodes(header, KVCC_FAILED, KVRC_BUFFER_TOO_SMALL);
      EXPECT_EQ(messageBytes(message), "payload");
      EXPECT_EQ(text(message.format()), "MYDATA  ");
      EXPECT_EQ(text(header.format()), "        ");
    }
  }
}

// The lengths in each row add up to 0x100000000, one more than 32 bits can hold; a 32-bit sum
// would wrap to 0 and seem to fit.
struct HugeCase {
  const char* name;
  unsigned first;
  unsigned second;
  unsigned dataLength;
};

// Lengths whose sum cannot be a 32-bit message length fail before any byte of
// the pieces is touched.
const HugeCase kHuge[] = {
    {"one piece and the data", 0xFFFFFFFFu, 0, 1},
    {"two pieces", 0x80000000u, 0x80000000u, 0},
    {"pieces and data", 0xFFFFFFF0u, 8, 8},
};

TEST(HeaderIo, LengthsBeyond32BitsFailUntouched) {
  for (const HugeCase& c : kHuge) {
    SCOPED_TRACE(c.name);
    for (bool automatic : {true, false}) {
      std::string buffer(16, '\0');
      KvoMsg message;
      if (!automatic) {
        ASSERT_TRUE(message.useEmptyBuffer(&buffer[0], 16));
      }
      load(message, std::string(c.dataLength, 'd'), 0);
      FakeHeader header;
      // Both pieces point at this single byte whatever length they claim, so the refusal has to
      // come before anything is copied.
      const char one = 'x';
      EXPECT_FALSE(kvoi_internal::writeHeader(header, message, "KVFAKE  ",
                                              {{&one, c.first}, {&one, c.second}}));
      expectCodes(header, KVCC_FAILED, automatic ? KVRC_OUT_OF_STORAGE : KVRC_BUFFER_TOO_SMALL);
      EXPECT_EQ(messageBytes(message), std::string(c.dataLength, 'd'));
      EXPECT_EQ(text(message.format()), "MYDATA  ");
    }
  }
}

} // namespace
