#ifndef KVOI_TESTS_MESSAGE_FIXTURE_HPP
#define KVOI_TESTS_MESSAGE_FIXTURE_HPP

// Helpers for suites that put items into messages and compare records.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include <kvoi/kvobin.hpp>
#include <kvoi/kvocac.hpp>
#include <kvoi/kvoerr.hpp>
#include <kvoi/kvomsg.hpp>
#include <kvoi/kvostr.hpp>

#include "support/failing_alloc.hpp"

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

// Expects the object's codes to be completion and reason, each checked on
// its own.
inline void expectCodes(const KvoErr& object, long completion, long reason) {
  EXPECT_EQ(object.completionCode(), completion);
  EXPECT_EQ(object.reasonCode(), reason);
}

// A string's text; empty for a string without storage.
inline std::string text(const KvoStr& string) {
  const char* characters = string;
  return characters != nullptr ? std::string(characters) : std::string();
}

// Four bytes, least significant first, whatever the host.
inline std::string le32(std::uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
  return bytes;
}

// A byte string's bytes.
inline std::string contents(const KvoBin& bytes) {
  return bytes.dataLength() == 0
             ? std::string()
             : std::string(reinterpret_cast<const char*>(bytes.dataPointer()), bytes.dataLength());
}

// A byte string holding these bytes.
inline KvoBin binOf(const std::string& bytes) {
  return KvoBin(bytes.data(), static_cast<unsigned>(bytes.size()));
}

// The bytes as the raw pointer that byte-field setters take.
inline const unsigned char* raw(const std::string& bytes) {
  return reinterpret_cast<const unsigned char*>(bytes.data());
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

// Gives the message exactly these data, with the data pointer at offset, and
// describes them by encoding, character set and format.
inline void loadMessage(KvoMsg& message, const std::string& data, unsigned offset, long encoding,
                        long characterSet, const char* format) {
  ASSERT_TRUE(message.clearMessage());
  ASSERT_TRUE(message.write(static_cast<unsigned>(data.size()), data.data()));
  ASSERT_TRUE(message.setDataOffset(offset));
  message.setEncoding(encoding);
  message.setCharacterSet(characterSet);
  ASSERT_TRUE(message.setFormat(format));
}

// What a failed operation must leave of a message as it was.
struct MessageState {
  std::string data;
  unsigned dataOffset;
  std::string format;
  long encoding;
  long characterSet;
};

inline MessageState stateOf(const KvoMsg& message) {
  return {messageBytes(message), message.dataOffset(), text(message.format()), message.encoding(),
          message.characterSet()};
}

inline void expectState(const KvoMsg& message, const MessageState& expected) {
  const MessageState now = stateOf(message);
  EXPECT_EQ(now.data, expected.data);
  EXPECT_EQ(now.dataOffset, expected.dataOffset);
  EXPECT_EQ(now.format, expected.format);
  EXPECT_EQ(now.encoding, expected.encoding);
  EXPECT_EQ(now.characterSet, expected.characterSet);
}

// The bytes that a header writes into an empty message of this description
// (by default that of a new message). A copy writes them, so that the
// header's own description is not replaced by the message's.
template <typename Header>
std::string recordOf(const Header& header, long encoding = 546, long characterSet = 0,
                     const char* format = "        ") {
  Header copy(header);
  KvoMsg message;
  message.setEncoding(encoding);
  message.setCharacterSet(characterSet);
  message.setFormat(format);
  EXPECT_TRUE(copy.copyOut(message));
  return messageBytes(message);
}

// A character field of an item's record, with its setter and getter, for
// tables that run the same checks over every field.
template <typename Item>
struct TextField {
  const char* name;
  bool (Item::*set)(const char*);
  KvoStr (Item::*get)() const;
  unsigned offset;
  unsigned width;
};

// A read of a header that must fail with reason: the data behind the data
// pointer are the first bytesLeft bytes of a record whose structure id is
// replaced by structureId, described by encoding and format.
struct FailedRead {
  const char* name;
  const char* structureId;
  unsigned bytesLeft;
  long encoding;
  const char* format;
  long reason;
};

// Runs each failed read against a copy of reader, with wire as the record
// (one that the reader's class writes) behind two bytes before the data
// pointer, and expects the failure to leave the copy's record, the message's
// description and its data pointer as they were.
template <typename Header, std::size_t Count>
void expectFailedReadsChangeNothing(const FailedRead (&reads)[Count], const std::string& wire,
                                    const Header& reader) {
  for (const FailedRead& c : reads) {
    SCOPED_TRACE(c.name);
    std::string arriving = wire;
    arriving.replace(0, 4, c.structureId);
    KvoMsg message;
    fillMessage(message, "ab" + arriving.substr(0, c.bytesLeft), c.format, c.encoding, 850);
    ASSERT_TRUE(message.setDataOffset(2));

    Header header(reader);
    const std::string before = recordOf(header);

    EXPECT_FALSE(header.pasteIn(message));
    EXPECT_TRUE(hasCodes(header, KVCC_FAILED, c.reason));
    EXPECT_EQ(recordOf(header), before);
    EXPECT_EQ(message.dataOffset(), 2u);
    EXPECT_EQ(text(message.format()), c.format);
    EXPECT_EQ(message.encoding(), c.encoding);
    EXPECT_EQ(message.characterSet(), 850);
  }
}

// What an operation returned while the n-th nothrow array allocation was made
// to fail, and whether the operation reached that allocation.
struct FailingRun {
  bool result;
  bool failed;
};

// Runs operation() with the n-th nothrow array allocation failing (1 = its
// first), for loops that fail each allocation of an operation in turn; the
// failure is disarmed before the caller checks the outcome.
template <typename Operation>
FailingRun runFailingAllocation(long n, Operation operation) {
  FailingAllocation fail(n);
  const bool result = operation();
  return {result, allocationFailed()};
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
