// The tool's build, show, check and unwrap paths when the library's storage
// runs out: every allocation of the demo message's build and of its reading
// is made to fail in turn. Each run either fails with 2071 and says so, or
// gives exactly what a run without a failure gives: a failure never passes
// for a value. Then the exit status of what escapes a command, and how input
// files are held.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "build.hpp"
#include "chain.hpp"
#include "check.hpp"
#include "input_file.hpp"
#include "json_output.hpp"
#include "message.hpp"
#include "msgfile.hpp"
#include "reasons.hpp"
#include "status.hpp"
#include "support/failing_alloc.hpp"
#include "text_output.hpp"
#include "unwrap.hpp"

namespace kvomsg_tool {
namespace {

// Fatal assertions need a function that returns void, so a message that cannot be written is
// recorded with EXPECT_TRUE and the caller goes on with whatever bytes there are.
std::vector<unsigned char> fileBytes(const KvoMsg& message) {
  std::vector<unsigned char> bytes;
  std::string why;
  EXPECT_TRUE(messageFileBytes(message, bytes, why)) << why;
  return bytes;
}

// Gives the reference that the tests compare with. Call it before a FailingAllocation exists,
// since a failure injected here would spoil the expected value.
std::vector<unsigned char> demoBytes() {
  Message message;
  Problem error;
  std::vector<Problem> warnings;
  EXPECT_TRUE(buildMessage(demoRequest(), message, error, warnings)) << error.text;
  return fileBytes(message);
}

// Text and JSON are joined into one string, so that a single comparison covers both forms.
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
  // The loop has no bound of its own: n picks the allocation to fail, and the first run in which
  // none failed ends it. If a build made 5 allocations, runs 1 to 5 would each lose one and run 6
  // would be the last.
  for (long n = 1;; ++n) {
    // Each run starts with new objects, so that nothing an earlier run left behind can hide a
    // failure.
    Message message;
    Problem error;
    std::vector<Problem> warnings;
    bool built = false;
    bool failed = false;
    {
      kvoi_test::FailingAllocation fail(n);
      built = buildMessage(demoRequest(), message, error, warnings);
      // Asked while the injector still lives. The checks wait until after the block because they
      // allocate too.
      failed = kvoi_test::allocationFailed();
    }
    // The streamed text is evaluated when the expectation fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(warnings.empty()) << "allocation " << n << ": " << warnings.front().text;
    if (!failed) {
      EXPECT_TRUE(built) << error.text;
      EXPECT_EQ(fileBytes(message), expected);
      break;
    }
    ++failures;
    // A build may succeed although an allocation failed, but then it must give the reference
    // bytes; a message with a part silently left out would show up here.
    if (built) {
      EXPECT_EQ(fileBytes(message), expected) << "allocation " << n;
    } else {
      EXPECT_EQ(error.codes.reasonCode(), KVRC_OUT_OF_STORAGE)
          << "allocation " << n << ": " << error.text;
    }
  }
  // If no allocation ever failed, the loop would end at n = 1 and the test would pass with nothing
  // tested.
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
    // Declared outside the block, since it is printed after the injector is gone.
    ChainReport report;
    {
      kvoi_test::FailingAllocation fail(n);
      // Loading and reading share one injector, so as n grows the failure moves on from the load
      // to the reading of the items.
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
    // Three outcomes are allowed after a failed allocation: the load says so, the report holds it
    // as its failure, or the output equals the reference. A report that lacks an item without a
    // failure fits none of them.
    if (!loaded) {
      EXPECT_NE(why.find("2071 KVRC_OUT_OF_STORAGE"), std::string::npos) << why;
    } else if (report.failed) {
      EXPECT_EQ(report.failure.codes.reasonCode(), KVRC_OUT_OF_STORAGE) << "allocation " << n;
      // The code in the report is not enough: what is printed must name the reason as well.
      EXPECT_NE(shown(report).find("KVRC_OUT_OF_STORAGE"), std::string::npos);
    } else {
      EXPECT_EQ(shown(report), expected) << "allocation " << n;
    }
  }
  EXPECT_GT(failures, 0);
}

// What check says of a file, in a form to compare.
std::string checked(const CheckResult& result) {
  std::ostringstream out;
  printCheckLine("demo.kvm", result, out);
  return out.str();
}

TEST(KvomsgStorage, CheckReportsOutOfStorageOrTheSameResult) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  const std::vector<unsigned char> bytes = demoBytes();
  // The result without a failure must be Ok, or the comparison below would accept a wrong result
  // as the reference.
  const CheckResult clean = checkMessageBytes(bytes.data(), bytes.size());
  ASSERT_EQ(clean.status, CheckResult::Status::Ok) << checked(clean);
  const std::string expected = checked(clean);
  long failures = 0;
  for (long n = 1;; ++n) {
    CheckResult result;
    bool failed = false;
    {
      kvoi_test::FailingAllocation fail(n);
      result = checkMessageBytes(bytes.data(), bytes.size());
      failed = kvoi_test::allocationFailed();
    }
    if (!failed) {
      EXPECT_EQ(checked(result), expected);
      break;
    }
    ++failures;
    if (result.status == CheckResult::Status::Ok) {
      EXPECT_EQ(checked(result), expected) << "allocation " << n;
    } else {
      // A status other than Ok must be put down to storage: a sound file must not be called
      // damaged because memory ran out.
      EXPECT_TRUE(result.outOfStorage) << "allocation " << n << ": " << checked(result);
    }
  }
  EXPECT_GT(failures, 0);
}

