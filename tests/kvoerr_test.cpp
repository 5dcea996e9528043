/*
 * Pins down the codes that the library's classes report and the functions that turn them into
 * names and texts. The first tests follow one KvoErr object through setting, clearing, copying and
 * its pointer checks. The rest compare two independent lists, the tables written out below and the
 * library's own macro lists, in value and in name, so a change to one side needs the same change
 * on the other.
 */
#include <gtest/gtest.h>

#include <kvoi/kvoerr.hpp>

#include <cstring>
#include <map>
#include <string>

namespace {

// Builds an object with given codes in one expression, so that tests can start from a state other
// than clear.
KvoErr withCodes(long completion, long reason) {
  KvoErr error;
  error.setCodes(completion, reason);
  return error;
}

TEST(KvoErr, StartsClearAndClearsOnRequest) {
  KvoErr error;
  EXPECT_EQ(error.completionCode(), KVCC_OK);
  EXPECT_EQ(error.reasonCode(), KVRC_NONE);
  // Both codes are non-zero first, otherwise clearing them would show nothing.
  error = withCodes(KVCC_FAILED, KVRC_NULL_POINTER);
  error.clearErrorCodes();
  EXPECT_EQ(error.completionCode(), 0);
  EXPECT_EQ(error.reasonCode(), 0);
}

TEST(KvoErr, CopyAndAssignmentCarryTheCodes) {
  const KvoErr source = withCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
  KvoErr copy(source);
  // Compared with plain numbers, so that the values behind the constants are checked along with
  // the copying.
  EXPECT_EQ(copy.completionCode(), 1);
  EXPECT_EQ(copy.reasonCode(), 6115);

  // The target starts with two codes that both differ from the source, so each of them has to be
  // overwritten.
  KvoErr target = withCodes(KVCC_FAILED, KVRC_NULL_POINTER);
  target = source;
  EXPECT_EQ(target.completionCode(), 1);
  EXPECT_EQ(target.reasonCode(), 6115);

  KvoErr& self = target;
  // Assigning an object to itself must leave its codes standing.
  target = self;
  EXPECT_EQ(target.reasonCode(), 6115);
}

TEST(KvoErr, PointerChecksAcceptEverythingAndKeepTheCodes) {
  KvoErr error = withCodes(KVCC_FAILED, KVRC_INSUFFICIENT_DATA);
  char byte = 0;
  // Null with a length, null without one, and one byte with the largest 32-bit length all give
  // true. The checks neither look at the memory nor touch the codes, so an earlier failure stays
  // readable.
  EXPECT_TRUE(error.checkReadPointer(nullptr, 10));
  EXPECT_TRUE(error.checkWritePointer(nullptr, 0));
  EXPECT_TRUE(error.checkReadPointer(&byte, 1));
  EXPECT_TRUE(error.checkWritePointer(&byte, 0xFFFFFFFFu));
  EXPECT_EQ(error.completionCode(), KVCC_FAILED);
  EXPECT_EQ(error.reasonCode(), KVRC_INSUFFICIENT_DATA);
}

// Every reason code with its value and name, written out here on their own,
// so that a code added to the library without a name here, or a name that
// lost its code, fails.
struct NamedCode {
  // The constant comes from the library's header and the value is typed in by hand; the test
  // compares the two.
  long constant;
  long value;
  const char* name;
};

// Ordered by value. A reason added to the library needs a row here too, or the comparison of the
// two lists below fails.
const NamedCode kReasons[] = {
    {KVRC_NONE, 0, "KVRC_NONE"},
    {KVRC_EMPTY_LIST_ENTRY, 2010, "KVRC_EMPTY_LIST_ENTRY"},
    {KVRC_OUT_OF_STORAGE, 2071, "KVRC_OUT_OF_STORAGE"},
    {KVRC_LOCK_FAILURE, 2195, "KVRC_LOCK_FAILURE"},
    {KVRC_TOO_MANY_USER_DATA, 2316, "KVRC_TOO_MANY_USER_DATA"},
    {KVRC_ENCODING_NOT_NATIVE, 6106, "KVRC_ENCODING_NOT_NATIVE"},
    {KVRC_STRUCTURE_ID_MISMATCH, 6107, "KVRC_STRUCTURE_ID_MISMATCH"},
    {KVRC_NULL_POINTER, 6108, "KVRC_NULL_POINTER"},
    {KVRC_NULL_OUTPUT_BUFFER, 6110, "KVRC_NULL_OUTPUT_BUFFER"},
    {KVRC_BINARY_LENGTH_MISMATCH, 6111, "KVRC_BINARY_LENGTH_MISMATCH"},
    {KVRC_BUFFER_NOT_AUTOMATIC, 6112, "KVRC_BUFFER_NOT_AUTOMATIC"},
    {KVRC_BUFFER_TOO_SMALL, 6113, "KVRC_BUFFER_TOO_SMALL"},
    {KVRC_INSUFFICIENT_DATA, 6114, "KVRC_INSUFFICIENT_DATA"},
    {KVRC_DATA_TRUNCATED, 6115, "KVRC_DATA_TRUNCATED"},
    {KVRC_FORMAT_MISMATCH, 6119, "KVRC_FORMAT_MISMATCH"},
    {KVRC_HEADER_LENGTH_INCONSISTENT, 6123, "KVRC_HEADER_LENGTH_INCONSISTENT"},
    {KVRC_VERSION_NOT_SUPPORTED, 6128, "KVRC_VERSION_NOT_SUPPORTED"},
    {KVRC_AMQP_CONNECTION_FAILED, 7001, "KVRC_AMQP_CONNECTION_FAILED"},
    {KVRC_AMQP_NOT_AUTHORIZED, 7002, "KVRC_AMQP_NOT_AUTHORIZED"},
    {KVRC_AMQP_CONNECTION_BROKEN, 7003, "KVRC_AMQP_CONNECTION_BROKEN"},
    {KVRC_AMQP_NOT_CONNECTED, 7004, "KVRC_AMQP_NOT_CONNECTED"},
    {KVRC_AMQP_BAD_CONNECTION_NAME, 7005, "KVRC_AMQP_BAD_CONNECTION_NAME"},
    {KVRC_AMQP_TLS_FAILED, 7006, "KVRC_AMQP_TLS_FAILED"},
    {KVRC_AMQP_QUEUE_NOT_FOUND, 7007, "KVRC_AMQP_QUEUE_NOT_FOUND"},
    {KVRC_AMQP_PUT_REFUSED, 7008, "KVRC_AMQP_PUT_REFUSED"},
    {KVRC_AMQP_MESSAGE_TOO_LONG, 7009, "KVRC_AMQP_MESSAGE_TOO_LONG"},
    {KVRC_AMQP_BUFFER_TOO_SMALL, 7010, "KVRC_AMQP_BUFFER_TOO_SMALL"},
    {KVRC_AMQP_NO_MESSAGE, 7011, "KVRC_AMQP_NO_MESSAGE"},
    {KVRC_AMQP_BACKED_OUT, 7012, "KVRC_AMQP_BACKED_OUT"},
    {KVRC_AMQP_QUEUE_NOT_OPEN, 7013, "KVRC_AMQP_QUEUE_NOT_OPEN"},
    {KVRC_AMQP_BAD_QUEUE_NAME, 7014, "KVRC_AMQP_BAD_QUEUE_NAME"},
    {KVRC_AMQP_ACCESS_REFUSED, 7015, "KVRC_AMQP_ACCESS_REFUSED"},
    {KVRC_AMQP_BROKER_ERROR, 7016, "KVRC_AMQP_BROKER_ERROR"},
    {KVRC_AMQP_BAD_WAIT_INTERVAL, 7017, "KVRC_AMQP_BAD_WAIT_INTERVAL"},
};

const NamedCode kCompletions[] = {
    {KVCC_OK, 0, "KVCC_OK"},
    {KVCC_WARNING, 1, "KVCC_WARNING"},
    {KVCC_FAILED, 2, "KVCC_FAILED"},
};

TEST(KvoErr, EveryCodeHasItsValueAndName) {
  for (const NamedCode& reason : kReasons) {
    SCOPED_TRACE(reason.name);
    EXPECT_EQ(reason.constant, reason.value);
    EXPECT_STREQ(kvoReasonName(reason.value), reason.name);
    // The text for -1 is the one for unknown codes, so a listed reason that has no text of its own
    // would equal it.
    EXPECT_STRNE(kvoReasonText(reason.value), kvoReasonText(-1));
    EXPECT_GT(std::strlen(kvoReasonText(reason.value)), 0u);
  }
  for (const NamedCode& completion : kCompletions) {
    SCOPED_TRACE(completion.name);
    EXPECT_EQ(completion.constant, completion.value);
    EXPECT_STREQ(kvoCompletionName(completion.value), completion.name);
  }
}

// The library's own list, which its constants and names both come from,
// holds exactly the codes above.
TEST(KvoErr, TheLibrarysListHoldsEveryNamedCodeAndNoOther) {
  std::map<long, std::string> listed;
// The library's list calls the given macro once per code. This one keeps value and name, with
// #name turning the identifier into a string, and ignores the text.
#define KVOI_TEST_REASON(name, value, text) listed.emplace(value, #name);
  KVOI_REASON_CODES(KVOI_TEST_REASON)
#undef KVOI_TEST_REASON
  std::map<long, std::string> named;
  for (const NamedCode& reason : kReasons) {
    named.emplace(reason.value, reason.name);
  }
  // Maps sort by value, so the order of the rows does not matter; a missing code, an extra one or
  // a different name makes them unequal. For a repeated value emplace keeps the first name.
  EXPECT_EQ(listed, named);

  std::map<long, std::string> completions;
#define KVOI_TEST_COMPLETION(name, value) completions.emplace(value, #name);
  KVOI_COMPLETION_CODES(KVOI_TEST_COMPLETION)
#undef KVOI_TEST_COMPLETION
  EXPECT_EQ(completions,
            (std::map<long, std::string>{{0, "KVCC_OK"}, {1, "KVCC_WARNING"}, {2, "KVCC_FAILED"}}));
}

TEST(KvoErr, UnknownCodesHaveTextsThatSaySo) {
  // Includes gaps inside the known range: 6109 lies between 6108 and 6110, which both have names.
  // The L suffix makes the list one of long values.
  for (long code : {-1L, 1L, 2033L, 6109L, 99999L}) {
    SCOPED_TRACE(code);
    EXPECT_STREQ(kvoReasonName(code), "KVRC_UNKNOWN");
    EXPECT_STREQ(kvoReasonText(code), "a reason code the library does not set");
  }
  // The values just above and just below the three completion codes.
  EXPECT_STREQ(kvoCompletionName(3), "KVCC_UNKNOWN");
  EXPECT_STREQ(kvoCompletionName(-1), "KVCC_UNKNOWN");
  // One text is compared word for word; for the others it is enough that they are present and not
  // the unknown text.
  EXPECT_STREQ(kvoReasonText(KVRC_INSUFFICIENT_DATA),
               "fewer bytes remain after the data pointer than the item needs");
}

} // namespace
