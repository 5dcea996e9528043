/*
 * Checks that the format names and structure identifiers behind the public constants are what the
 * items really write, and how format names are compared. Items go through the common KvoItm
 * interface into a message, whose descriptor and first bytes are then examined. The second test
 * sets apart kvoFormatIs, which tolerates missing padding, from the member formatIs, which does
 * not.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <kvoi/kvoi.hpp>

#include "support/message_fixture.hpp"

namespace {

using kvoi_test::text;

// Each item names itself in the descriptor by its constant, and each record
// starts with its structure identifier.
TEST(KvoWire, ItemsWriteTheNamedFormatsAndIdentifiers) {
  KvoBin bytes;
  KvoStr string("text");
  KvoTrg trigger;
  KvoDlh deadLetter;
  KvoTih serverBridge;
  KvoHih databaseBridge;
  KvoWih workInformation;
  KvoRfh reference;
  const struct {
    KvoItm* item;
    const char* format;
    // Null marks the items that write plain bytes with no record in front.
    const char* structureId;
  } cases[] = {
      {&bytes, KVFMT_NONE, nullptr},
      {&string, KVFMT_STRING, nullptr},
      {&trigger, KVFMT_TRIGGER, KVSID_TRIGGER},
      {&deadLetter, KVFMT_DEAD_LETTER_HEADER, KVSID_DEAD_LETTER_HEADER},
      {&serverBridge, KVFMT_TRANSACTION_SERVER_HEADER, KVSID_TRANSACTION_SERVER_HEADER},
      {&databaseBridge, KVFMT_TRANSACTION_DATABASE_HEADER, KVSID_TRANSACTION_DATABASE_HEADER},
      {&workInformation, KVFMT_WORK_INFORMATION_HEADER, KVSID_WORK_INFORMATION_HEADER},
      {&reference, KVFMT_REFERENCE_HEADER, KVSID_REFERENCE_HEADER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    // A new message for each item keeps the previous item's data and format out of the checks.
    KvoMsg message;
    ASSERT_TRUE(message.writeItem(*c.item));
    EXPECT_TRUE(message.formatIs(c.format));
    EXPECT_EQ(message.encoding(), KVENC_NATIVE);
    if (c.structureId != nullptr) {
      // The identifier in the buffer has no NUL behind it, so exactly four bytes are taken.
      EXPECT_EQ(std::string(message.bufferPointer(), 4), c.structureId);
    }
  }
  const KvoMsg message;
  EXPECT_EQ(std::string(message.KVMD()->structureId, 4), KVSID_MESSAGE_DESCRIPTOR);
  EXPECT_EQ(message.KVMD()->version, KVMD_VERSION_2);
  // Padding added by the compiler would make the structure larger than its stated length.
  EXPECT_EQ(sizeof(KVMD), KVMD_LENGTH);
  EXPECT_EQ(std::string(KvoGmo().KVGMO()->structureId, 4), KVSID_GET_MESSAGE_OPTIONS);
}

TEST(KvoWire, FormatIsAcceptsNamesWithOrWithoutTheirPadding) {
  KvoMsg message;
  ASSERT_TRUE(message.setFormat("KVDEAD"));
  // Missing blanks are filled up to 8 characters, so 6, 7 and 8 characters match. A ninth
  // character is refused even when it is a blank, and null matches nothing.
  const struct {
    const char* name;
    bool matches;
  } cases[] = {
      {"KVDEAD", true},   {"KVDEAD  ", true}, {"KVDEAD ", true},     {"KVDEA", false},
      {"KVDEADX", false}, {"", false},        {"KVDEAD   ", false}, {nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
    EXPECT_EQ(kvoFormatIs(message, c.name), c.matches);
  }
  // formatIs compares the first 8 characters of a padded name only.
  EXPECT_FALSE(message.formatIs("KVDEAD"));
  EXPECT_TRUE(message.formatIs(KVFMT_DEAD_LETTER_HEADER));

  const KvoMsg fresh;
  EXPECT_TRUE(kvoFormatIs(fresh, ""));
  EXPECT_TRUE(kvoFormatIs(fresh, KVFMT_NONE));
}

} // namespace
