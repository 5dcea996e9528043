#ifndef KVOI_TESTS_MESSAGE_FIXTURE_HPP
#define KVOI_TESTS_MESSAGE_FIXTURE_HPP

// Helpers for suites that put items into messages and compare records.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include <kvoi/kvocac.hpp>
#include <kvoi/kvoerr.hpp>
#include <kvoi/kvomsg.hpp>

namespace kvoi_test {

// Passes when the object's codes are completion and reason.
inline ::testing::AssertionResult hasCodes(const KvoErr& object, long completion, long reason) {
  if (object.completionCode() == completion && object.reasonCode() == reason) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "codes are " << object.completionCode() << "/" << object.reasonCode()
         << ", expected " << completion << "/" << reason;
}

// Passes when length bytes at actual equal those at expected; names every
// offset that differs (at most 16 of them).
inline ::testing::AssertionResult sameBytes(const void* actual, const void* expected,
                                            std::size_t length) {
  const unsigned char* a = static_cast<const unsigned char*>(actual);
  const unsigned char* e = static_cast<const unsigned char*>(expected);
  std::ostringstream differences;
  std::size_t count = 0;
  for (std::size_t at = 0; at < length; ++at) {
    if (a[at] != e[at]) {
      if (++count <= 16) {
        differences << "\n  offset " << at << ": " << unsigned(a[at]) << ", expected "
                    << unsigned(e[at]);
      }
    }
  }
  if (count == 0) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << count << " of " << length << " bytes differ"
                                       << differences.str();
}

// Passes when the bytes at offset of a record equal those of text (no terminator).
inline ::testing::AssertionResult textAt(const void* record, std::size_t offset,
                                         const std::string& text) {
  return sameBytes(static_cast<const unsigned char*>(record) + offset, text.data(), text.size());
}

// The little-endian 32-bit integer at offset of a record.
inline std::int32_t int32At(const void* record, std::size_t offset) {
  std::int32_t value;
  std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
  return value;
}

// The message data from the buffer start to the message length.
inline std::string messageBytes(const KvoCac& message) {
  return message.messageLength() == 0
             ? std::string()
             : std::string(message.bufferPointer(), message.messageLength());
}

// Makes bytes the whole message data, described by format (8 characters),
// encoding and character set, with the data pointer at its start, as a
// message arrives from the queue manager.
inline void fillMessage(KvoMsg& message, const std::string& bytes,
                        const char* format = "        ", long encoding = 546,
                        long characterSet = 0) {
  message.clearMessage();
  ASSERT_TRUE(message.write(static_cast<unsigned>(bytes.size()), bytes.data()));
  ASSERT_TRUE(message.setDataOffset(0));
  message.setFormat(format);
  message.setEncoding(encoding);
  message.setCharacterSet(characterSet);
}

// An item whose copyOut and pasteIn do no work: each returns the result it
// was given and records its codes, if any, so that tests can watch what the
// message does with them.
class ScriptedItem : public KvoItm {
public:
  explicit ScriptedItem(bool result = true, long completion = KVCC_OK, long reason = KVRC_NONE)
      : result_(result), completion_(completion), reason_(reason) {}

  bool copyOut(KvoMsg&) override { return act(); }
  bool pasteIn(KvoMsg&) override { return act(); }

private:
  bool act() {
    if (completion_ != KVCC_OK) {
      setCodes(completion_, reason_);
    }
    return result_;
  }

  bool result_;
  long completion_;
  long reason_;
};

} // namespace kvoi_test

#endif
