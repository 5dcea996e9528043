#include <gtest/gtest.h>

#include <kvoi/kvoerr.hpp>

namespace {

KvoErr withCodes(long completion, long reason) {
  KvoErr error;
  error.setCodes(completion, reason);
  return error;
}

TEST(KvoErr, StartsClearAndClearsOnRequest) {
  KvoErr error;
  EXPECT_EQ(error.completionCode(), KVCC_OK);
  EXPECT_EQ(error.reasonCode(), KVRC_NONE);
  error = withCodes(KVCC_FAILED, KVRC_NULL_POINTER);
  error.clearErrorCodes();
  EXPECT_EQ(error.completionCode(), 0);
  EXPECT_EQ(error.reasonCode(), 0);
}

TEST(KvoErr, CopyAndAssignmentCarryTheCodes) {
  const KvoErr source = withCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
  KvoErr copy(source);
  EXPECT_EQ(copy.completionCode(), 1);
  EXPECT_EQ(copy.reasonCode(), 6115);

  KvoErr target = withCodes(KVCC_FAILED, KVRC_NULL_POINTER);
  target = source;
  EXPECT_EQ(target.completionCode(), 1);
  EXPECT_EQ(target.reasonCode(), 6115);

  KvoErr& self = target;
  target = self;
  EXPECT_EQ(target.reasonCode(), 6115);
}

TEST(KvoErr, PointerChecksAcceptEverythingAndKeepTheCodes) {
  KvoErr error = withCodes(KVCC_FAILED, KVRC_INSUFFICIENT_DATA);
  char byte = 0;
  EXPECT_TRUE(error.checkReadPointer(nullptr, 10));
  EXPECT_TRUE(error.checkWritePointer(nullptr, 0));
  EXPECT_TRUE(error.checkReadPointer(&byte, 1));
  EXPECT_TRUE(error.checkWritePointer(&byte, 0xFFFFFFFFu));
  EXPECT_EQ(error.completionCode(), KVCC_FAILED);
  EXPECT_EQ(error.reasonCode(), KVRC_INSUFFICIENT_DATA);
}

TEST(KvoErr, ReasonCodesHaveTheirValues) {
  const long codes[][2] = {
      {KVRC_EMPTY_LIST_ENTRY, 2010},       {KVRC_OUT_OF_STORAGE, 2071},
      {KVRC_LOCK_FAILURE, 2195},           {KVRC_TOO_MANY_USER_DATA, 2316},
      {KVRC_ENCODING_NOT_NATIVE, 6106},    {KVRC_STRUCTURE_ID_MISMATCH, 6107},
      {KVRC_NULL_POINTER, 6108},           {KVRC_NULL_OUTPUT_BUFFER, 6110},
      {KVRC_BINARY_LENGTH_MISMATCH, 6111}, {KVRC_BUFFER_NOT_AUTOMATIC, 6112},
      {KVRC_BUFFER_TOO_SMALL, 6113},       {KVRC_INSUFFICIENT_DATA, 6114},
      {KVRC_DATA_TRUNCATED, 6115},         {KVRC_FORMAT_MISMATCH, 6119},
      {KVRC_HEADER_LENGTH_INCONSISTENT, 6123}, {KVRC_VERSION_NOT_SUPPORTED, 6128},
  };
  for (const auto& code : codes) {
    EXPECT_EQ(code[0], code[1]);
  }
  EXPECT_EQ(KVCC_OK, 0);
  EXPECT_EQ(KVCC_WARNING, 1);
  EXPECT_EQ(KVCC_FAILED, 2);
}

} // namespace
