/*
 * Checks the completion and reason codes that items and headers carry, and the test for a
 * structure identifier in a message. One template runs the same copy and assignment steps on a
 * scripted item and on a minimal header, so both are held to one rule. The identifier test walks a
 * table of messages and data pointers, and checks after each call that the message is as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include <kvoi/kvohdr.hpp>
#include <kvoi/kvoitm.hpp>
#include <kvoi/kvomsg.hpp>

#include "support/message_fixture.hpp"

namespace {

using kvoi_test::hasCodes;

// The smallest header: enough to construct, copy and assign one.
class PlainHeader : public KvoHdr {
public:
  // The overrides return constants and the setters drop their argument, so the codes are the only
  // state the copy test can see move.
  bool copyOut(KvoMsg&) override { return true; }
  bool pasteIn(KvoMsg&) override { return true; }
  long characterSet() const override { return 0; }
  long encoding() const override { return 546; }
  KvoStr format() const override { return KvoStr("        "); }
  long headerFlags() const override { return 0; }
  void setCharacterSet(const long) override {}
  void setEncoding(const long) override {}
  bool setFormat(const char*) override { return true; }
  void setHeaderFlags(const long) override {}
};

// Item needs a default constructor as well as copying, and source must arrive with its codes still
// clear.
template <typename Item>
void expectCodesTravelWithCopies(Item& source) {
  EXPECT_TRUE(hasCodes(source, KVCC_OK, 0));
  source.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
  Item copy(source);
  EXPECT_TRUE(hasCodes(copy, KVCC_WARNING, KVRC_DATA_TRUNCATED));
  Item target;
  // The target starts with a failure, so the assignment must replace its codes even by a less
  // severe warning.
  target.setCodes(KVCC_FAILED, KVRC_NULL_POINTER);
  target = source;
  EXPECT_TRUE(hasCodes(target, KVCC_WARNING, KVRC_DATA_TRUNCATED));
  // Through the reference both sides are one object; an assignment that cleared its target before
  // copying would lose the codes here.
  Item& self = target;
  target = self;
  EXPECT_TRUE(hasCodes(target, KVCC_WARNING, KVRC_DATA_TRUNCATED));
}

TEST(KvoItm, CodesTravelWithCopiesAndAssignment) {
  kvoi_test::ScriptedItem item(true);
  expectCodesTravelWithCopies(item);
}

TEST(KvoHdr, CodesTravelWithCopiesAndAssignment) {
  PlainHeader header;
  expectCodesTravelWithCopies(header);
}

TEST(KvoItm, StructureIdIsLooksAtTheDataPointerInPlace) {
  struct Case {
    const char* what;
    std::string data;
    unsigned offset;
    const char* structureId;
    bool expected;
  };
  // The bytes left are the length minus the offset: "xxDLH " at 2 leaves 6 - 2 = 4, just enough,
  // while "xxDLH" leaves 3 and cannot match.
  const Case cases[] = {
      {"identifier at the data pointer", "DLH rest", 0, "DLH ", true},
      {"exactly 4 bytes left", "xxDLH ", 2, "DLH ", true},
      {"identifier behind the data pointer", "xxDLH ", 1, "DLH ", false},
      {"identifier before the data pointer", "DLH rest", 4, "DLH ", false},
      {"3 bytes left", "xxDLH", 2, "DLH ", false},
      {"no data", "", 0, "DLH ", false},
      {"null identifier", "DLH rest", 0, nullptr, false},
      {"only the first 4 characters count", "TM  rest", 0, "TM  and more", true},
      {"shorter identifier is not padded", "MD  ", 0, "MD", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KvoMsg message;
    kvoi_test::fillMessage(message, c.data, "KVDEAD  ");
    ASSERT_TRUE(message.setDataOffset(c.offset));
    // Set after the pointer has moved, so the codes checked below show that structureIdIs neither
    // clears nor replaces them, even when it returns false.
    message.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
    EXPECT_EQ(KvoItm::structureIdIs(c.structureId, message), c.expected);
    EXPECT_EQ(message.dataOffset(), c.offset);
    EXPECT_EQ(message.messageLength(), c.data.size());
    EXPECT_TRUE(hasCodes(message, KVCC_WARNING, KVRC_DATA_TRUNCATED));
  }
}

} // namespace
