// The tool's build and show paths when the library's storage runs out: every
// allocation of the demo message's build and of its reading is made to fail
// in turn. Each run either fails with 2071 and says so, or gives exactly what
// a run without a failure gives: a failure never passes for a value.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "build.hpp"
#include "chain.hpp"
#include "commands.hpp"
#include "message.hpp"
#include "msgfile.hpp"
#include "output.hpp"
#include "support/failing_alloc.hpp"

namespace kvomsg_tool {
namespace {

std::vector<unsigned char> fileBytes(const KvoMsg& message) {
  std::vector<unsigned char> bytes;
  std::string why;
  EXPECT_TRUE(messageFileBytes(message, bytes, why)) << why;
  return bytes;
}

std::vector<unsigned char> demoBytes() {
  Message message;
  Problem error;
  std::vector<Problem> warnings;
  EXPECT_TRUE(buildMessage(demoRequest(), message, error, warnings)) << error.text;
  return fileBytes(message);
}

std::string shown(const ChainReport& report) {
  std::ostringstream out;
  printText(report, out);
  printJson(report, out);
  return out.str();
}

TEST(KvomsgStorage, BuildFailsWithOutOfStorageOrWritesTheSameBytes) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  const std::vector<unsigned char> expected = demoBytes();
  long failures = 0;
  for (long n = 1;; ++n) {
    Message message;
    Problem error;
    std::vector<Problem> warnings;
    bool built = false;
    bool failed = false;
    {
      kvoi_test::FailingAllocation fail(n);
      built = buildMessage(demoRequest(), message, error, warnings);
      failed = kvoi_test::allocationFailed();
    }
    EXPECT_TRUE(warnings.empty()) << "allocation " << n << ": " << warnings.front().text;
    if (!failed) {
      EXPECT_TRUE(built) << error.text;
      EXPECT_EQ(fileBytes(message), expected);
      break;
    }
    ++failures;
    if (built) {
      EXPECT_EQ(fileBytes(message), expected) << "allocation " << n;
    } else {
      EXPECT_EQ(error.codes.reasonCode(), KVRC_OUT_OF_STORAGE)
          << "allocation " << n << ": " << error.text;
    }
  }
  EXPECT_GT(failures, 0);
}

TEST(KvomsgStorage, ShowReportsOutOfStorageOrShowsTheSameMessage) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  const std::vector<unsigned char> bytes = demoBytes();
  std::string expected;
  {
    Message message;
    std::string why;
    ASSERT_TRUE(loadMessage(bytes.data(), bytes.size(), message, why)) << why;
    const ChainReport report = readChain(message);
    ASSERT_FALSE(report.failed);
    ASSERT_EQ(report.items.size(), 3u);
    expected = shown(report);
  }
  long failures = 0;
  for (long n = 1;; ++n) {
    Message message;
    std::string why;
    bool loaded = false;
    bool failed = false;
    ChainReport report;
    {
      kvoi_test::FailingAllocation fail(n);
      loaded = loadMessage(bytes.data(), bytes.size(), message, why);
      if (loaded) {
        report = readChain(message);
      }
      failed = kvoi_test::allocationFailed();
    }
    if (!failed) {
      ASSERT_TRUE(loaded) << why;
      EXPECT_EQ(shown(report), expected);
      break;
    }
    ++failures;
    if (!loaded) {
      EXPECT_NE(why.find("2071 KVRC_OUT_OF_STORAGE"), std::string::npos) << why;
    } else if (report.failed) {
      EXPECT_EQ(report.failure.codes.reasonCode(), KVRC_OUT_OF_STORAGE) << "allocation " << n;
      EXPECT_NE(shown(report).find("KVRC_OUT_OF_STORAGE"), std::string::npos);
    } else {
      EXPECT_EQ(shown(report), expected) << "allocation " << n;
    }
  }
  EXPECT_GT(failures, 0);
}

} // namespace
} // namespace kvomsg_tool
