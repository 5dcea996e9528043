/*
 * Tests KvoMtr, which holds four fixed-width byte fields and a feedback number. A table of member
 * pointers lets one loop put the same questions to each byte field through its getter, its raw
 * setter and its checked setter. An unset field reads as empty, whereas one set from null or from
 * an empty value reads as zeros at full width, and copying a tracker turns the first state into
 * the second. The last tests make chosen allocations fail to see which field stays unset and who
 * reports it.
 */
#include <gtest/gtest.h>

#include <string>

#include <kvoi/kvobin.hpp>
#include <kvoi/kvomtr.hpp>

#include "support/failing_alloc.hpp"
#include "support/message_fixture.hpp"

namespace {

using kvoi_test::binOf;
using kvoi_test::hasCodes;
using kvoi_test::raw;

// The four byte fields, with their width and their three accessors.
struct Field {
  const char* name;
  unsigned width;
  KvoBin (KvoMtr::*get)() const;
  // Gets no length, so the pointer must lead to at least width bytes, or be null for zeros.
  void (KvoMtr::*setRaw)(const unsigned char*);
  bool (KvoMtr::*setChecked)(const KvoBin&);
};

// The setters are overloaded, so the same name appears twice in a row; the type of the Field
// member being initialized selects the raw or the checked one.
const Field kFields[] = {
    {"accountingToken", 32, &KvoMtr::accountingToken, &KvoMtr::setAccountingToken,
     &KvoMtr::setAccountingToken},
    {"correlationId", 24, &KvoMtr::correlationId, &KvoMtr::setCorrelationId,
     &KvoMtr::setCorrelationId},
    {"groupId", 24, &KvoMtr::groupId, &KvoMtr::setGroupId, &KvoMtr::setGroupId},
    {"messageId", 24, &KvoMtr::messageId, &KvoMtr::setMessageId, &KvoMtr::setMessageId},
};

// width bytes, distinct per seed, none of them zero.
std::string pattern(unsigned width, unsigned seed) {
  std::string bytes(width, '\0');
  for (unsigned at = 0; at < width; ++at) {
    // Seed 1 starts at 38 and seed 2 at 75. The cast keeps the low eight bits, so seed 7 starts at
    // 260 - 256 = 4. A sum of 256 would give a zero byte, which the seeds and widths used here
    // avoid.
    bytes[at] = static_cast<char>(seed * 37 + at + 1);
  }
  return bytes;
}

KvoMtr fullySet() {
  KvoMtr tracker;
  // A different seed for each field, so that a copy that mixed up two fields of equal width would
  // show.
  unsigned seed = 1;
  for (const Field& field : kFields) {
    (tracker.*field.setRaw)(raw(pattern(field.width, seed++)));
  }
  tracker.setFeedback(42);
  return tracker;
}

TEST(KvoMtr, NewTrackerHasNoFieldSet) {
  KvoMtr tracker;
  for (const Field& field : kFields) {
    SCOPED_TRACE(field.name);
    // Length 0 is the mark of an unset field, distinct from a field that holds zeros.
    EXPECT_EQ((tracker.*field.get)().dataLength(), 0u);
  }
  EXPECT_EQ(tracker.feedback(), 0);
  EXPECT_TRUE(hasCodes(tracker, KVCC_OK, 0));
}

TEST(KvoMtr, RawSettersCopyTheFieldWidthOrZeroBytes) {
  for (const Field& field : kFields) {
    SCOPED_TRACE(field.name);
    KvoMtr tracker;
    const std::string bytes = pattern(field.width, 3);
    (tracker.*field.setRaw)(raw(bytes));
    EXPECT_EQ((tracker.*field.get)(), binOf(bytes));
    (tracker.*field.setRaw)(nullptr);
    // Null doesn't return the field to unset: it now has its full width, filled with zeros.
    EXPECT_EQ((tracker.*field.get)(), binOf(std::string(field.width, '\0')));
    EXPECT_TRUE(hasCodes(tracker, KVCC_OK, 0));
  }
}

TEST(KvoMtr, ValidatingSettersTakeTheFullWidthOrNothing) {
  for (const Field& field : kFields) {
    SCOPED_TRACE(field.name);
    KvoMtr tracker;
    const std::string bytes = pattern(field.width, 5);
    EXPECT_TRUE((tracker.*field.setChecked)(binOf(bytes)));
    EXPECT_EQ((tracker.*field.get)(), binOf(bytes));
    // An empty value is the one other length the checked setter accepts, and it means zeros just
    // as null does for the raw setter.
    EXPECT_TRUE((tracker.*field.setChecked)(KvoBin()));
    EXPECT_EQ((tracker.*field.get)(), binOf(std::string(field.width, '\0')));
    EXPECT_TRUE(hasCodes(tracker, KVCC_OK, 0));
  }
}

TEST(KvoMtr, ValidatingSettersRefuseOtherLengths) {
  for (const Field& field : kFields) {
    // The width of the other kind of field, to catch a setter that checks against the wrong one. A
    // 24-byte field is tried with 1, 23, 25 and 32 bytes.
    const unsigned otherWidth = field.width == 32 ? 24 : 32;
    for (unsigned length : {1u, field.width - 1, field.width + 1, otherWidth}) {
      SCOPED_TRACE(std::string(field.name) + " with " + std::to_string(length));
      KvoMtr tracker;
      // A field never set stays unset.
      EXPECT_FALSE((tracker.*field.setChecked)(binOf(pattern(length, 2))));
      EXPECT_TRUE(hasCodes(tracker, KVCC_FAILED, KVRC_BINARY_LENGTH_MISMATCH));
      EXPECT_EQ((tracker.*field.get)().dataLength(), 0u);

      // A field set before keeps its bytes.
      const std::string before = pattern(field.width, 7);
      (tracker.*field.setRaw)(raw(before));
      // Without this, the codes from the first refusal would still stand and the check below could
      // pass without a second report.
      tracker.clearErrorCodes();
      EXPECT_FALSE((tracker.*field.setChecked)(binOf(pattern(length, 2))));
      EXPECT_TRUE(hasCodes(tracker, KVCC_FAILED, KVRC_BINARY_LENGTH_MISMATCH));
      EXPECT_EQ((tracker.*field.get)(), binOf(before));
    }
  }
}

TEST(KvoMtr, FeedbackIsStoredAsGiven) {
  KvoMtr tracker;
  tracker.setFeedback(-5);
  EXPECT_EQ(tracker.feedback(), -5);
  tracker.setFeedback(265);
  EXPECT_EQ(tracker.feedback(), 265);
}

TEST(KvoMtr, AssignmentFromAnUnsetTrackerSetsEveryFieldToZero) {
  KvoMtr source;
  // Gives the source a failure, so the target's codes below show that assignment copies them.
  source.setCodes(KVCC_FAILED, KVRC_BINARY_LENGTH_MISMATCH);
  KvoMtr target = fullySet();
  target = source;
  for (const Field& field : kFields) {
    SCOPED_TRACE(field.name);
    EXPECT_EQ((target.*field.get)(), binOf(std::string(field.width, '\0')));
  }
  EXPECT_EQ(target.feedback(), 0);
  EXPECT_TRUE(hasCodes(target, KVCC_FAILED, KVRC_BINARY_LENGTH_MISMATCH));

  // Self-assignment must leave the field at full width, which an assignment that released its own
  // storage before copying would not.
  KvoMtr& self = target;
  target = self;
  EXPECT_EQ(target.messageId(), binOf(std::string(24, '\0')));
}

TEST(KvoMtr, CopyOfAPartlySetTrackerHasEveryFieldSet) {
  KvoMtr source;
  const std::string id = pattern(24, 9);
  // Sets one field out of five, so the copy has to fill in zeros for the rest.
  source.setMessageId(raw(id));
  KvoMtr copy(source);
  EXPECT_EQ(copy.messageId(), binOf(id));
  EXPECT_EQ(copy.correlationId(), binOf(std::string(24, '\0')));
  EXPECT_EQ(copy.groupId(), binOf(std::string(24, '\0')));
  EXPECT_EQ(copy.accountingToken(), binOf(std::string(32, '\0')));
  EXPECT_EQ(copy.feedback(), 0);

  // The copy has storage of its own.
  source.setMessageId(nullptr);
  EXPECT_EQ(copy.messageId(), binOf(id));
}

TEST(KvoMtr, StorageFailureLeavesTheFieldUnset) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  for (const Field& field : kFields) {
    SCOPED_TRACE(field.name);
    KvoMtr tracker;
    const std::string bytes = pattern(field.width, 4);
    {
      // The raw setter returns nothing and leaves the codes at OK, so an empty field is the sole
      // trace of the failure.
      kvoi_test::FailingAllocation fail(1);
      (tracker.*field.setRaw)(raw(bytes));
      EXPECT_TRUE(kvoi_test::allocationFailed());
    }
    EXPECT_EQ((tracker.*field.get)().dataLength(), 0u);
    EXPECT_TRUE(hasCodes(tracker, KVCC_OK, 0));

    // Built before the failure is armed, so that the failing allocation is the setter's and not
    // this value's.
    const KvoBin given = binOf(bytes);
    {
      kvoi_test::FailingAllocation fail(1);
      EXPECT_FALSE((tracker.*field.setChecked)(given));
    }
    EXPECT_TRUE(hasCodes(tracker, KVCC_FAILED, KVRC_OUT_OF_STORAGE));
    EXPECT_EQ((tracker.*field.get)().dataLength(), 0u);

    // Storage obtained later works as usual.
    EXPECT_TRUE((tracker.*field.setChecked)(given));
    EXPECT_EQ((tracker.*field.get)(), given);
  }

