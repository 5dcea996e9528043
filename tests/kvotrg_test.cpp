/*
 * Checks how a KvoTrg trigger goes to and from a message as a 684-byte record with NUL-padded
 * texts, and out to a KVTMC2 structure in blank-padded characters. Writing replaces the message's
 * data and, once the record has room, its description; reading starts at the data pointer, checks
 * identifier, encoding and format, and leaves the description alone. Getters end a text at the
 * first NUL and drop trailing blanks, and the character form shows the same trimmed texts. A table
 * of fields drives the loops over offsets, widths, cutting and clearing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include <kvoi/kvomsg.hpp>
#include <kvoi/kvotrg.hpp>

#include "support/failing_alloc.hpp"
#include "support/message_fixture.hpp"

namespace {

using kvoi_test::expectCodes;
using kvoi_test::le32;
using kvoi_test::messageBytes;
using kvoi_test::text;

// The last text starts at 556 and is 128 wide, 556 + 128 = 684. The character form keeps these
// offsets and has 48 more bytes, 732, which a new trigger leaves blank.
constexpr unsigned kRecordLength = 684;
constexpr unsigned kFormLength = 732;

std::string formBytes(const KVTMC2& form) {
  return std::string(reinterpret_cast<const char*>(&form), sizeof form);
}

// A record as another writer may have put it into message data: "TM  ",
// version 1, everything else zero.
std::string recordData(std::uint32_t version = 1) {
  std::string record(kRecordLength, '\0');
  record.replace(0, 4, "TM  ");
  record.replace(4, 4, le32(version));
  return record;
}

// Gives the message exactly these data, with the data pointer at offset.
void load(KvoMsg& message, const std::string& data, unsigned offset = 0, long encoding = 546,
          const char* format = "KVTRIG  ") {
  // An ASSERT that fails here leaves just this helper, and the calling test goes on. The data
  // pointer is set after the write, so it ends up at offset whatever the write did with it.
  ASSERT_TRUE(message.clearMessage());
  ASSERT_TRUE(message.write(static_cast<unsigned>(data.size()), data.data()));
  ASSERT_TRUE(message.setDataOffset(offset));
  message.setEncoding(encoding);
  ASSERT_TRUE(message.setFormat(format));
}

// The six character fields; the two records have them at the same offsets.
using Field = kvoi_test::TextField<KvoTrg>;

// Offset, then width. The texts join without gaps except after triggerData, which ends at 104 + 64
// = 168: the 4-byte application type lies there, and applicationId starts at 172.
const Field kFields[] = {
    {"queueName", &KvoTrg::setQueueName, &KvoTrg::queueName, 8, 48},
    {"processName", &KvoTrg::setProcessName, &KvoTrg::processName, 56, 48},
    {"triggerData", &KvoTrg::setTriggerData, &KvoTrg::triggerData, 104, 64},
    {"applicationId", &KvoTrg::setApplicationId, &KvoTrg::applicationId, 172, 256},
    {"environmentData", &KvoTrg::setEnvironmentData, &KvoTrg::environmentData, 428, 128},
    {"userData", &KvoTrg::setUserData, &KvoTrg::userData, 556, 128},
};

// A trigger with a distinct text in every field and a non-zero application type.
KvoTrg filledTrigger() {
  KvoTrg trigger;
  // With its name in the text, a field swapped for another shows. The longest text has 21
  // characters and the narrowest field 48, so none is cut.
  for (const Field& field : kFields) {
    (trigger.*field.set)((std::string(field.name) + " value").c_str());
  }
  trigger.setApplicationType(42);
  return trigger;
}

TEST(KvoTrg, NewTriggerWrittenToAMessageReplacesItsData) {
  KvoMsg message;
  load(message, "earlier data that the trigger replaces", 7, 273, "KVSTR   ");
  message.setCharacterSet(850);

  KvoTrg trigger;
  ASSERT_TRUE(message.writeItem(trigger));

  std::string expected(kRecordLength, '\0');
  expected.replace(0, 4, "TM  ");
  expected.replace(4, 4, le32(1));
  EXPECT_EQ(messageBytes(message), expected);
  EXPECT_EQ(message.dataOffset(), kRecordLength);
  EXPECT_EQ(text(message.format()), "KVTRIG  ");
  EXPECT_EQ(message.encoding(), 546);
  EXPECT_EQ(message.characterSet(), 0);
  expectCodes(trigger, KVCC_OK, 0);
  expectCodes(message, KVCC_OK, 0);
}

TEST(KvoTrg, NewTriggerReadBackIsEmpty) {
  KvoMsg message;
  KvoTrg written;
  ASSERT_TRUE(message.writeItem(written));
  ASSERT_TRUE(message.setDataOffset(0));

  // Filled before the read, so that the empty texts and the 0 must come from the message; a new
  // trigger would have them anyway.
  KvoTrg read = filledTrigger();
  ASSERT_TRUE(message.readItem(read));
  for (const Field& field : kFields) {
    SCOPED_TRACE(field.name);
    EXPECT_EQ(text((read.*field.get)()), "");
  }
  EXPECT_EQ(read.applicationType(), 0);
}

TEST(KvoTrg, FieldsAreWrittenAtTheirOffsetsWithNulPadding) {
  KvoTrg trigger;
  for (const Field& field : kFields) {
    EXPECT_TRUE((trigger.*field.set)(field.name));
  }
  trigger.setApplicationType(-2);
  KvoMsg message;
  ASSERT_TRUE(trigger.copyOut(message));

  const std::string data = messageBytes(message);
  ASSERT_EQ(data.size(), kRecordLength);
  for (const Field& field : kFields) {
    SCOPED_TRACE(field.name);
    // The name, then NULs to the full width: queueName takes 9 of its 48 bytes and 39 NULs follow.
    std::string expected(field.width, '\0');
    expected.replace(0, std::strlen(field.name), field.name);
    EXPECT_EQ(data.substr(field.offset, field.width), expected);
  }
  EXPECT_EQ(data.substr(168, 4), le32(0xFFFFFFFEu));
  EXPECT_EQ(data.substr(0, 8), "TM  " + le32(1));
}

TEST(KvoTrg, RoundTripThroughAMessage) {
  const KvoTrg written = filledTrigger();
  KvoTrg source(written);
  KvoMsg message;
  ASSERT_TRUE(message.writeItem(source));
  ASSERT_TRUE(message.setDataOffset(0));

  KvoTrg read;
  ASSERT_TRUE(message.readItem(read));
  for (const Field& field : kFields) {
    SCOPED_TRACE(field.name);
    EXPECT_EQ(text((read.*field.get)()), text((written.*field.get)()));
  }
  EXPECT_EQ(read.applicationType(), 42);
  EXPECT_EQ(message.dataOffset(), kRecordLength);
  EXPECT_EQ(message.dataLength(), 0u);
  // Reading leaves the descriptor as the write set it.
  EXPECT_EQ(text(message.format()), "KVTRIG  ");
  EXPECT_EQ(message.encoding(), 546);
  EXPECT_EQ(message.characterSet(), 0);
  expectCodes(read, KVCC_OK, 0);
}

// Three bytes stand before the record and five behind it: the pointer moves to 3 + 684 = 687, and
// dataLength counts the 5 that remain. Character set 850 differs from the 0 that a write sets, yet
// it neither stops the read nor changes.
TEST(KvoTrg, ReadStartsAtTheDataPointerAndStopsBehindTheRecord) {
  KvoMsg message;
  load(message, "pre" + recordData() + "after", 3);
  message.setCharacterSet(850);

  KvoTrg trigger;
  ASSERT_TRUE(trigger.pasteIn(message));
  EXPECT_EQ(message.dataOffset(), 3 + kRecordLength);
  EXPECT_EQ(message.dataLength(), 5u);
  EXPECT_EQ(message.characterSet(), 850);
  expectCodes(trigger, KVCC_OK, 0);
}

TEST(KvoTrg, SettersCutToTheWidthWithoutTouchingTheCodes) {
  for (const Field& field : kFields) {
    SCOPED_TRACE(field.name);
    KvoTrg trigger;
    // A text of the full width leaves no NUL in the field, so the getter has to stop at the width
    // and not run on into what follows.
    const std::string full(field.width, 'f');
    EXPECT_TRUE((trigger.*field.set)(full.c_str()));
    EXPECT_EQ(text((trigger.*field.get)()), full);

    EXPECT_TRUE((trigger.*field.set)((full + "cut").c_str()));
    EXPECT_EQ(text((trigger.*field.get)()), full);
    expectCodes(trigger, KVCC_OK, 0);

    // Null clears the field. It was full before, so the bytes in the message show that it is
    // zeroed to its end; the getter stops at the first NUL and could not tell.
    EXPECT_TRUE((trigger.*field.set)(nullptr));
    EXPECT_EQ(text((trigger.*field.get)()), "");
    KvoMsg message;
    ASSERT_TRUE(trigger.copyOut(message));
    EXPECT_EQ(messageBytes(message).substr(field.offset, field.width),
              std::string(field.width, '\0'));
  }
}

TEST(KvoTrg, FiftyCharacterQueueNameKeepsFortyEight) {
  KvoTrg trigger;
  const std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwx";
  ASSERT_EQ(name.size(), 50u);
  EXPECT_TRUE(trigger.setQueueName(name.c_str()));
  EXPECT_EQ(text(trigger.queueName()), name.substr(0, 48));
  expectCodes(trigger, KVCC_OK, 0);
}

TEST(KvoTrg, GettersEndAtNulAndDropTrailingBlanksOfReadRecords) {
  struct Case {
    std::string field;
    const char* expected;
  };
  // The NUL counts first, then trailing blanks go: the second case loses the text behind its NUL
  // and the two blanks before it, but keeps the blank inside. Leading blanks stay. Values shorter
  // than 48 are followed by the zeros of recordData.
  const Case cases[] = {
      {"Q1" + std::string(46, ' '), "Q1"},
      {"A B  " + std::string(1, '\0') + "rest after the NUL", "A B"},
      {std::string(48, 'q'), "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq"},
      {std::string(48, ' '), ""},
      {"  lead", "  lead"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    std::string record = recordData();
    record.replace(8, c.field.size(), c.field);
    KvoMsg message;
    load(message, record);
    KvoTrg trigger;
    ASSERT_TRUE(trigger.pasteIn(message));
    EXPECT_EQ(text(trigger.queueName()), c.expected);
  }
}

// With TMC, encoding 273 and KVSTR all wrong at once, the identifier is reported; with a good
// identifier, the encoding comes before the format. Fewer than four bytes count as a wrong
// identifier, not as too little data. A refusal leaves the trigger's values and the message as
// they were, and the message's own codes stay OK.
TEST(KvoTrg, ReadChecksIdentifierThenEncodingThenFormat) {
  struct Case {
    const char* name;
    std::string data;
    long encoding;
    const char* format;
    long reason;
  };
  std::string otherId = recordData();
  otherId.replace(0, 4, "TMC ");
  const Case cases[] = {
      {"character-form identifier", otherId, 546, "KVTRIG  ", KVRC_STRUCTURE_ID_MISMATCH},
      {"three bytes left", "TM ", 546, "KVTRIG  ", KVRC_STRUCTURE_ID_MISMATCH},
      {"no data", "", 546, "KVTRIG  ", KVRC_STRUCTURE_ID_MISMATCH},
      {"identifier before encoding and format", otherId, 273, "KVSTR   ",
       KVRC_STRUCTURE_ID_MISMATCH},
      {"encoding 273", recordData(), 273, "KVTRIG  ", KVRC_ENCODING_NOT_NATIVE},
      {"encoding before format", recordData(), 273, "KVSTR   ", KVRC_ENCODING_NOT_NATIVE},
      {"format of a string", recordData(), 546, "KVSTR   ", KVRC_FORMAT_MISMATCH},
      {"blank format", recordData(), 546, "        ", KVRC_FORMAT_MISMATCH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KvoMsg message;
    load(message, c.data, 0, c.encoding, c.format);
    KvoTrg trigger;
    trigger.setQueueName("KEEP");
    trigger.setApplicationType(7);

    EXPECT_FALSE(trigger.pasteIn(message));
    expectCodes(trigger, KVCC_FAILED, c.reason);
    EXPECT_EQ(text(trigger.queueName()), "KEEP");
    EXPECT_EQ(trigger.applicationType(), 7);
    EXPECT_EQ(message.dataOffset(), 0u);
    EXPECT_EQ(messageBytes(message), c.data);
    EXPECT_EQ(message.encoding(), c.encoding);
    EXPECT_EQ(text(message.format()), c.format);
    expectCodes(message, KVCC_OK, 0);
  }
}

TEST(KvoTrg, ShortRecordFailsWithTheMessagesCodes) {
  // Enough bytes for the identifier to pass, so the failure comes from fetching the record, and
  // message and trigger report the same codes. At 683 just the last byte of userData is missing,
  // and the trigger must still keep its old values.
  const unsigned lengths[] = {4, 8, kRecordLength - 1};
  for (unsigned length : lengths) {
    SCOPED_TRACE(length);
    KvoMsg message;
    load(message, "x" + recordData().substr(0, length), 1);
    KvoTrg trigger;
    trigger.setUserData("KEEP");

    EXPECT_FALSE(message.readItem(trigger));
    expectCodes(trigger, KVCC_FAILED, KVRC_INSUFFICIENT_DATA);
    expectCodes(message, KVCC_FAILED, KVRC_INSUFFICIENT_DATA);
    EXPECT_EQ(text(trigger.userData()), "KEEP");
    EXPECT_EQ(trigger.applicationType(), 0);
    EXPECT_EQ(message.dataOffset(), 1u);
  }
}

TEST(KvoTrg, AnyVersionIsReadAndKept) {
  // The version is stored, not judged. It goes through a read, an assignment and a write and must
  // come out as it went in, where a record built anew would say 1.
  const std::uint32_t versions[] = {2, 0, 9};
  for (std::uint32_t version : versions) {
    SCOPED_TRACE(version);
    KvoMsg message;
    load(message, recordData(version));
    KvoTrg trigger;
    ASSERT_TRUE(trigger.pasteIn(message));
    expectCodes(trigger, KVCC_OK, 0);

    KvoTrg copy;
    copy = trigger;
    KvoMsg out;
    ASSERT_TRUE(copy.copyOut(out));
    EXPECT_EQ(messageBytes(out), recordData(version));
  }
}

TEST(KvoTrg, CopiesCarryRecordAndCodes) {
  KvoTrg source = filledTrigger();
  // A call made to fail, so that source has codes other than OK to pass on while its record stays
  // filled.
  KVTMC2* none = nullptr;
  EXPECT_FALSE(source.copyOut(none));

  const KvoTrg copy(source);
  expectCodes(copy, KVCC_FAILED, KVRC_NULL_POINTER);
  EXPECT_EQ(text(copy.environmentData()), "environmentData value");
  EXPECT_EQ(copy.applicationType(), 42);

  KvoTrg assigned;
  assigned = source;
  expectCodes(assigned, KVCC_FAILED, KVRC_NULL_POINTER);
  EXPECT_EQ(text(assigned.triggerData()), "triggerData value");

  KvoTrg& self = assigned;
  assigned = self;
  expectCodes(assigned, KVCC_FAILED, KVRC_NULL_POINTER);
  EXPECT_EQ(text(assigned.userData()), "userData value");
}

TEST(KvoTrg, WriteIntoAFullApplicationBufferFails) {
  // One byte less than the record needs. After the failure the message length is 0, not 3, so a
  // caller cannot count on the earlier data once a write has failed.
  char buffer[kRecordLength - 1];
  KvoMsg message;
  ASSERT_TRUE(message.useEmptyBuffer(buffer, sizeof buffer));
  ASSERT_TRUE(message.write(3, "old"));
  message.setEncoding(273);

  KvoTrg trigger;
  EXPECT_FALSE(message.writeItem(trigger));
  expectCodes(trigger, KVCC_FAILED, KVRC_BUFFER_TOO_SMALL);
  expectCodes(message, KVCC_FAILED, KVRC_BUFFER_TOO_SMALL);
  EXPECT_EQ(message.messageLength(), 0u);
  // The descriptor is changed only once the record has room.
  EXPECT_EQ(message.encoding(), 273);
}

TEST(KvoTrg, NewTriggerInCharacterForm) {
  KvoTrg trigger;
  KVTMC2 form;
  // 0x7F occurs nowhere in the expected form, so a byte that copyOut did not set would show.
  std::memset(&form, 0x7F, sizeof form);
  ASSERT_TRUE(trigger.copyOut(&form));

  std::string expected(kFormLength, ' ');
  // The identifier TMC with one blank, then the version right-aligned in four characters. It is 2
  // here, although the trigger's record has version 1.
  expected.replace(0, 8, "TMC    2");
  expected.replace(168, 4, "   0");
  EXPECT_EQ(formBytes(form), expected);
  expectCodes(trigger, KVCC_OK, 0);
}

TEST(KvoTrg, CharacterFormPadsEveryTextWithBlanks) {
  KvoMsg message;
  std::string record = recordData(1);
  // The texts end in different ways: NULs to the width, no room for an end, blanks before a NUL,
  // or a NUL with characters behind it. In the form they must look alike, so env is followed by
  // 125 blanks and hidden does not appear.
  record.replace(8, 48, "Q1" + std::string(46, '\0'));
  record.replace(56, 48, std::string(48, 'p'));
  record.replace(104, 8, "trig   " + std::string(1, '\0'));
  record.replace(172, 5, "app  ");
  record.replace(428, 10, std::string("env\0hidden", 10));
  record.replace(556, 4, "user");
  load(message, record);
  KvoTrg trigger;
  ASSERT_TRUE(trigger.pasteIn(message));

  KVTMC2 form;
  ASSERT_TRUE(trigger.copyOut(&form));
  const std::string bytes = formBytes(form);
  const struct {
    unsigned offset;
    unsigned width;
    std::string text;
  } expected[] = {
      {8, 48, "Q1"},       {56, 48, std::string(48, 'p')}, {104, 64, "trig"},
      {172, 256, "app"},   {428, 128, "env"},              {556, 128, "user"},
  };
  for (const auto& field : expected) {
    SCOPED_TRACE(field.offset);
    EXPECT_EQ(bytes.substr(field.offset, field.width),
              field.text + std::string(field.width - field.text.size(), ' '));
  }
  EXPECT_EQ(bytes.find('\0'), std::string::npos);
}

// Up to four characters are right-aligned, so 11 becomes two blanks and 11. Longer numbers keep
// their first four characters, sign included: 12345 gives 1234 and -1000 gives -100. The trigger's
// own value is not cut, so the full number has to come from applicationType().
TEST(KvoTrg, ApplicationTypeIsRightAlignedInFourCharacters) {
  struct Case {
    long type;
    const char* rendered;
  };
  const Case cases[] = {
      {0, "   0"},     {11, "  11"},     {-1, "  -1"},
      {999, " 999"},   {-999, "-999"},   {9999, "9999"},
      {12345, "1234"}, {-1000, "-100"},  {10000, "1000"},
      {2147483647L, "2147"}, {-2147483647L - 1, "-214"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    KvoTrg trigger;
    trigger.setApplicationType(c.type);
    EXPECT_EQ(trigger.applicationType(), c.type);
    KVTMC2 form;
    ASSERT_TRUE(trigger.copyOut(&form));
    EXPECT_EQ(std::string(form.applicationType, 4), c.rendered);
    EXPECT_EQ(std::string(form.userData, 4), "    ");
  }
}

TEST(KvoTrg, CharacterFormIntoNullFails) {
  KvoTrg trigger;
  EXPECT_FALSE(trigger.copyOut(static_cast<KVTMC2*>(nullptr)));
  expectCodes(trigger, KVCC_FAILED, KVRC_NULL_POINTER);
}

TEST(KvoTrg, CharacterFormLeavesEarlierCodes) {
  KvoMsg message;
  KvoTrg trigger = filledTrigger();
  // The empty message makes the read fail and leaves its codes in the trigger. copyOut then
  // succeeds without clearing them, so its return value, not the codes, tells whether the form was
  // filled.
  EXPECT_FALSE(trigger.pasteIn(message));
  KVTMC2 form;
  EXPECT_TRUE(trigger.copyOut(&form));
  expectCodes(trigger, KVCC_FAILED, KVRC_STRUCTURE_ID_MISMATCH);
  EXPECT_EQ(std::string(form.queueName, 16), "queueName value ");
}

TEST(KvoTrgAllocation, WriteFailsWhenTheBufferCannotGrow) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  KvoMsg message;
  KvoTrg trigger;
  {
    // Both objects exist before the failure is armed, so what is refused is the storage that the
    // write needs, and the trigger reports it.
    kvoi_test::FailingAllocation fail(1);
    EXPECT_FALSE(trigger.copyOut(message));
    EXPECT_TRUE(kvoi_test::allocationFailed());
  }
  expectCodes(trigger, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  EXPECT_EQ(message.messageLength(), 0u);
}

TEST(KvoTrgAllocation, CharacterFormFailsWhenATextCannotBeBuilt) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  const KvoTrg trigger = filledTrigger();
  KVTMC2 form;
  {
    // Creates the library-wide lock, so that only the texts allocate below.
    KvoTrg first(trigger);
    ASSERT_TRUE(first.copyOut(&form));
  }
  long n = 1;
  // Refuses the first allocation of copyOut, then the second and so on, until a run needs fewer
  // than n and gets through. n is then one more than the number of allocations, so seven of them
  // give 8.
  for (;; ++n) {
    SCOPED_TRACE(n);
    // A new copy per pass: copyOut does not clear earlier codes, so those of a failed pass would
    // still be there when the last one succeeds.
    KvoTrg attempt(trigger);
    const auto run = kvoi_test::runFailingAllocation(n, [&] { return attempt.copyOut(&form); });
    if (!run.failed) {
      EXPECT_TRUE(run.result);
      expectCodes(attempt, KVCC_OK, 0);
      break;
    }
    EXPECT_FALSE(run.result);
    expectCodes(attempt, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  }
  // Six texts and the application type each need storage.
  EXPECT_GE(n, 8);
  EXPECT_EQ(std::string(form.applicationType, 4), "  42");
}

} // namespace
