// The record getters' field reader against the steps it stands for: the
// field's bytes set into a string (KvoStr::set with the field's width), then,
// for trimmed fields, its trailing blanks stripped. Text, storage and codes
// must come out the same for every kind of field content, and a refusal of
// storage must leave the same empty string with the same codes.

#include <gtest/gtest.h>

#include <string>

#include <kvoi/internal/fields.hpp>
#include <kvoi/kvostr.hpp>

#include "support/failing_alloc.hpp"
#include "support/message_fixture.hpp"

namespace {

KvoStr referenceText(const char* field, unsigned width, bool trimBlanks) {
  KvoStr text;
  // What set leaves, failure included, is what the reader must match.
  static_cast<void>(text.set(field, width));
  if (trimBlanks) {
    text.stripTrailing(' ');
  }
  return text;
}

::testing::AssertionResult sameString(const KvoStr& actual, const KvoStr& expected) {
  const char* a = actual;
  const char* e = expected;
  if ((a == nullptr) != (e == nullptr) || (a != nullptr && std::string(a) != e) ||
      actual.storage() != expected.storage() ||
      actual.completionCode() != expected.completionCode() ||
      actual.reasonCode() != expected.reasonCode()) {
    return ::testing::AssertionFailure()
           << "text \"" << (a ? a : "(none)") << "\" storage " << actual.storage() << " codes "
           << actual.completionCode() << "/" << actual.reasonCode() << ", expected \""
           << (e ? e : "(none)") << "\" storage " << expected.storage() << " codes "
           << expected.completionCode() << "/" << expected.reasonCode();
  }
  return ::testing::AssertionSuccess();
}

struct FieldCase {
  const char* name;
  std::string bytes;
};

const FieldCase kFields[] = {
    {"all NUL", std::string(8, '\0')},
    {"text padded with NUL", std::string("ORDERS\0\0", 8)},
    {"text padded with blanks", "ORD     "},
    {"text, blanks, then NUL", std::string("ORD  \0\0\0", 8)},
    {"full width", "ORDERS.Q"},
    {"full width ending in a blank", "ORDERS. "},
    {"all blanks", "        "},
    {"blank before a NUL, text after it", std::string("A \0B  CD", 8)},
    {"leading blanks", std::string("  AB\0\0\0\0", 8)},
    {"one character", "X"},
    {"one blank", " "},
};

TEST(FieldReader, ReadsEveryFieldAsSetThenStripTrailingDo) {
  for (const FieldCase& field : kFields) {
    for (bool trim : {false, true}) {
      SCOPED_TRACE(std::string(field.name) + (trim ? ", trimmed" : ""));
      const unsigned width = static_cast<unsigned>(field.bytes.size());
      EXPECT_TRUE(sameString(kvoi_internal::fieldText(field.bytes.data(), width, trim),
                             referenceText(field.bytes.data(), width, trim)));
    }
  }
  EXPECT_TRUE(sameString(kvoi_internal::fieldText("ABC", 0, true), referenceText("ABC", 0, true)));
  EXPECT_TRUE(sameString(kvoi_internal::fieldText(nullptr, 8, true), referenceText(nullptr, 8, true)));
}

TEST(FieldReader, ARefusalOfStorageLeavesWhatSetLeaves) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  const std::string field("ORDERS  ", 8);
  KvoStr expected;
  {
    kvoi_test::FailingAllocation fail(1);
    expected = referenceText(field.data(), 8, true);
  }
  KvoStr actual;
  {
    kvoi_test::FailingAllocation fail(1);
    actual = kvoi_internal::fieldText(field.data(), 8, true);
    EXPECT_TRUE(kvoi_test::allocationFailed());
  }
  EXPECT_TRUE(sameString(actual, expected));
  EXPECT_TRUE(kvoi_test::hasCodes(actual, KVCC_FAILED, KVRC_OUT_OF_STORAGE));
}

} // namespace
