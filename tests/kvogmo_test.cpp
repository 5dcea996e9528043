/*
 * Checks two classes that wrap the same get-options record at different lengths: KvoGmo keeps 80
 * bytes inside the object, KvoGmo3 keeps 100 bytes in storage that can fail to be obtained. The
 * typed suite runs the shared behaviour on both, with Traits supplying the length and version to
 * expect. Tests often write fields straight through the pointer from KVGMO() and then ask the
 * class's own methods about them. The version given to new objects is shared by the whole class,
 * so a test that changes it has to put it back. The last tests cover the message token and objects
 * left without a record.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include <kvoi/kvogmo.hpp>
#include <kvoi/kvogmo2.hpp>

#include "support/failing_alloc.hpp"
#include "support/message_fixture.hpp"

namespace {

using kvoi_test::expectCodes;
using kvoi_test::le32;
using kvoi_test::text;

// The length must not exceed what the object holds: a KvoGmo has only the first 80 bytes behind
// its pointer, although the type KVGMO describes more.
std::string recordBytes(const KVGMO* record, unsigned length) {
  return std::string(reinterpret_cast<const char*>(record), length);
}

// The initial record, byte by byte, as far as length.
std::string initialRecord(std::uint32_t version, unsigned length) {
  // Built at full length and cut at the end, so one function serves both classes; at 80 bytes the
  // -1 at offset 96 falls away. Bytes not set here are expected to be zero.
  std::string record(100, '\0');
  record.replace(0, 4, "GMO ");
  record.replace(4, 4, le32(version));
  record.replace(72, 4, le32(3));
  record.replace(76, 4, "    ");
  record.replace(96, 4, le32(0xFFFFFFFFu));
  return record.substr(0, length);
}

// Both classes offer the same options; each suite below runs on both.
template <typename Options>
struct Traits;
// The general template is only declared, so adding a class to the suite without its own Traits
// does not compile.
template <>
struct Traits<KvoGmo> {
  static constexpr unsigned length = 80;
  static constexpr std::uint32_t version = 2;
};
template <>
struct Traits<KvoGmo3> {
  static constexpr unsigned length = 100;
  static constexpr std::uint32_t version = 3;
};

// Restores the class-wide versions that a test changes.
template <typename Options>
class GetMessageOptions : public ::testing::Test {
protected:
  // Runs even when an assertion ends the test early, so a changed version cannot leak into later
  // tests.
  void TearDown() override {
    KvoGmo::setVersionSupported(2);
    KvoGmo3::setVersionSupported(3);
  }
};

using OptionClasses = ::testing::Types<KvoGmo, KvoGmo3>;
// GoogleTest calls GetName for each type and uses the result in the suite name, in place of a
// plain index.
struct OptionClassNames {
  template <typename Options>
  static std::string GetName(int) {
    return std::is_same<Options, KvoGmo>::value ? "KvoGmo" : "KvoGmo3";
  }
};
TYPED_TEST_SUITE(GetMessageOptions, OptionClasses, OptionClassNames);

TYPED_TEST(GetMessageOptions, NewRecordHoldsTheInitialValues) {
  using T = Traits<TypeParam>;
  TypeParam options;
  expectCodes(options, KVCC_OK, 0);
  ASSERT_NE(options.KVGMO(), nullptr);
  EXPECT_EQ(recordBytes(options.KVGMO(), T::length), initialRecord(T::version, T::length));
  EXPECT_FALSE(options.syncPointParticipation());
  EXPECT_EQ(text(options.resolvedQueueName()), "");
}

TYPED_TEST(GetMessageOptions, NewObjectsTakeTheVersionSupportedAtTheirConstruction) {
  using T = Traits<TypeParam>;
  TypeParam older;
  // The order is the point: older is constructed before this call and newer after it, and only
  // newer gets version 1.
  TypeParam::setVersionSupported(1);
  TypeParam newer;
  // Constructed while the supported version is 1, yet it carries the version of its source.
  TypeParam copy(older);
  EXPECT_EQ(newer.KVGMO()->version, 1);
  EXPECT_EQ(older.KVGMO()->version, static_cast<std::int32_t>(T::version));
  EXPECT_EQ(copy.KVGMO()->version, static_cast<std::int32_t>(T::version));
  TypeParam assigned;
  // The target was constructed with version 1; assignment replaces that with the 2 or 3 of the
  // source.
  assigned = older;
  EXPECT_EQ(assigned.KVGMO()->version, static_cast<std::int32_t>(T::version));
}

TEST(GetMessageOptionsVersions, EachClassKeepsItsOwnVersion) {
  KvoGmo::setVersionSupported(7);
  // The temporary lives until the end of the full expression, so its record can still be read
  // here.
  EXPECT_EQ(KvoGmo3().KVGMO()->version, 3);
  KvoGmo3::setVersionSupported(9);
  EXPECT_EQ(KvoGmo().KVGMO()->version, 7);
  EXPECT_EQ(KvoGmo3().KVGMO()->version, 9);
  // A plain TEST has no TearDown from the fixture above, so the versions are restored by hand.
  KvoGmo::setVersionSupported(2);
  KvoGmo3::setVersionSupported(3);
}

// The options before the call, the byte passed in, and the options expected afterwards.
struct SyncPointCase {
  std::int32_t options;
  unsigned char participation;
  std::int32_t expected;
};

TYPED_TEST(GetMessageOptions, SyncPointParticipationSetsAndClearsTheThreeBits) {
  // The setter clears 0x2, 0x4 and 0x1000, then sets 0x2 for true or 0x4 for false. In the last
  // row 0x8001100B loses 0x1000 and 0x2, which leaves 0x80010009, and gains 0x4, which gives
  // 0x8001000D.
  const SyncPointCase cases[] = {
      {0, 1, 0x2},
      {0, 0, 0x4},
      {0x1004, 1, 0x2},
      {0x1002, 0, 0x4},
      {0x6, 1, 0x2},
      {0x6, 0, 0x4},
      // Any non-zero byte is true.
      {0x4, 0x80, 0x2},
      {0x4, 0xFF, 0x2},
      // The other bits stay.
      {static_cast<std::int32_t>(0x80010009u), 1, static_cast<std::int32_t>(0x8001000Bu)},
      {static_cast<std::int32_t>(0x8001100Bu), 0, static_cast<std::int32_t>(0x8001000Du)},
  };
  for (const SyncPointCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "options 0x" << c.options << " with "
                                    << unsigned(c.participation));
    TypeParam options;
    // The pointer leads to the live record, so the setter works on this value.
    options.KVGMO()->options = c.options;
    options.setSyncPointParticipation(c.participation);
    EXPECT_EQ(options.KVGMO()->options, c.expected);
    EXPECT_EQ(options.syncPointParticipation(), c.participation != 0);
    expectCodes(options, KVCC_OK, 0);
  }
}

TYPED_TEST(GetMessageOptions, ParticipationIsReadFromEitherRequestingBit) {
  // Either 0x2 or 0x1000 is enough, and 0x4 does not cancel them: 0x6 and 0x1004 both read as
  // true. The last row sets every bit except those two and reads as false.
  const struct {
    std::int32_t options;
    bool participating;
  } cases[] = {
      {0, false},      {0x2, true},     {0x4, false},    {0x1000, true},
      {0x6, true},     {0x1004, true},  {0x1002, true},  {~0x1002, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "options 0x" << c.options);
    TypeParam options;
    options.KVGMO()->options = c.options;
    EXPECT_EQ(options.syncPointParticipation(), c.participating);
  }
}

TYPED_TEST(GetMessageOptions, ResolvedQueueNameEndsAtANulAndLosesTrailingBlanks) {
  // Every field is exactly 48 bytes long. In the fourth, the text ends at the NUL as "A B" and two
  // blanks, then loses those blanks but keeps the inner one; the X bytes behind the NUL never
  // show. The third has no NUL, so the name ends at the width.
  const struct {
    std::string field;
    std::string name;
  } cases[] = {
      {std::string(48, '\0'), ""},
      {std::string("QUEUE.ONE") + std::string(39, ' '), "QUEUE.ONE"},
      {std::string(48, 'Q'), std::string(48, 'Q')},
      {std::string("A B  ") + std::string(1, '\0') + std::string(42, 'X'), "A B"},
      {std::string(48, ' '), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TypeParam options;
    // Copies a fixed 48 bytes, so a new case must supply a field of that length.
    std::memcpy(options.KVGMO()->resolvedQueueName, c.field.data(), 48);
    EXPECT_EQ(text(options.resolvedQueueName()), c.name);
  }
}

TYPED_TEST(GetMessageOptions, CopiesCarryTheCodesAndTheWholeRecord) {
  using T = Traits<TypeParam>;
  TypeParam source;
  // Every byte that the object holds gets a value of its own.
  unsigned char* bytes = reinterpret_cast<unsigned char*>(source.KVGMO());
  for (unsigned i = 0; i < T::length; ++i) {
    // As 7 and 256 share no factor, the values do not repeat within the record: the first byte is
    // 1 and the hundredth 182. A byte that was skipped or copied to the wrong place would show.
    bytes[i] = static_cast<unsigned char>(i * 7 + 1);
  }
  source.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);

  TypeParam copy(source);
  TypeParam assigned;
  assigned = source;
  for (const TypeParam* target : {&copy, &assigned}) {
    expectCodes(*target, KVCC_WARNING, KVRC_DATA_TRUNCATED);
    // Equal content at different addresses: a copy that merely shared the source's pointer would
    // pass the byte comparison but fail here.
    EXPECT_NE(target->KVGMO(), source.KVGMO());
    EXPECT_EQ(recordBytes(target->KVGMO(), T::length), recordBytes(source.KVGMO(), T::length));
  }

  // Each keeps its own record.
  source.KVGMO()->options = 0x1000;
  EXPECT_NE(copy.KVGMO()->options, 0x1000);
}

TYPED_TEST(GetMessageOptions, SelfAssignmentChangesNothing) {
  using T = Traits<TypeParam>;
  TypeParam options;
  options.setSyncPointParticipation(1);
  options.setCodes(KVCC_FAILED, KVRC_BINARY_LENGTH_MISMATCH);
  const std::string before = recordBytes(options.KVGMO(), T::length);
  // The address is kept as well as the bytes, to show that self-assignment does not swap the
  // record for a new one.
  const KVGMO* record = options.KVGMO();
  TypeParam& self = options;
  options = self;
  EXPECT_EQ(options.KVGMO(), record);
  EXPECT_EQ(recordBytes(options.KVGMO(), T::length), before);
  expectCodes(options, KVCC_FAILED, KVRC_BINARY_LENGTH_MISMATCH);
}

TEST(KvoGmo, HoldsOnlyTheFirstEightyBytesInsideTheObject) {
  KvoGmo options;
  const char* object = reinterpret_cast<const char*>(&options);
  const char* record = reinterpret_cast<const char*>(options.KVGMO());
  EXPECT_GE(record, object);
  // The record starts and ends within the object, so it needs no storage of its own.
  EXPECT_LE(record + KVGMO_VERSION_2_LENGTH, object + sizeof options);
  // Smaller than its base and a full KVGMO together: the fields from offset 80 on, the token among
  // them, are not there and must not be reached through a KvoGmo's pointer.
  EXPECT_LT(sizeof options, sizeof(KvoErr) + sizeof(KVGMO));
  EXPECT_EQ(KVGMO_VERSION_2_LENGTH, 80u);
  EXPECT_EQ(KVGMO_VERSION_3_LENGTH, 100u);
}

TEST(KvoGmo3, NewTokenIsSixteenZeroBytes) {
  KvoGmo3 options;
  const KvoBin token = options.messageToken();
  EXPECT_EQ(token.dataLength(), 16u);
  // A token of sixteen zero bytes counts as null while still having a length of 16.
  EXPECT_TRUE(token.isNull());
}

TEST(KvoGmo3, MessageTokenFromBytesCopiesSixteenAndNullClears) {
  // Four bytes longer than a token. Copying too much would put 0xB0 to 0xB3 into the field right
  // behind it, which the check of field96 would catch.
  unsigned char bytes[20];
  for (unsigned i = 0; i < sizeof bytes; ++i) {
    bytes[i] = static_cast<unsigned char>(0xA0 + i);
  }
  KvoGmo3 options;
  options.setMessageToken(bytes);
  EXPECT_EQ(options.messageToken(), KvoBin(bytes, 16));
  EXPECT_EQ(std::memcmp(options.KVGMO()->messageToken, bytes, 16), 0);
  // The field after the token is untouched.
  EXPECT_EQ(options.KVGMO()->field96, -1);

  // The cast selects the overload for a byte pointer, whose null clears the token to sixteen zero
  // bytes.
  options.setMessageToken(static_cast<const unsigned char*>(nullptr));
  EXPECT_TRUE(options.messageToken().isNull());
  EXPECT_EQ(options.messageToken().dataLength(), 16u);
  expectCodes(options, KVCC_OK, 0);
}

TEST(KvoGmo3, MessageTokenFromAByteStringOfSixteenOrNone) {
  const unsigned char token[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  KvoGmo3 options;
  EXPECT_TRUE(options.setMessageToken(KvoBin(token, 16)));
  EXPECT_EQ(options.messageToken(), KvoBin(token, 16));

  // One byte either side of 16, and lengths further away. None is padded or cut to fit: each is
  // refused and the earlier token stays.
  for (unsigned length : {1u, 8u, 15u, 17u, 32u}) {
    SCOPED_TRACE(length);
    const unsigned char other[32] = {0xEE};
    // Cleared on each turn, so the failure checked below comes from this call and not from the one
    // before.
    options.clearErrorCodes();
    EXPECT_FALSE(options.setMessageToken(KvoBin(other, length)));
    expectCodes(options, KVCC_FAILED, KVRC_BINARY_LENGTH_MISMATCH);
    EXPECT_EQ(options.messageToken(), KvoBin(token, 16));
  }

  // An empty byte string is the one other length accepted; it clears the token and does not
  // shorten it.
  EXPECT_TRUE(options.setMessageToken(KvoBin()));
  EXPECT_TRUE(options.messageToken().isNull());
  EXPECT_EQ(options.messageToken().dataLength(), 16u);
  // Success leaves the earlier failure in place.
  expectCodes(options, KVCC_FAILED, KVRC_BINARY_LENGTH_MISMATCH);
}

TEST(KvoGmo3, RecordStorageThatCannotBeObtainedLeavesAnObjectThatFailsCleanly) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  // Has to stand before the object, because the allocation to fail is the one that the constructor
  // makes for its record.
  kvoi_test::FailingAllocation fail(1);
  KvoGmo3 options;
  ASSERT_TRUE(kvoi_test::allocationFailed());
  expectCodes(options, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  EXPECT_EQ(options.KVGMO(), nullptr);
  // The const and the non-const overload are asked separately, and both give null.
  EXPECT_EQ(static_cast<const KvoGmo3&>(options).KVGMO(), nullptr);
  EXPECT_EQ(text(options.resolvedQueueName()), "");
  EXPECT_FALSE(options.syncPointParticipation());
  // Length 0 tells a missing record from an empty token, which has a length of 16.
  EXPECT_EQ(options.messageToken().dataLength(), 0u);

  const unsigned char token[16] = {7};
  // The codes are cleared before each setter, so every one of them has to report the missing
  // record itself. The first two calls show the failure through the codes alone.
  options.clearErrorCodes();
  options.setSyncPointParticipation(1);
  expectCodes(options, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  options.clearErrorCodes();
  options.setMessageToken(token);
  expectCodes(options, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  options.clearErrorCodes();
  EXPECT_FALSE(options.setMessageToken(KvoBin(token, 16)));
  expectCodes(options, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  EXPECT_FALSE(options.syncPointParticipation());
}

TEST(KvoGmo3, AssignmentIntoAnObjectWithoutRecordReportsItAgain) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  // Constructed before any failure is set up, so the source has a proper record and clear codes.
  KvoGmo3 source;
  source.setSyncPointParticipation(1);
  {
    kvoi_test::FailingAllocation fail(1);
    KvoGmo3 target;
    ASSERT_EQ(target.KVGMO(), nullptr);
    // Assignment does not obtain the record that the target lacks. The codes end as out of
    // storage, not as the clear ones of the source, so the lost copy is noticed.
    target = source;
    EXPECT_EQ(target.KVGMO(), nullptr);
    expectCodes(target, KVCC_FAILED, KVRC_OUT_OF_STORAGE);

    // A copy whose own storage fails is in the same state.
    kvoi_test::failNthAllocation(1);
    KvoGmo3 copy(source);
    EXPECT_EQ(copy.KVGMO(), nullptr);
    expectCodes(copy, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  }
}

TEST(KvoGmo3, AssignmentFromAnObjectWithoutRecordCopiesOnlyItsCodes) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  kvoi_test::failNthAllocation(1);
  KvoGmo3 empty;
  // Switches the failure off again once the one object without a record exists; the objects below
  // need their storage.
  kvoi_test::failNthAllocation(0);
  ASSERT_EQ(empty.KVGMO(), nullptr);

  KvoGmo3 target;
  target.setSyncPointParticipation(1);
  const std::string before = recordBytes(target.KVGMO(), 100);
  // With no record to copy, the target keeps its own but takes over the codes. It then reports out
  // of storage while its record is still usable, so only the pointer tells whether a record is
  // there.
  target = empty;
  expectCodes(target, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  EXPECT_EQ(recordBytes(target.KVGMO(), 100), before);

  // A copy of it has storage of its own, with the initial values.
  KvoGmo3 copy(empty);
  // Unlike assignment, copy construction obtains storage even when the source has none; the codes
  // still come from the source.
  ASSERT_NE(copy.KVGMO(), nullptr);
  expectCodes(copy, KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  EXPECT_EQ(recordBytes(copy.KVGMO(), 100), initialRecord(3, 100));
}

} // namespace
