/*
 * Checks KvoChl against the bytes of the KVCD record it exposes through KVCD(). Tables of offsets,
 * widths and member pointers drive the tests: one loop exercises the text fields, another the
 * numbers, and the parameterised suite ExitLists runs the same cases on the receive and the send
 * list. A typical test takes a record snapshot, calls a setter, patches the expected bytes and
 * compares the two, then checks the completion and reason codes. Codes stay on the object until
 * they are cleared, so tests call clearErrorCodes() before a step whose own result matters. The
 * last tests make chosen allocations fail and check what state the channel, its record and its
 * lists are left in.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <kvoi/internal/chl_record.hpp>
#include <kvoi/kvochl.hpp>

#include "support/failing_alloc.hpp"
#include "support/message_fixture.hpp"

namespace {

using kvoi_test::expectCodes;
using kvoi_test::le32;
using kvoi_test::text;

// Picks between the two record layouts. They agree up to offset 1516 and part there, where the
// first address lies.
constexpr bool kWideAddresses = sizeof(void*) == 8;
// Bytes per entry in the name and user-data arrays of an exit list. They equal the exitNameLength
// and exitDataLength of a new record; a test that changes those fields can't use these widths to
// walk the arrays.
constexpr unsigned kNameWidth = 128;
constexpr unsigned kDataWidth = 32;

// Takes the whole record, array addresses included, so two channels with filled lists never
// compare equal this way; expectCopyOf blanks the addresses for that. The channel must have a
// record, as a null KVCD() would be read here.
std::string recordBytes(const KvoChl& channel) {
  return std::string(reinterpret_cast<const char*>(channel.KVCD()), sizeof(KVCD));
}

// A character field of the given width holding value, padded with NUL.
std::string padded(const std::string& value, unsigned width) {
  // The value must not be longer than the width, because the subtraction is unsigned and would
  // wrap to a huge count. For example padded("ABC", 20) is three letters and 17 NUL bytes.
  return value + std::string(width - value.size(), '\0');
}

// Where each field of the record lies, by the width of its addresses.
struct Place {
  // Both offsets are kept because the addresses grow from 4 to 8 bytes. The number at 1544 in the
  // narrow layout lies at 1576 in the wide one: seven addresses before it add 28 bytes and the
  // alignment gap adds 4.
  unsigned offset32;
  unsigned offset64;
  unsigned width;
  unsigned offset() const { return kWideAddresses ? offset64 : offset32; }
};

// Every field that starts as zero bytes: character fields (NUL), numbers,
// addresses (null) and byte fields. With the initial values of the library's
// table (the fields that start with another value) they cover the record.
const Place kZeroFields[] = {
    {0, 0, 20},          {32, 32, 64},        {96, 96, 48},        {144, 144, 48},
    {192, 192, 20},      {212, 212, 20},      {232, 232, 8},       {240, 240, 64},
    {328, 328, 128},     {456, 456, 128},     {584, 584, 128},     {712, 712, 128},
    {852, 852, 4},       {856, 856, 32},      {888, 888, 32},      {920, 920, 32},
    {952, 952, 32},      {984, 984, 12},      {996, 996, 12},      {1008, 1008, 12},
    {1024, 1024, 264},   {1288, 1288, 12},    {1300, 1300, 12},    {1312, 1312, 128},
    {1440, 1440, 32},    {1484, 1484, 4},     {1504, 1504, 4},     {1508, 1508, 4},
    {1512, 1512, 4},     {1544, 1576, 4},     {1548, 1580, 4},     {1552, 1584, 4},
    {1556, 1588, 4},
    {1516, 1520, sizeof(void*)}, {1520, 1528, sizeof(void*)}, {1524, 1536, sizeof(void*)},
    {1528, 1544, sizeof(void*)}, {1532, 1552, sizeof(void*)}, {1536, 1560, sizeof(void*)},
    {1540, 1568, sizeof(void*)}, {1560, 1592, sizeof(void*)}, {1564, 1600, sizeof(void*)},
    {1568, 1608, 40},    {1608, 1648, 40},
};

// The initial record, byte by byte.
std::string initialRecord() {
  // Starts from zero bytes and overlays four bytes at each offset of the library's table. The
  // array addresses stay null, so the result matches only a record whose two lists are empty.
  std::string record(sizeof(KVCD), '\0');
  for (const kvoi_internal::ChlInitialValue& initial : kvoi_internal::kChlInitialValues) {
    record.replace(initial.offset, 4, le32(static_cast<std::uint32_t>(initial.value)));
  }
  return record;
}

// Counts how often each byte is claimed by a row of either table. A count of 0 shows a field that
// no row describes, and 2 shows rows that overlap; both would weaken the tests that rely on the
// tables.
TEST(KvoChlRecord, TheTablesCoverEveryByteOfTheRecord) {
  EXPECT_EQ(sizeof(KVCD), kWideAddresses ? 1688u : 1648u);
  std::vector<int> owners(sizeof(KVCD), 0);
  const auto claim = [&](const Place& place) {
    for (unsigned i = 0; i < place.width; ++i) {
      // The checked access throws for a row that reaches past the end of the record, instead of
      // counting outside the vector.
      ++owners.at(place.offset() + i);
    }
  };
  for (const kvoi_internal::ChlInitialValue& initial : kvoi_internal::kChlInitialValues) {
    // The library's table has a single offset per value, so it is passed for both layouts. That
    // works because these fields lie before the first address.
    claim({initial.offset, initial.offset, 4});
  }
  for (const Place& place : kZeroFields) {
    claim(place);
  }
  if (kWideAddresses) {
    // The number at 1512 ends at 1516, but an 8-byte address must start at a multiple of 8, here
    // 1520. The four bytes between belong to no field and are claimed by hand.
    claim({1516, 1516, 4}); // the alignment before the first address
  }
  for (std::size_t offset = 0; offset < owners.size(); ++offset) {
    EXPECT_EQ(owners[offset], 1) << "offset " << offset;
  }
}

// Ties the two halves of a table row together. The library's rows hold both an offset and a member
// pointer, and a field moved within the struct would make them disagree.
TEST(KvoChlRecord, EachInitialValueNamesTheFieldAtItsOffset) {
  const KVCD record{};
  const char* const base = reinterpret_cast<const char*>(&record);
  for (const kvoi_internal::ChlInitialValue& initial : kvoi_internal::kChlInitialValues) {
    // The distance in bytes from the start of the record to the member is its real offset under
    // the current compiler and layout.
    EXPECT_EQ(reinterpret_cast<const char*>(&(record.*initial.field)) - base,
              static_cast<std::ptrdiff_t>(initial.offset));
  }
}

// Goes through the zero fields one by one first, so that a stray byte is reported with its offset
// rather than as a difference between two long strings.
TEST(KvoChlRecord, NewRecordHoldsEveryInitialValue) {
  KvoChl channel;
  expectCodes(channel, KVCC_OK, 0);
  ASSERT_NE(channel.KVCD(), nullptr);
  const std::string record = recordBytes(channel);
  for (const Place& place : kZeroFields) {
    EXPECT_EQ(record.substr(place.offset(), place.width), std::string(place.width, '\0'))
        << "offset " << place.offset();
  }
  // Adds what the loop leaves out: the fields that start with another value and, with wide
  // addresses, the alignment gap, which has to be zero as well.
  EXPECT_EQ(record, initialRecord());
}

// Checks the defaults through the getters, where the test before it looks at raw bytes. A text
// field of NUL bytes must read as an empty string.
TEST(KvoChlRecord, NewChannelReadsBackItsDefaults) {
  KvoChl channel;
  for (const KvoStr& name :
       {channel.channelName(), channel.modeName(), channel.transactionProgramName(),
        channel.securityExitName(), channel.securityUserData(), channel.userId(),
        channel.password(), channel.connectionName(), channel.sendExitName(),
        channel.sendUserData(), channel.receiveExitName(), channel.receiveUserData()}) {
    EXPECT_EQ(text(name), "");
  }
  EXPECT_EQ(channel.transportType(), 1);
  // 4 * 1024 * 1024, four mebibytes.
  EXPECT_EQ(channel.maximumMessageLength(), 4194304);
  EXPECT_EQ(channel.heartBeatInterval(), 300);
  EXPECT_EQ(channel.sendExitCount(), 0);
  EXPECT_EQ(channel.receiveExitCount(), 0);
  // The length field follows the layout: 1688 with wide addresses and 1648 with narrow ones.
  EXPECT_EQ(channel.KVCD()->structureLength, static_cast<std::int32_t>(sizeof(KVCD)));
  EXPECT_EQ(channel.KVCD()->exitNameLength, 128);
  EXPECT_EQ(channel.KVCD()->exitDataLength, 32);
  EXPECT_EQ(channel.KVCD()->field308, 6000);
  expectCodes(channel, KVCC_OK, 0);
}

// One row per text field, so that a single test body can call the getter and setter through member
// pointers and find the bytes they work on.
struct TextField {
  const char* name;
  KvoStr (KvoChl::*get)() const;
  bool (KvoChl::*set)(const char*);
  unsigned offset;
  unsigned width;
  // Another field that the setter also writes, or width 0.
  unsigned alsoOffset;
  unsigned alsoWidth;
};

// One offset per field is enough for both layouts, since these fields all lie before the first
// address. Only the last row has a second field: setConnectionName writes 264 bytes at 1024 and
// the start of the same text into 20 bytes at 192.
const TextField kTextFields[] = {
    {"channelName", &KvoChl::channelName, &KvoChl::setChannelName, 0, 20, 0, 0},
    {"modeName", &KvoChl::modeName, &KvoChl::setModeName, 232, 8, 0, 0},
    {"transactionProgramName", &KvoChl::transactionProgramName,
     &KvoChl::setTransactionProgramName, 240, 64, 0, 0},
    {"securityExitName", &KvoChl::securityExitName, &KvoChl::setSecurityExitName, 328, 128, 0, 0},
    {"securityUserData", &KvoChl::securityUserData, &KvoChl::setSecurityUserData, 856, 32, 0, 0},
    {"userId", &KvoChl::userId, &KvoChl::setUserId, 984, 12, 0, 0},
    {"password", &KvoChl::password, &KvoChl::setPassword, 996, 12, 0, 0},
    {"connectionName", &KvoChl::connectionName, &KvoChl::setConnectionName, 1024, 264, 192, 20},
};

// A text of the given length that shows where it was cut.
std::string sample(unsigned length) {
  // Runs through A to Z and starts over, so a text cut one place too early or late ends in a
  // different letter: sample(32) ends in F and sample(33) in G. A shorter sample is a prefix of a
  // longer one, which lets sample(width) stand for the cut form of sample(width + 1).
  std::string value;
  for (unsigned i = 0; i < length; ++i) {
    value += static_cast<char>('A' + i % 26);
  }
  return value;
}

// Compares the complete record after each setter, so a byte written outside the intended field is
// noticed too.
TEST(KvoChlText, SettersWriteTheirFieldNulPaddedAndGettersReadItBack) {
  for (const TextField& field : kTextFields) {
    SCOPED_TRACE(field.name);
    // The text given, the bytes expected in the field before NUL padding, and the text the getter
    // returns. Trailing blanks are stored but dropped on reading, while leading ones are kept: " A
    // B " is stored with all its blanks and read as " A B". The last two cases fill the field to
    // its final byte and leave no room for a terminator, so the getter has to stop at the width.
    const struct {
      std::string value;
      std::string field;
      std::string read;
    } cases[] = {
        {"ABC", "ABC", "ABC"},
        {"ABC   ", "ABC   ", "ABC"},
        {" A B ", " A B ", " A B"},
        {sample(field.width), sample(field.width), sample(field.width)},
        {sample(field.width - 1) + " ", sample(field.width - 1) + " ", sample(field.width - 1)},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.value);
      KvoChl channel;
      const std::string before = recordBytes(channel);
      EXPECT_TRUE((channel.*field.set)(c.value.c_str()));
      EXPECT_EQ(text((channel.*field.get)()), c.read);
      std::string expected = before;
      expected.replace(field.offset, field.width, padded(c.field, field.width));
      // The second field gets the first alsoWidth characters. For sample(264) as connection name
      // these are its first 20, and for "ABC" they are the three letters and 17 NUL bytes.
      if (field.alsoWidth > 0) {
        expected.replace(field.alsoOffset, field.alsoWidth,
                         padded(c.field.substr(0, field.alsoWidth), field.alsoWidth));
      }
      EXPECT_EQ(recordBytes(channel), expected);
      // Only a cut of the second field leaves a warning.
      if (field.alsoWidth > 0 && c.field.size() > field.alsoWidth) {
        expectCodes(channel, KVCC_WARNING, KVRC_DATA_TRUNCATED);
      } else {
        expectCodes(channel, KVCC_OK, 0);
      }
    }
  }
}

// One character too many is enough to be cut. The setter still returns true, so a caller learns of
// the loss only from the codes.
TEST(KvoChlText, LongerTextIsCutWithAWarningAndStillSucceeds) {
  for (const TextField& field : kTextFields) {
    SCOPED_TRACE(field.name);
    KvoChl channel;
    EXPECT_TRUE((channel.*field.set)(sample(field.width + 1).c_str()));
    expectCodes(channel, KVCC_WARNING, KVRC_DATA_TRUNCATED);
    EXPECT_EQ(recordBytes(channel).substr(field.offset, field.width), sample(field.width));
    EXPECT_EQ(text((channel.*field.get)()), sample(field.width));
  }
}

// Null and empty text act alike: both fill the field with NUL bytes and count as success.
TEST(KvoChlText, NullOrEmptyTextEmptiesTheField) {
  for (const TextField& field : kTextFields) {
    SCOPED_TRACE(field.name);
    for (const char* empty : {static_cast<const char*>(nullptr), ""}) {
      KvoChl channel;
      // Fills the field to its full width first, so that a byte left over from the old text would
      // show.
      ASSERT_TRUE((channel.*field.set)(sample(field.width).c_str()));
      // Needed for the connection name, whose 264 characters overflow the 20-byte second field and
      // leave a warning that would otherwise still be there at the end.
      channel.clearErrorCodes();
      EXPECT_TRUE((channel.*field.set)(empty));
      // Comparing with the initial record shows that the connection name's second field is emptied
      // along with the first.
      EXPECT_EQ(recordBytes(channel), initialRecord());
      EXPECT_EQ(text((channel.*field.get)()), "");
      expectCodes(channel, KVCC_OK, 0);
    }
  }
}

TEST(KvoChlText, ConnectionNameFillsTheShortFieldToo) {
  KvoChl channel;
  const std::string name = sample(100);
  EXPECT_TRUE(channel.setConnectionName(name.c_str()));
  // The 100 characters fit the long field, so this warning comes from the 20-byte field alone.
  expectCodes(channel, KVCC_WARNING, KVRC_DATA_TRUNCATED);
  // Built with an explicit length so that the NUL padding is compared as well; without it the
  // string would end at the first NUL.
  EXPECT_EQ(std::string(channel.KVCD()->connectionName, 264), padded(name, 264));
  EXPECT_EQ(std::string(channel.KVCD()->shortConnectionName, 20), name.substr(0, 20));
  EXPECT_EQ(text(channel.connectionName()), name);

  // The getter reads the long field alone.
  std::memcpy(channel.KVCD()->shortConnectionName, "SOMETHING.ELSE", 15);
  EXPECT_EQ(text(channel.connectionName()), name);
  // One NUL at the front is enough to make the field read as empty, though the other characters
  // are still behind it. The short field holds text at this point, and the getter doesn't fall
  // back to it.
  channel.KVCD()->connectionName[0] = '\0';
  EXPECT_EQ(text(channel.connectionName()), "");

  // 264 characters fill the long field exactly; 265 are cut there too.
  KvoChl full;
  EXPECT_TRUE(full.setConnectionName(sample(265).c_str()));
  expectCodes(full, KVCC_WARNING, KVRC_DATA_TRUNCATED);
  EXPECT_EQ(text(full.connectionName()), sample(264));
}

// The setters don't check the range: zero, negative numbers and both ends of the 32-bit range are
// stored as given.
TEST(KvoChlNumbers, SettersStoreAnyValueAtTheFieldsOffset) {
  const struct {
    const char* name;
    long (KvoChl::*get)() const;
    bool (KvoChl::*set)(const long);
    unsigned offset;
  } fields[] = {
      {"transportType", &KvoChl::transportType, &KvoChl::setTransportType, 28},
      {"maximumMessageLength", &KvoChl::maximumMessageLength, &KvoChl::setMaximumMessageLength,
       844},
      {"heartBeatInterval", &KvoChl::heartBeatInterval, &KvoChl::setHeartBeatInterval, 1480},
  };
  for (const auto& field : fields) {
    // The lowest value is written as a subtraction because 2147483648 doesn't fit a 32-bit long,
    // and a literal is read before its minus sign is applied.
    for (const long value : {0L, 2L, -1L, 2147483647L, -2147483647L - 1}) {
      SCOPED_TRACE(testing::Message() << field.name << " " << value);
      KvoChl channel;
      std::string expected = recordBytes(channel);
      EXPECT_TRUE((channel.*field.set)(value));
      // Where long has 64 bits the getter must extend the sign: the stored bytes of -1 have to
      // come back as -1 and not as 4294967295.
      EXPECT_EQ((channel.*field.get)(), value);
      expected.replace(field.offset, 4, le32(static_cast<std::uint32_t>(value)));
      EXPECT_EQ(recordBytes(channel), expected);
      expectCodes(channel, KVCC_OK, 0);
    }
  }
}

// The operations of one exit list; the receive and send lists are tested alike.
struct ExitListApi {
  const char* name;
  long (KvoChl::*count)() const;
  KvoStr (KvoChl::*firstName)();
  // The count is the number of pointers in the caller's array, not the number of exits in the
  // list; the two may differ.
  bool (KvoChl::*names)(const unsigned int, KvoStr**);
  KvoStr (KvoChl::*firstData)();
  bool (KvoChl::*data)(const unsigned int, KvoStr**);
  bool (KvoChl::*setName)(const char*);
  // Takes over the complete list: the count given here becomes the list's count, and the user data
  // starts out cleared.
  bool (KvoChl::*setNames)(const unsigned int, const char**);
  bool (KvoChl::*setNameStrings)(const unsigned int, const KvoStr**);
  bool (KvoChl::*setOneData)(const char*);
  // Works on the exits that are already there. It never changes their number, so the names have to
  // be set first.
  bool (KvoChl::*setData)(const unsigned int, const char**);
  bool (KvoChl::*setDataStrings)(const unsigned int, const KvoStr**);
  // Members of the record itself, which let the tests check what a reader of the raw record sees
  // beside what the getters return.
  std::int32_t KVCD::*countField;
  char* KVCD::*nameArray;
  char* KVCD::*dataArray;
};

// Names such as setReceiveUserData stand here several times because they are overloaded; the type
// of the member being filled picks the overload. The order has to follow the struct closely, as
// firstName and firstData, or setName and setOneData, have the same type and would compile when
// swapped.
const ExitListApi kReceiveList = {
    "receive",
    &KvoChl::receiveExitCount,
    &KvoChl::receiveExitName,
    &KvoChl::receiveExitNames,
    &KvoChl::receiveUserData,
    &KvoChl::receiveUserData,
    &KvoChl::setReceiveExitName,
    &KvoChl::setReceiveExitNames,
    &KvoChl::setReceiveExitNames,
    &KvoChl::setReceiveUserData,
    &KvoChl::setReceiveUserData,
    &KvoChl::setReceiveUserData,
    &KVCD::receiveExitCount,
    &KVCD::receiveExitNameArray,
    &KVCD::receiveUserDataArray,
};

// Mirrors kReceiveList entry by entry, so that a test body written once applies to either list.
const ExitListApi kSendList = {
    "send",
    &KvoChl::sendExitCount,
    &KvoChl::sendExitName,
    &KvoChl::sendExitNames,
    &KvoChl::sendUserData,
    &KvoChl::sendUserData,
    &KvoChl::setSendExitName,
    &KvoChl::setSendExitNames,
    &KvoChl::setSendExitNames,
    &KvoChl::setSendUserData,
    &KvoChl::setSendUserData,
    &KvoChl::setSendUserData,
    &KVCD::sendExitCount,
    &KVCD::sendExitNameArray,
    &KVCD::sendUserDataArray,
};

// One list as the record describes it.
struct ListState {
  // Entries are kept at their full width with the NUL padding, so a comparison also covers the
  // bytes behind each text.
  std::int32_t count;
  std::vector<std::string> names;
  std::vector<std::string> data;
  bool operator==(const ListState& other) const {
    return count == other.count && names == other.names && data == other.data;
  }
};

// Checks that the list's count agrees with its arrays and returns its content.
ListState listState(const KvoChl& channel, const ExitListApi& list) {
  // Requires a channel with a record. Tests of a channel without one don't come through here.
  const KVCD& record = *channel.KVCD();
  ListState state{record.*list.countField, {}, {}};
  EXPECT_EQ((channel.*list.count)(), state.count);
  EXPECT_GE(state.count, 0);
  // An empty list is shown by a zero count together with two null arrays; neither may be left
  // behind alone.
  if (state.count == 0) {
    EXPECT_EQ(record.*list.nameArray, nullptr);
    EXPECT_EQ(record.*list.dataArray, nullptr);
    return state;
  }
  // A fatal assertion can't be used in a function that returns a value, so the null check is
  // repeated below to end the function before the arrays are read.
  EXPECT_NE(record.*list.nameArray, nullptr);
  EXPECT_NE(record.*list.dataArray, nullptr);
  if (record.*list.nameArray == nullptr || record.*list.dataArray == nullptr) {
    return state;
  }
  for (std::int32_t i = 0; i < state.count; ++i) {
    // Entries lie back to back without separators: entry 1 starts at byte 128 of the names and at
    // byte 32 of the user data. This holds only while the record has its initial widths.
    state.names.emplace_back(record.*list.nameArray + i * kNameWidth, kNameWidth);
    state.data.emplace_back(record.*list.dataArray + i * kDataWidth, kDataWidth);
  }
  return state;
}

// Runs each case once per list. GoogleTest builds a new fixture for every case, so the channel
// always starts with its initial record.
class ExitLists : public ::testing::TestWithParam<ExitListApi> {
protected:
  const ExitListApi& list() const { return GetParam(); }

  ListState state() const { return listState(channel, list()); }
  // Takes the count from the vector, so the two can't disagree. Cases that need a null array or a
  // different count call through list() directly.
  bool setNames(std::vector<const char*> names) {
    return (channel.*list().setNames)(static_cast<unsigned>(names.size()), names.data());
  }
  bool setData(std::vector<const char*> values) {
    return (channel.*list().setData)(static_cast<unsigned>(values.size()), values.data());
  }
  // The list of two exits with user data that the failure cases start from.
  void setTwoExits() {
    // Names come first because user data is accepted only for exits that exist. A failed assertion
    // leaves just this helper, and the calling test goes on.
    ASSERT_TRUE(setNames({"EXIT.ONE", "EXIT.TWO"}));
    ASSERT_TRUE(setData({"DATA.ONE", "DATA.TWO"}));
  }

  KvoChl channel;
};

// Asking for the first entry of an empty list gives an empty string.
TEST_P(ExitLists, NewListIsEmpty) {
  EXPECT_EQ(state(), (ListState{0, {}, {}}));
  EXPECT_EQ(text((channel.*list().firstName)()), "");
  EXPECT_EQ(text((channel.*list().firstData)()), "");
}

// Setting names also provides the user-data array, filled with NUL bytes, before any user data has
// been given.
TEST_P(ExitLists, NamesMakeTheListAndClearItsUserData) {
  EXPECT_TRUE(setNames({"EXIT.ONE", "EXIT.TWO"}));
  expectCodes(channel, KVCC_OK, 0);
  EXPECT_EQ(state(), (ListState{2,
                                {padded("EXIT.ONE", kNameWidth), padded("EXIT.TWO", kNameWidth)},
                                {std::string(kDataWidth, '\0'), std::string(kDataWidth, '\0')}}));
  EXPECT_EQ(text((channel.*list().firstName)()), "EXIT.ONE");
}

TEST_P(ExitLists, UserDataFillsTheExitsInOrderAndClearsTheRest) {
  ASSERT_TRUE(setNames({"EXIT.ONE", "EXIT.TWO"}));
  EXPECT_TRUE((channel.*list().setOneData)("DATA.ONE"));
  EXPECT_EQ(state().data, (std::vector<std::string>{padded("DATA.ONE", kDataWidth),
                                                    std::string(kDataWidth, '\0')}));
  EXPECT_EQ(text((channel.*list().firstData)()), "DATA.ONE");

  ASSERT_TRUE(setData({"A", "B"}));
  // One value for two exits doesn't keep the old second one: after A and B, setting C leaves C and
  // an empty entry, not C and B.
  EXPECT_TRUE(setData({"C"}));
  EXPECT_EQ(state().data,
            (std::vector<std::string>{padded("C", kDataWidth), std::string(kDataWidth, '\0')}));
  // Empty values are accepted, null ones clear.
  EXPECT_TRUE(setData({"", nullptr}));
  EXPECT_EQ(state().data, (std::vector<std::string>(2, std::string(kDataWidth, '\0'))));
  ASSERT_TRUE(setData({"A", "B"}));
  // A null array stands for as many null values as the count says, so it clears both entries.
  EXPECT_TRUE((channel.*list().setData)(2, nullptr));
  EXPECT_EQ(state().data, (std::vector<std::string>(2, std::string(kDataWidth, '\0'))));
  expectCodes(channel, KVCC_OK, 0);
}

// The number of values is checked before anything is written. With two exits, the first two of the
// three values must not be stored either.
TEST_P(ExitLists, MoreUserDataThanExitsFailsAndChangesNothing) {
  setTwoExits();
  const ListState before = state();
  EXPECT_FALSE(setData({"A", "B", "C"}));
  expectCodes(channel, KVCC_FAILED, KVRC_TOO_MANY_USER_DATA);
  EXPECT_EQ(state(), before);

  // Without exits a single value is already too many, even a null one that would only clear. Zero
  // values for zero exits succeed.
  KvoChl empty;
  for (const char* value : {"X", static_cast<const char*>(nullptr)}) {
    empty.clearErrorCodes();
    EXPECT_FALSE((empty.*list().setOneData)(value));
    expectCodes(empty, KVCC_FAILED, KVRC_TOO_MANY_USER_DATA);
  }
  empty.clearErrorCodes();
  EXPECT_TRUE((empty.*list().setData)(0, nullptr));
  expectCodes(empty, KVCC_OK, 0);
  EXPECT_EQ(listState(empty, list()), (ListState{0, {}, {}}));
}

// Names are checked from front to back before the list is touched, and the first faulty one
// decides the reason: "A", "", null reports the empty entry, while "A", null, "" reports the null
// pointer.
TEST_P(ExitLists, AFaultyNameFailsBeforeAnythingChanges) {
  const struct {
    const char* label;
    std::vector<const char*> names;
    bool nullArray;
    long reason;
  } cases[] = {
      {"second empty", {"A", ""}, false, KVRC_EMPTY_LIST_ENTRY},
      {"first empty", {"", "B"}, false, KVRC_EMPTY_LIST_ENTRY},
      {"second null", {"A", nullptr}, false, KVRC_NULL_POINTER},
      {"empty before null", {"A", "", nullptr}, false, KVRC_EMPTY_LIST_ENTRY},
      {"null before empty", {"A", nullptr, ""}, false, KVRC_NULL_POINTER},
      {"null array", {"A", "B", "C"}, true, KVRC_NULL_POINTER},
  };
  setTwoExits();
  const ListState before = state();
  // Kept to show that the arrays themselves stay in place, also in the cases of three names, which
  // would need larger ones.
  const char* const names = channel.KVCD()->*list().nameArray;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A copy, because the case is const and its data() would not convert to the const char** that
    // the setter takes.
    std::vector<const char*> given = c.names;
    channel.clearErrorCodes();
    EXPECT_FALSE((channel.*list().setNames)(static_cast<unsigned>(given.size()),
                                            c.nullArray ? nullptr : given.data()));
    expectCodes(channel, KVCC_FAILED, c.reason);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(channel.KVCD()->*list().nameArray, names);
  }
}

// The same rule for names given as string objects. An object made from empty text and one whose
// three blanks were stripped away both count as empty, while a null pointer keeps a reason of its
// own.
TEST_P(ExitLists, AFaultyStringObjectFailsBeforeAnythingChanges) {
  const KvoStr a("A");
  const KvoStr empty("");
  KvoStr stripped("   ");
  stripped.stripTrailing(' ');
  const struct {
    const char* label;
    std::vector<const KvoStr*> names;
    long reason;
  } cases[] = {
      {"without storage", {&a, &empty}, KVRC_EMPTY_LIST_ENTRY},
      {"stripped to nothing", {&a, &stripped}, KVRC_EMPTY_LIST_ENTRY},
      {"null object", {&a, nullptr}, KVRC_NULL_POINTER},
  };
  setTwoExits();
  const ListState before = state();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<const KvoStr*> given = c.names;
    channel.clearErrorCodes();
    EXPECT_FALSE(
        (channel.*list().setNameStrings)(static_cast<unsigned>(given.size()), given.data()));
    expectCodes(channel, KVCC_FAILED, c.reason);
    EXPECT_EQ(state(), before);
  }
}

// Addresses a caller took from the record stay valid as long as the number of exits and the widths
// don't change. The content does not: the names are replaced and the user data is cleared,
// although the arrays are the old ones.
TEST_P(ExitLists, TheSameCountKeepsTheArraysButRewritesThem) {
  setTwoExits();
  const char* const names = channel.KVCD()->*list().nameArray;
  const char* const data = channel.KVCD()->*list().dataArray;
  EXPECT_TRUE(setNames({"NEW.ONE", "NEW.TWO"}));
  EXPECT_EQ(channel.KVCD()->*list().nameArray, names);
  EXPECT_EQ(channel.KVCD()->*list().dataArray, data);
  EXPECT_EQ(state(), (ListState{2,
                                {padded("NEW.ONE", kNameWidth), padded("NEW.TWO", kNameWidth)},
                                {std::string(kDataWidth, '\0'), std::string(kDataWidth, '\0')}}));

  // A third exit doesn't fit arrays made for two, so here the addresses may change and only the
  // content is compared.
  EXPECT_TRUE(setNames({"ONE", "TWO", "THREE"}));
  EXPECT_EQ(state().names, (std::vector<std::string>{padded("ONE", kNameWidth),
                                                     padded("TWO", kNameWidth),
                                                     padded("THREE", kNameWidth)}));
  // A null array is accepted when the count is 0. It then empties the list, whereas a null array
  // with a count of 3 is an error.
  EXPECT_TRUE((channel.*list().setNames)(0, nullptr));
  EXPECT_EQ(state(), (ListState{0, {}, {}}));
  expectCodes(channel, KVCC_OK, 0);
}

// Unlike in a list of names, where an empty or null entry is a fault, the setter for a single name
// takes either as a request for no exits. The second round also shows that an emptied list can be
// filled again.
TEST_P(ExitLists, OneNameMakesAListOfOneAndNoNameEmptiesIt) {
  for (const char* none : {static_cast<const char*>(nullptr), ""}) {
    EXPECT_TRUE((channel.*list().setName)("ONLY.EXIT"));
    EXPECT_EQ(state().names, (std::vector<std::string>{padded("ONLY.EXIT", kNameWidth)}));
    EXPECT_TRUE((channel.*list().setName)(none));
    EXPECT_EQ(state(), (ListState{0, {}, {}}));
    EXPECT_EQ(text((channel.*list().firstName)()), "");
  }
  expectCodes(channel, KVCC_OK, 0);
}

TEST_P(ExitLists, ReadingFillsTheCallersStringsAndSkipsNullOnes) {
  ASSERT_TRUE(setNames({"FIRST  ", "SECOND"}));
  ASSERT_TRUE(setData({"D1 ", "D2"}));
  // Five strings for two exits. The first two receive entries, those at 2 and 4 lie beyond the
  // list and are emptied, and the one at 3 keeps "old" because its pointer is null.
  KvoStr strings[5] = {"old", "old", "old", "old", "old"};
  KvoStr* into[5] = {&strings[0], &strings[1], &strings[2], nullptr, &strings[4]};

  EXPECT_TRUE((channel.*list().names)(5, into));
  const std::vector<std::string> names = {text(strings[0]), text(strings[1]), text(strings[2]),
                                          text(strings[3]), text(strings[4])};
  // Entries keep their trailing blanks.
  EXPECT_EQ(names, (std::vector<std::string>{"FIRST  ", "SECOND", "", "old", ""}));
  EXPECT_EQ(text((channel.*list().firstName)()), "FIRST  ");

  // Puts text back, so that the user-data read has to empty this string itself instead of finding
  // it empty from the read before.
  strings[2] = "old";
  EXPECT_TRUE((channel.*list().data)(5, into));
  const std::vector<std::string> data = {text(strings[0]), text(strings[1]), text(strings[2]),
                                         text(strings[3]), text(strings[4])};
  EXPECT_EQ(data, (std::vector<std::string>{"D1 ", "D2", "", "old", ""}));
  EXPECT_EQ(text((channel.*list().firstData)()), "D1 ");

  // Fewer strings than exits read only those; a null array reads nothing.
  KvoStr one;
  KvoStr* first[] = {&one};
  EXPECT_TRUE((channel.*list().names)(1, first));
  EXPECT_EQ(text(one), "FIRST  ");
  EXPECT_TRUE((channel.*list().names)(3, nullptr));
  EXPECT_TRUE((channel.*list().data)(3, nullptr));
  expectCodes(channel, KVCC_OK, 0);
}

// A value of exactly 128 or 32 characters is stored without a terminator and without a warning, so
// readers must stop at the width. One character more in any entry is cut and leaves a warning,
// while the call still succeeds.
TEST_P(ExitLists, EntriesHoldTheirFullWidthAndCutLongerValuesWithAWarning) {
  const std::string name = sample(kNameWidth);
  const std::string value = sample(kDataWidth);
  ASSERT_TRUE(setNames({name.c_str()}));
  ASSERT_TRUE(setData({value.c_str()}));
  expectCodes(channel, KVCC_OK, 0);
  EXPECT_EQ(state(), (ListState{1, {name}, {value}}));
  EXPECT_EQ(text((channel.*list().firstName)()), name);
  EXPECT_EQ(text((channel.*list().firstData)()), value);

  const std::string longName = sample(kNameWidth + 1);
  // The short name in front shows that cutting the second entry doesn't disturb its neighbour.
  EXPECT_TRUE(setNames({"SHORT", longName.c_str()}));
  expectCodes(channel, KVCC_WARNING, KVRC_DATA_TRUNCATED);
  EXPECT_EQ(state().names, (std::vector<std::string>{padded("SHORT", kNameWidth), name}));

  // The warning from the names would still be set, so it is cleared to prove that the user data
  // causes one of its own.
  channel.clearErrorCodes();
  const std::string longValue = sample(kDataWidth + 5);
  EXPECT_TRUE(setData({"", longValue.c_str()}));
  expectCodes(channel, KVCC_WARNING, KVRC_DATA_TRUNCATED);
  EXPECT_EQ(state().data, (std::vector<std::string>{std::string(kDataWidth, '\0'), value}));
}

// String objects follow the rules of plain text: fewer values than exits clear the rest, and more
// are refused. A null pointer is a fault among names but clears an entry among user data.
TEST_P(ExitLists, StringObjectsSetNamesAndUserData) {
  const KvoStr one("STRING.ONE");
  const KvoStr two("STRING.TWO");
  const KvoStr* names[] = {&one, &two};
  EXPECT_TRUE((channel.*list().setNameStrings)(2, names));
  EXPECT_EQ(state().names, (std::vector<std::string>{padded("STRING.ONE", kNameWidth),
                                                     padded("STRING.TWO", kNameWidth)}));

  const KvoStr value("VALUE");
  const KvoStr none;
  const KvoStr* values[] = {&value, nullptr};
  EXPECT_TRUE((channel.*list().setDataStrings)(2, values));
  EXPECT_EQ(state().data,
            (std::vector<std::string>{padded("VALUE", kDataWidth), std::string(kDataWidth, '\0')}));
  // One empty object for two exits: the first entry is cleared by the value given, the second
  // because no value was given for it.
  const KvoStr* cleared[] = {&none};
  EXPECT_TRUE((channel.*list().setDataStrings)(1, cleared));
  EXPECT_EQ(state().data, (std::vector<std::string>(2, std::string(kDataWidth, '\0'))));
  const KvoStr* tooMany[] = {&value, &value, &value};
  EXPECT_FALSE((channel.*list().setDataStrings)(3, tooMany));
  expectCodes(channel, KVCC_FAILED, KVRC_TOO_MANY_USER_DATA);
  EXPECT_TRUE((channel.*list().setNameStrings)(0, nullptr));
  EXPECT_EQ(state(), (ListState{0, {}, {}}));
}

TEST_P(ExitLists, ArraysBeyondTheThirtyTwoBitRangeAreNotAllocated) {
  setTwoExits();
  // Three entries of this width need more than 32 bits of bytes.
  channel.KVCD()->exitNameLength = 0x7FFFFFFF;
  // 3 * 2147483647 is 6442450941 bytes, above the 32-bit limit of 4294967295. Two entries would
  // come to 4294967294 and just fit, which is why the test asks for three.
  EXPECT_FALSE(setNames({"A", "B", "C"}));
  expectCodes(channel, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  // The old list is gone. A failure to obtain storage empties the list, whereas a faulty name
  // leaves it as it was.
  EXPECT_EQ(state(), (ListState{0, {}, {}}));
}

TEST_P(ExitLists, AnArrayThatCannotBeObtainedLeavesTheListEmpty) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  long failures = 0;
  // Makes the first allocation of the call fail, then the second, and so on, until a round
  // finishes without a failure. Here rounds 1 and 2 fail and round 3 succeeds and ends the loop.
  for (long n = 1;; ++n) {
    SCOPED_TRACE(n);
    KvoChl target;
    // Starts from two exits, so that going to three can't reuse the arrays and has to allocate.
    // The temporary vector lives until the end of the statement, long enough for the call to read
    // its pointers.
    ASSERT_TRUE((target.*list().setNames)(2, std::vector<const char*>{"A", "B"}.data()));
    bool result;
    {
      kvoi_test::FailingAllocation fail(n);
      result = (target.*list().setNames)(3, std::vector<const char*>{"C", "D", "E"}.data());
      if (!kvoi_test::allocationFailed()) {
        EXPECT_TRUE(result);
        EXPECT_EQ(listState(target, list()).count, 3);
        break;
      }
    }
    ++failures;
    EXPECT_FALSE(result);
    expectCodes(target, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    // Whichever of the two arrays is missing, the list ends up empty; a name array without its
    // user-data array is never shown.
    EXPECT_EQ(listState(target, list()), (ListState{0, {}, {}}));
    // The list can be set again afterwards.
    EXPECT_TRUE((target.*list().setName)("AGAIN"));
    EXPECT_EQ(listState(target, list()).count, 1);
  }
  EXPECT_EQ(failures, 2); // the name array and the user-data array
}

// Reading goes on after a string that could not be filled. The call returns false and the channel
// reports the reason, the failed string is empty and has codes of its own, and the second string
// still gets its entry.
TEST_P(ExitLists, AStringThatCannotBeSetFailsTheReadButNotTheOthers) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  ASSERT_TRUE(setNames({"EXIT.ONE", "EXIT.TWO"}));
  KvoStr first;
  KvoStr second;
  KvoStr* into[] = {&first, &second};
  bool result;
  {
    kvoi_test::FailingAllocation fail(1);
    result = (channel.*list().names)(2, into);
  }
  EXPECT_FALSE(result);
  expectCodes(channel, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  expectCodes(first, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  EXPECT_EQ(text(first), "");
  EXPECT_EQ(text(second), "EXIT.TWO");
}

// The caller may write the record's bookkeeping of a list through KVCD(); the
// object keeps what its arrays were allocated with and never follows the
// record beyond them.

TEST_P(ExitLists, SettingNamesAfterTheNameWidthWasRaisedRebuildsTheArrays) {
  // The count stays at 2, but the old arrays must not be reused: they hold 2 * 128 bytes of names,
  // while the second entry now starts at byte 4096.
  setTwoExits();
  channel.KVCD()->exitNameLength = 4096;
  EXPECT_TRUE(setNames({"EXIT.ONE", "EXIT.TWO"}));
  expectCodes(channel, KVCC_OK, 0);
  const KVCD& record = *channel.KVCD();
  ASSERT_EQ(record.*list().countField, 2);
  EXPECT_EQ(std::string(record.*list().nameArray + 4096, 4096), padded("EXIT.TWO", 4096));
  // The user-data width wasn't changed, so two entries still take 64 bytes, cleared as after any
  // setting of names.
  EXPECT_EQ(std::string(record.*list().dataArray, 2 * kDataWidth),
            std::string(2 * kDataWidth, '\0'));
  KvoStr second;
  KvoStr* into[] = {nullptr, &second};
  EXPECT_TRUE((channel.*list().names)(2, into));
  EXPECT_EQ(text(second), "EXIT.TWO");
}

// Each change leaves a list that its record no longer shows: reading it and
// setting its user data fail with 6114 and change nothing; setting its names
// anew rebuilds it.
struct RecordWrite {
  const char* name;
  // Edits the record as a caller could through KVCD(). The buffer foreign is used only by the row
  // that points the name array at memory the channel doesn't own.
  void (*apply)(KVCD& record, const ExitListApi& list, char* foreign);
};

// Lower values are listed beside raised ones: a width of 8 or a count of 1 would stay inside the
// arrays, yet it counts as a mismatch just like a count of 64.
const RecordWrite kRecordWrites[] = {
    {"name width raised", [](KVCD& r, const ExitListApi&, char*) { r.exitNameLength = 4096; }},
    {"data width raised", [](KVCD& r, const ExitListApi&, char*) { r.exitDataLength = 4096; }},
    {"name width lowered", [](KVCD& r, const ExitListApi&, char*) { r.exitNameLength = 8; }},
    {"count raised", [](KVCD& r, const ExitListApi& l, char*) { r.*l.countField = 64; }},
    {"count lowered", [](KVCD& r, const ExitListApi& l, char*) { r.*l.countField = 1; }},
    {"count negative", [](KVCD& r, const ExitListApi& l, char*) { r.*l.countField = -1; }},
    {"name array moved", [](KVCD& r, const ExitListApi& l, char* f) { r.*l.nameArray = f; }},
    {"data array nulled", [](KVCD& r, const ExitListApi& l, char*) { r.*l.dataArray = nullptr; }},
};

TEST_P(ExitLists, AListTheRecordNoLongerShowsIsNeitherReadNorWritten) {
  for (const RecordWrite& write : kRecordWrites) {
    SCOPED_TRACE(write.name);
    KvoChl target;
    ASSERT_TRUE((target.*list().setNames)(2, std::vector<const char*>{"A", "B"}.data()));
    char foreign[8] = "FOREIGN";
    write.apply(*target.KVCD(), list(), foreign);
    // Taken after the edit, because the failing calls must leave the caller's values in the record
    // and not put the old ones back.
    const std::string written = recordBytes(target);

    KvoStr first("old");
    KvoStr* into[] = {&first};
    // Only one string is asked for, which even the changed count of 1 would cover, but the list is
    // refused as a whole and the string keeps its text.
    EXPECT_FALSE((target.*list().names)(1, into));
    expectCodes(target, KVCC_FAILED, KVRC_INSUFFICIENT_DATA);
    EXPECT_EQ(text(first), "old");
    target.clearErrorCodes();
    EXPECT_FALSE((target.*list().data)(1, into));
    expectCodes(target, KVCC_FAILED, KVRC_INSUFFICIENT_DATA);
    target.clearErrorCodes();
    // This getter has no result flag, so an empty string alone could also mean an empty list; the
    // codes tell the two apart.
    EXPECT_EQ(text((target.*list().firstName)()), "");
    expectCodes(target, KVCC_FAILED, KVRC_INSUFFICIENT_DATA);
    target.clearErrorCodes();
    EXPECT_EQ(text((target.*list().firstData)()), "");
    expectCodes(target, KVCC_FAILED, KVRC_INSUFFICIENT_DATA);
    target.clearErrorCodes();
    EXPECT_FALSE((target.*list().setOneData)("DATA"));
    expectCodes(target, KVCC_FAILED, KVRC_INSUFFICIENT_DATA);
    EXPECT_EQ(recordBytes(target), written);
    // Shows that the setter didn't write through the replaced address.
    EXPECT_EQ(std::string(foreign), "FOREIGN");

    // A copy leaves this list empty and reports it; the rest is copied.
    ASSERT_TRUE(target.setChannelName("CHANNEL.A"));
    // Copying takes over the source's codes, so they are cleared first; what the copy reports then
    // comes from the copying itself.
    target.clearErrorCodes();
    KvoChl copy(target);
    expectCodes(copy, KVCC_FAILED, KVRC_INSUFFICIENT_DATA);
    EXPECT_EQ(listState(copy, list()), (ListState{0, {}, {}}));
    EXPECT_EQ(text(copy.channelName()), "CHANNEL.A");

    // Setting the names anew gives the list arrays by the record's widths.
    target.KVCD()->exitNameLength = static_cast<std::int32_t>(kNameWidth);
    // Restores the widths that listState uses to walk the arrays. In the rows that changed the
    // count or an address the list is still out of step here, and setting the names has to rebuild
    // it.
    target.KVCD()->exitDataLength = static_cast<std::int32_t>(kDataWidth);
    EXPECT_TRUE((target.*list().setNames)(2, std::vector<const char*>{"C", "D"}.data()));
    EXPECT_EQ(listState(target, list()).names,
              (std::vector<std::string>{padded("C", kNameWidth), padded("D", kNameWidth)}));
    // The buffer lives on the stack and isn't the channel's, so the rebuild must drop its address
    // without writing to it or releasing it.
    EXPECT_EQ(std::string(foreign), "FOREIGN");
  }
}

TEST_P(ExitLists, EmptyingAListTheRecordNoLongerShowsShowsItEmptyAgain) {
  (channel.*list().setName)("ONLY");
  // The record claims 64 exits while the list was made with one. Emptying doesn't depend on the
  // two agreeing, and it resets the count and both addresses.
  channel.KVCD()->*list().countField = 64;
  EXPECT_TRUE((channel.*list().setName)(nullptr));
  EXPECT_EQ(state(), (ListState{0, {}, {}}));
}

// Registers the suite once for both lists, and the function below turns the list's name into the
// end of the test name, as in NewListIsEmpty/receive. GoogleTest accepts only letters, digits and
// underscores there, and the names must differ.
INSTANTIATE_TEST_SUITE_P(BothLists, ExitLists, ::testing::Values(kReceiveList, kSendList),
                         [](const ::testing::TestParamInfo<ExitListApi>& info) {
                           return std::string(info.param.name);
                         });

// A channel with both lists filled, and codes of its own.
void fillLists(KvoChl& channel) {
  // The lists differ in length and content, so a copy that mixed them up would show. The send list
  // has three exits but two values, which leaves its last user-data entry cleared.
  const char* receive[] = {"RECEIVE.ONE", "RECEIVE.TWO"};
  const char* receiveData[] = {"R1", "R2"};
  const char* send[] = {"SEND.ONE", "SEND.TWO", "SEND.THREE"};
  const char* sendData[] = {"S1", "S2"};
  ASSERT_TRUE(channel.setReceiveExitNames(2, receive));
  ASSERT_TRUE(channel.setReceiveUserData(2, receiveData));
  ASSERT_TRUE(channel.setSendExitNames(3, send));
  ASSERT_TRUE(channel.setSendUserData(2, sendData));
  ASSERT_TRUE(channel.setChannelName("CHANNEL.A"));
  ASSERT_TRUE(channel.setConnectionName("host(1414)"));
  // Written straight into the record at a field that starts as zero, so a copy that carried over
  // only the names and lists would be noticed.
  channel.KVCD()->field1544 = 77;
  // Set last, so that the channel carries codes other than success and a copy can be checked for
  // taking them over.
  channel.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
}

// The target is a faithful copy whose arrays are its own.
void expectCopyOf(const KvoChl& target, const KvoChl& source) {
  for (const ExitListApi* list : {&kReceiveList, &kSendList}) {
    SCOPED_TRACE(list->name);
    EXPECT_EQ(listState(target, *list), listState(source, *list));
    // Needs both lists of the source to be filled: two empty lists both have null arrays, and
    // these would compare equal.
    EXPECT_NE(target.KVCD()->*list->nameArray, source.KVCD()->*list->nameArray);
    EXPECT_NE(target.KVCD()->*list->dataArray, source.KVCD()->*list->dataArray);
  }
  // Apart from the array addresses the records are equal.
  KVCD targetRecord = *target.KVCD();
  KVCD sourceRecord = *source.KVCD();
  // Works on copies of the two records, so blanking the addresses doesn't touch the channels.
  // Without it the comparison would have to fail, as the arrays are meant to lie in different
  // places.
  for (KVCD* record : {&targetRecord, &sourceRecord}) {
    record->receiveExitNameArray = nullptr;
    record->receiveUserDataArray = nullptr;
    record->sendExitNameArray = nullptr;
    record->sendUserDataArray = nullptr;
  }
  EXPECT_EQ(std::memcmp(&targetRecord, &sourceRecord, sizeof(KVCD)), 0);
  expectCodes(target, source.completionCode(), source.reasonCode());
}

TEST(KvoChlCopy, CopiesHaveArraysOfTheirOwn) {
  KvoChl source;
  fillLists(source);

  KvoChl copy(source);
  expectCopyOf(copy, source);

  // Starts with lists of one exit each, so the assignment has to replace arrays of the wrong size
  // instead of filling empty lists.
  KvoChl assigned;
  const char* old[] = {"OLD.ONE"};
  ASSERT_TRUE(assigned.setReceiveExitNames(1, old));
  ASSERT_TRUE(assigned.setSendExitNames(1, old));
  KVCD* const record = assigned.KVCD();
  assigned = source;
  // Assignment fills the record the target already has, so a pointer obtained from KVCD() earlier
  // stays usable.
  EXPECT_EQ(assigned.KVCD(), record);
  expectCopyOf(assigned, source);

  // Changing the source's lists afterwards leaves the copies alone.
  const ListState receive = listState(copy, kReceiveList);
  const ListState send = listState(copy, kSendList);
  const char* other[] = {"OTHER.ONE", "OTHER.TWO"};
  // The same count makes the source rewrite its arrays in place, so an array shared with a copy
  // would change there too. Emptying the send list covers the other danger, an array released
  // while a copy still points to it.
  ASSERT_TRUE(source.setReceiveExitNames(2, other));
  ASSERT_TRUE(source.setSendExitName(nullptr));
  for (const KvoChl* target : {&copy, &assigned}) {
    EXPECT_EQ(listState(*target, kReceiveList), receive);
    EXPECT_EQ(listState(*target, kSendList), send);
  }
}

// The record stays where it is but returns to its initial bytes, with null array addresses, and
// the codes set by fillLists are replaced by those of the source.
TEST(KvoChlCopy, AssigningEmptyListsReleasesTheTargetsArrays) {
  KvoChl target;
  fillLists(target);
  KVCD* const record = target.KVCD();
  const KvoChl fresh;
  target = fresh;
  EXPECT_EQ(target.KVCD(), record);
  EXPECT_EQ(recordBytes(target), initialRecord());
  expectCodes(target, KVCC_OK, 0);
}

TEST(KvoChlCopy, SelfAssignmentChangesNothing) {
  KvoChl channel;
  fillLists(channel);
  // Includes the array addresses, so the later comparison also shows that the arrays were kept and
  // not made anew.
  const std::string before = recordBytes(channel);
  const ListState receive = listState(channel, kReceiveList);
  const ListState send = listState(channel, kSendList);
  // The assignment goes through a reference because compilers may warn about a plain assignment of
  // a variable to itself.
  KvoChl& self = channel;
  channel = self;
  EXPECT_EQ(recordBytes(channel), before);
  EXPECT_EQ(listState(channel, kReceiveList), receive);
  EXPECT_EQ(listState(channel, kSendList), send);
  expectCodes(channel, KVCC_WARNING, KVRC_DATA_TRUNCATED);
}

// Every operation on a channel without a record, and what it leaves.
void expectNoRecordBehaviour(KvoChl& channel) {
  EXPECT_EQ(channel.KVCD(), nullptr);
  for (const TextField& field : kTextFields) {
    SCOPED_TRACE(field.name);
    EXPECT_EQ(text((channel.*field.get)()), "");
    // Every setter in this function is preceded by a clear, so that each has to report the missing
    // record itself and can't pass on codes left from before.
    channel.clearErrorCodes();
    EXPECT_FALSE((channel.*field.set)("NAME"));
    expectCodes(channel, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  }
  // Without a record the numbers read as 0, not as the defaults 1, 4194304 and 300, since those
  // are stored in the record.
  EXPECT_EQ(channel.transportType(), 0);
  EXPECT_EQ(channel.maximumMessageLength(), 0);
  EXPECT_EQ(channel.heartBeatInterval(), 0);
  channel.clearErrorCodes();
  EXPECT_FALSE(channel.setHeartBeatInterval(5));
  expectCodes(channel, KVCC_FAILED, KVRC_OUT_OF_STORAGE);

  const char* names[] = {"EXIT"};
  for (const ExitListApi* list : {&kReceiveList, &kSendList}) {
    SCOPED_TRACE(list->name);
    EXPECT_EQ((channel.*list->count)(), 0);
    EXPECT_EQ(text((channel.*list->firstName)()), "");
    EXPECT_EQ(text((channel.*list->firstData)()), "");
    KvoStr read("old");
    KvoStr* into[] = {&read};
    // Reading is treated as reading an empty list: it succeeds and empties the string. Only the
    // setters report the missing record.
    EXPECT_TRUE((channel.*list->names)(1, into));
    EXPECT_EQ(text(read), "");
    channel.clearErrorCodes();
    EXPECT_FALSE((channel.*list->setNames)(1, names));
    expectCodes(channel, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    channel.clearErrorCodes();
    // Asking for no exits would change nothing, but it fails all the same, because a setter needs
    // a record whatever it is given.
    EXPECT_FALSE((channel.*list->setName)(nullptr));
    expectCodes(channel, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    channel.clearErrorCodes();
    // With a record but no exits the reason would be too much user data, so the missing record is
    // checked first.
    EXPECT_FALSE((channel.*list->setOneData)("DATA"));
    expectCodes(channel, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  }
}

TEST(KvoChlStorage, ARecordThatCannotBeObtainedLeavesAChannelThatFailsCleanly) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  // The first allocation in the constructor is the one for the record. The constructor doesn't
  // throw; the channel exists with a null record and reports the reason in its codes.
  kvoi_test::failNthAllocation(1);
  KvoChl channel;
  // Ends the injected failure before the checks, so that what they find comes from the missing
  // record alone.
  kvoi_test::failNthAllocation(0);
  expectCodes(channel, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  expectNoRecordBehaviour(channel);
}

TEST(KvoChlStorage, AssignmentIntoAChannelWithoutRecordReportsItAgain) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  KvoChl source;
  fillLists(source);
  // With the source's codes cleared, the failure found on the targets can't have been copied from
  // it.
  source.clearErrorCodes();
  kvoi_test::failNthAllocation(1);
  KvoChl target;
  // Set again for the copy constructor, which has to obtain a record of its own.
  kvoi_test::failNthAllocation(1);
  KvoChl copy(source);
  kvoi_test::failNthAllocation(0);
  // Storage is available again by now, yet assignment doesn't try to give the target a record; it
  // reports the missing one once more.
  target = source;
  for (KvoChl* channel : {&target, &copy}) {
    expectCodes(*channel, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    expectNoRecordBehaviour(*channel);
  }
}

TEST(KvoChlStorage, AssignmentFromAChannelWithoutRecordCopiesOnlyItsCodes) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  kvoi_test::failNthAllocation(1);
  const KvoChl empty;
  kvoi_test::failNthAllocation(0);
  ASSERT_EQ(empty.KVCD(), nullptr);

  KvoChl target;
  fillLists(target);
  target.clearErrorCodes();
  const std::string before = recordBytes(target);
  // There is nothing to copy but the codes, so the target keeps its record, its arrays and their
  // addresses, and takes over the failure.
  target = empty;
  expectCodes(target, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  EXPECT_EQ(recordBytes(target), before);

  // A copy of it has a record of its own with the initial values.
  KvoChl copy(empty);
  // Here construction and assignment differ: a new object gets a record with the initial values,
  // but it still reports the codes of its source.
  ASSERT_NE(copy.KVCD(), nullptr);
  expectCodes(copy, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  EXPECT_EQ(recordBytes(copy), initialRecord());
}

TEST(KvoChlStorage, CopyingListsThatCannotBeAllocatedLeavesThemEmpty) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  KvoChl source;
  fillLists(source);
  source.clearErrorCodes();
  long failures = 0;
  for (long n = 1;; ++n) {
    SCOPED_TRACE(n);
    // Built before the failure is set up, so its record exists and the count starts with the first
    // array of the assignment.
    KvoChl assigned;
    kvoi_test::failNthAllocation(n);
    assigned = source;
    // Has to be asked before the injection is reset on the next line.
    const bool failed = kvoi_test::allocationFailed();
    kvoi_test::failNthAllocation(0);
    if (!failed) {
      expectCopyOf(assigned, source);
      break;
    }
    ++failures;
    expectCodes(assigned, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    // Each list is either the source's or empty, never in between.
    long emptied = 0;
    for (const ExitListApi* list : {&kReceiveList, &kSendList}) {
      const ListState state = listState(assigned, *list);
      if (state.count == 0) {
        ++emptied;
      } else {
        EXPECT_EQ(state, listState(source, *list));
      }
    }
    // The failure costs exactly one list. The other is copied in full, whether it comes before or
    // after the failing one.
    EXPECT_EQ(emptied, 1);
    EXPECT_EQ(text(assigned.channelName()), "CHANNEL.A");
  }
  EXPECT_EQ(failures, 4); // two arrays for each list
}

} // namespace