  // The feedback number also takes storage when first set, so its setter can fail; the getter then
  // still gives 0.
  KvoMtr tracker;
  {
    kvoi_test::FailingAllocation fail(1);
    tracker.setFeedback(7);
  }
  EXPECT_EQ(tracker.feedback(), 0);
  tracker.setFeedback(7);
  EXPECT_EQ(tracker.feedback(), 7);
}

TEST(KvoMtr, StorageFailureDuringAssignmentIsReported) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  const KvoMtr source = fullySet();
  // The five fields are allocated in declared order: accounting token,
  // correlation identifier, feedback, group identifier, message identifier.
  for (long failing = 1; failing <= 5; ++failing) {
    SCOPED_TRACE(failing);
    // A new target for each round, with all fields unset, so the assignment has to allocate all
    // five.
    KvoMtr target;
    {
      kvoi_test::FailingAllocation fail(failing);
      target = source;
      EXPECT_TRUE(kvoi_test::allocationFailed());
    }
    EXPECT_TRUE(hasCodes(target, KVCC_FAILED, KVRC_OUT_OF_STORAGE));
    // Listed in allocation order, so that entry n - 1 belongs to the nth allocation. Feedback can
    // be judged by 0 because the source holds 42.
    const bool unset[] = {target.accountingToken().dataLength() == 0,
                          target.correlationId().dataLength() == 0, target.feedback() == 0,
                          target.groupId().dataLength() == 0, target.messageId().dataLength() == 0};
    for (long field = 1; field <= 5; ++field) {
      // One field is missing and the other four are set: with failing at 3, just feedback stays 0.
      // The assignment goes on after a failure.
      EXPECT_EQ(unset[field - 1], field == failing) << "field " << field;
    }
  }
}

} // namespace