TEST(KvomsgStorage, UnwrapReportsOutOfStorageOrTakesTheSameHeadersOff) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  const std::vector<unsigned char> bytes = demoBytes();
  // The headers' lines and where the rest begins.
  const auto unwrapped = [&bytes](bool& ok) {
    // The returned string is the whole printed output if ok ends up true, and otherwise the text
    // of the failure, from the load or from the headers. All objects are local, so each call is a
    // run of its own.
    Message message;
    std::string why;
    std::ostringstream out;
    ok = adoptMessage(bytes.data(), bytes.size(), message, why);
    if (!ok) {
      return why;
    }
    const auto printer = makeUnwrapTextPrinter(out);
    const UnwrapResult result =
        unwrapMessage(message, true, [&printer](std::size_t number, const ShownItem& header) {
          printer->header(number, header);
        });
    ok = result.unwrapped();
    if (!ok) {
      return describeCodes(result.failure.codes);
    }
    // The last argument is the length of what is left: the whole message less the headers before
    // dataOffset.
    printer->finish(result, "rest.kvm", message.messageLength() - result.dataOffset);
    return out.str();
  };
  bool ok = false;
  const std::string expected = unwrapped(ok);
  ASSERT_TRUE(ok) << expected;
  long failures = 0;
  for (long n = 1;; ++n) {
    std::string result;
    bool failed = false;
    {
      kvoi_test::FailingAllocation fail(n);
      result = unwrapped(ok);
      failed = kvoi_test::allocationFailed();
    }
    if (!failed) {
      EXPECT_EQ(result, expected);
      break;
    }
    ++failures;
    // The lambda sets ok anew on each call, so here it tells of this run and not of the reference
    // run.
    if (ok) {
      EXPECT_EQ(result, expected) << "allocation " << n;
    } else {
      EXPECT_NE(result.find("2071 KVRC_OUT_OF_STORAGE"), std::string::npos)
          << "allocation " << n << ": " << result;
    }
  }
  EXPECT_GT(failures, 0);
}

// The exit status and message for what escapes a command: only a failed
// allocation is out of memory.
TEST(KvomsgExceptions, EachKindGivesItsStatusAndMessage) {
  // One way for a command to end, with the exit status and the start of the error text that must
  // come of it.
  struct Case {
    const char* name;
    std::function<int()> command;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"returned", [] { return kItemFailed; }, kItemFailed, ""},
      {"bad_alloc", []() -> int { throw std::bad_alloc(); }, kToolFailed,
       "kvomsg: out of memory\n"},
      {"filesystem_error",
       []() -> int {
         // A filesystem_error is also a system_error, and both give kFileError. The expected text
         // stops before the description of the error code, whose wording belongs to the platform.
         throw std::filesystem::filesystem_error(
             "directory iterator cannot advance", "saved",
             std::make_error_code(std::errc::permission_denied));
       },
       kFileError, "kvomsg: filesystem error: directory iterator cannot advance: "},
      {"system_error",
       []() -> int {
         throw std::system_error(std::make_error_code(std::errc::no_such_device), "random_device");
       },
       kFileError, "kvomsg: random_device: "},
      {"logic_error", []() -> int { throw std::logic_error("a broken promise"); }, kInternalError,
       "kvomsg: internal error: a broken promise\n"},
      {"not an exception", []() -> int { throw 7; }, kInternalError,
       "kvomsg: internal error: an unknown exception\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    std::ostringstream err;
    out << "printed before";
    EXPECT_EQ(runReportingExceptions(c.command, out, err), c.status) << c.name;
    // Compares as many characters as the expected text has, so that whatever the platform adds
    // after it does not matter.
    EXPECT_EQ(err.str().compare(0, std::strlen(c.message), c.message), 0)
        << c.name << ": " << err.str();
    // Output that the command's stream already held must survive an exception, with no error text
    // mixed into it.
    EXPECT_EQ(out.str(), "printed before") << c.name;
  }
}

// A small file is copied when it is opened, so that another process that
// shortens it while it is read cannot take the bytes away (a mapping would
// end the process with SIGBUS); a large one is mapped.
TEST(KvomsgInputFile, SmallFilesAreCopiedAndLargeOnesMapped) {
  // The process id keeps test processes that run at the same time from sharing a file.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("kvomsg-input-" + std::to_string(::getpid())))
          .string();
  const std::vector<unsigned char> bytes = demoBytes();
  {
    // The stream closes at the end of this block, which flushes the bytes before the file is
    // opened for reading.
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  InputFile small;
  std::string why;
  ASSERT_EQ(small.open(path, kLongestMessageFile, why), InputFile::Result::Opened) << why;
  EXPECT_FALSE(small.mapped());
  // Emptying the file behind the open InputFile proves the copy: size and bytes must stay as they
  // were.
  ASSERT_EQ(::truncate(path.c_str(), 0), 0);
  ASSERT_EQ(small.size(), bytes.size());
  EXPECT_EQ(std::vector<unsigned char>(small.data(), small.data() + small.size()), bytes);
  EXPECT_EQ(checkMessageBytes(small.data(), small.size()).status, CheckResult::Status::Ok);

  // Here truncate lengthens the empty file with zero bytes to exactly the limit, so this also pins
  // that a file of just kSmallestMappedFile bytes is mapped. The content is no message, so nothing
  // but the mapping and the size is checked.
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kSmallestMappedFile)), 0);
  InputFile large;
  ASSERT_EQ(large.open(path, kLongestMessageFile, why), InputFile::Result::Opened) << why;
  EXPECT_TRUE(large.mapped());
  EXPECT_EQ(large.size(), kSmallestMappedFile);
  std::filesystem::remove(path);
}

} // namespace
} // namespace kvomsg_tool
