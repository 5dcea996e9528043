/*
 * Checks how KvoMsgBytes turns a message into one run of bytes, descriptor first and data behind
 * it, and back into a message by copying or by adopting the caller's storage. A table of sample
 * messages drives the round trips, and its last entry, a stack of headers over a string, supplies
 * the valid bytes that the damage, prefix and buffer tests then cut or edit. Failed reads are
 * judged by a snapshot of the target taken before the call and compared after it. The later tests
 * turn to writing: into a caller's buffer, over storage that already holds the data, and without
 * storage. One test changes the version setting shared by all messages and has to put it back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <kvoi/kvoi.hpp>

#include "support/message_fixture.hpp"

namespace {

using kvoi_test::hasCodes;
using kvoi_test::messageBytes;

// The explicit length keeps zero bytes inside the descriptor, so comparing two results compares
// every byte of both descriptors.
std::string descriptorOf(const KvoMsg& message) {
  return std::string(reinterpret_cast<const char*>(message.KVMD()), KVMD_LENGTH);
}

// After a failed write bytes() is null and length() is 0, so the empty case is answered without
// handing that pointer to std::string.
std::string bytesOf(const KvoMsgBytes& bytes) {
  return bytes.length() == 0 ? std::string() : std::string(bytes.bytes(), bytes.length());
}

// Everything of a message that reading bytes into it may change, and more.
struct WholeMessage {
  // Copies the descriptor and the data, but takes the buffer as an address. The strings allocate,
  // so a snapshot has to be taken before an allocation failure is armed.
  explicit WholeMessage(const KvoMsg& message)
      : descriptor(descriptorOf(message)), data(messageBytes(message)),
        buffer(message.bufferPointer()), bufferLength(message.bufferLength()),
        dataOffset(message.dataOffset()), automatic(message.automaticBuffer()),
        completion(message.completionCode()), reason(message.reasonCode()),
        auxiliary(message.auxiliaryValue()) {}
  // The buffer address counts as well as the contents: a failed read that moved the same data to
  // new storage would still be seen as a change.
  bool operator==(const WholeMessage& other) const {
    return descriptor == other.descriptor && data == other.data && buffer == other.buffer &&
           bufferLength == other.bufferLength && dataOffset == other.dataOffset &&
           automatic == other.automatic && completion == other.completion &&
           reason == other.reason && auxiliary == other.auxiliary;
  }
  std::string descriptor;
  std::string data;
  // Compared as an address and not dereferenced, so it does no harm if the message has since given
  // up that buffer.
  const char* buffer;
  unsigned bufferLength;
  unsigned dataOffset;
  bool automatic;
  long completion;
  long reason;
  long auxiliary;
};

// A message of each item class, and one of every header over a string.
struct Sample {
  const char* name;
  // Receives a fresh message and writes its items innermost first, because a header goes in front
  // of the data already there.
  std::function<void(KvoMsg&)> build;
};

// A failed ASSERT in a void helper returns from this helper alone; the caller carries on with the
// next item. The rvalue parameter lets callers pass temporaries, which writeItem then receives as
// a named object.
void put(KvoMsg& message, KvoItm&& item) { ASSERT_TRUE(message.writeItem(item)); }

// The string is written first so that the header ends up in front of it.
template <class Header>
void overText(KvoMsg& message, Header&& header) {
  put(message, KvoStr("order 4711"));
  put(message, std::move(header));
}

// Built once, on first use, and shared by the tests. The "every header" entry must stay last,
// since validBytes() picks it with back().
const std::vector<Sample>& samples() {
  static const std::vector<Sample> all = {
      {"empty", [](KvoMsg&) {}},
      {"bytes",
       [](KvoMsg& m) {
         // Zeros at both ends and inside the run of values, plus 0xff, show up any step that would
         // stop at a NUL as a C string does.
         const unsigned char bytes[] = {0, 1, 2, 0xff, 0};
         put(m, KvoBin(bytes, sizeof bytes));
       }},
      {"string", [](KvoMsg& m) { put(m, KvoStr("hello")); }},
      {"trigger",
       [](KvoMsg& m) {
         KvoTrg trigger;
         trigger.setQueueName("ORDERS.INITQ");
         put(m, std::move(trigger));
       }},
      {"dead-letter",
       [](KvoMsg& m) {
         KvoDlh header;
         header.setDestinationQueueName("ORDERS.IN");
         overText(m, std::move(header));
       }},
      {"server bridge", [](KvoMsg& m) { overText(m, KvoTih()); }},
      {"database bridge", [](KvoMsg& m) { overText(m, KvoHih()); }},
      {"work information", [](KvoMsg& m) { overText(m, KvoWih()); }},
      {"reference",
       [](KvoMsg& m) {
         KvoRfh header;
         header.setSourceName("/outbox/a.txt");
         overText(m, std::move(header));
       }},
      {"every header",
       [](KvoMsg& m) {
         // Written first, this string ends the data. EveryPrefixReadsAndWalksCleanly finds the end
         // of the headers by subtracting its length, so the text there and here must agree.
         put(m, KvoStr("order 4711"));
         // Set while the string is still outermost, so these values describe the string before the
         // first header is put in front of it.
         m.setEncoding(273);
         m.setCharacterSet(850);
         put(m, KvoDlh());
         put(m, KvoTih());
         put(m, KvoHih());
         put(m, KvoWih());
         KvoRfh reference;
         reference.setDestinationName("/inbox/a.txt");
         put(m, std::move(reference));
         // Values in the descriptor itself, so that the round trip has more than a default
         // descriptor to carry.
         m.setUserId("operator");
         m.setPutDate("20261222");
       }},
  };
  return all;
}

// The classes and formats that a chain walk meets, in order.
std::vector<std::string> walk(KvoMsg& message) {
  // Collects one "format@offset" entry for each item the walk meets, so that two messages can be
  // compared by comparing lists.
  std::vector<std::string> seen;
  KvoChain chain(0);
  // The walk moves the message's own data pointer along, which is why the message isn't const and
  // must stand at offset 0 when it is handed in.
  while (chain.next(message)) {
    seen.push_back(std::string(chain.format()) + "@" + std::to_string(chain.offset()));
  }
  // A failure becomes the last entry, so a walk that breaks off cannot compare equal to one that
  // ends normally after the same items.
  if (chain.failed()) {
    seen.push_back("failed " + std::to_string(chain.reasonCode()));
  }
  return seen;
}

// For each sample, checks the written layout, loads the bytes once by copy and once by adoption,
// and writes both results again. Getting the same bytes back shows that nothing was lost in either
// direction.
TEST(KvoMsgBytes, EveryItemClassRoundTripsCopiedAndAdopted) {
  for (const Sample& sample : samples()) {
    SCOPED_TRACE(sample.name);
    KvoMsg original;
    sample.build(original);
    KvoMsgBytes bytes;
    ASSERT_TRUE(bytes.write(original));
    const std::string written = bytesOf(bytes);
    ASSERT_EQ(written.size(), KVMD_LENGTH + original.messageLength());
    EXPECT_EQ(written.substr(0, KVMD_LENGTH), descriptorOf(original));
    EXPECT_EQ(written.substr(KVMD_LENGTH), messageBytes(original));

    KvoMsg copied;
    // Starts the target away from 0, so that the offset of 0 expected below shows that read resets
    // the pointer.
    ASSERT_TRUE(copied.setDataOffset(3));
    ASSERT_TRUE(bytes.read(bytes.bytes(), bytes.length(), copied));
    // The adopted message will point into this vector, so it must outlive the message; being
    // declared first, it is destroyed last.
    std::vector<char> buffer(written.begin(), written.end());
    KvoMsg adopted;
    ASSERT_TRUE(bytes.adopt(buffer.data(), static_cast<unsigned>(buffer.size()), adopted));
    EXPECT_TRUE(hasCodes(bytes, KVCC_OK, KVRC_NONE));

    for (KvoMsg* loaded : {&copied, &adopted}) {
      EXPECT_EQ(descriptorOf(*loaded), descriptorOf(original));
      EXPECT_EQ(messageBytes(*loaded), messageBytes(original));
      EXPECT_EQ(loaded->dataOffset(), 0u);
      KvoMsgBytes again;
      ASSERT_TRUE(again.write(*loaded));
      EXPECT_EQ(bytesOf(again), written);
    }
    EXPECT_TRUE(copied.automaticBuffer());
    // The empty sample has no data behind the descriptor to point at, so the check for borrowed
    // storage applies just to samples with data.
    if (adopted.messageLength() > 0) {
      EXPECT_FALSE(adopted.automaticBuffer());
      // Adoption copies no data: the message's buffer starts right behind the descriptor in the
      // caller's own vector.
      EXPECT_EQ(adopted.bufferPointer(), buffer.data() + KVMD_LENGTH);
    }
    // Writing items leaves the data pointer behind the data, so the original is copied and rewound
    // to give the reference walk. The loaded messages already stand at 0.
    KvoMsg rewound(original);
    ASSERT_TRUE(rewound.setDataOffset(0));
    const std::vector<std::string> expected = walk(rewound);
    EXPECT_EQ(walk(copied), expected);
    EXPECT_EQ(walk(adopted), expected);
  }
}

// Targets in different states: each failed read must leave them exactly so.
struct Target {
  const char* name;
  // The vector belongs to the caller, which keeps an application buffer alive for as long as the
  // message uses it.
  std::function<void(KvoMsg&, std::vector<char>&)> prepare;
};

const Target kTargets[] = {
    {"new", [](KvoMsg&, std::vector<char>&) {}},
    {"with data",
     [](KvoMsg& m, std::vector<char>&) {
       KvoStr text("kept");
       EXPECT_TRUE(m.writeItem(text));
       // The offset, user identifier, auxiliary value and codes are all moved off their initial
       // values, so a failed read that reset one of them would be noticed.
       EXPECT_TRUE(m.setDataOffset(2));
       m.setUserId("someone");
       m.setAuxiliaryValue(7);
       m.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
     }},
    {"application buffer",
     [](KvoMsg& m, std::vector<char>& storage) {
       storage.assign(16, 'a');
       EXPECT_TRUE(m.useFullBuffer(storage.data(), 16));
       EXPECT_TRUE(m.setDataOffset(5));
     }},
};

// Runs the same bytes against three target states, each with read and with adopt, which makes six
// fresh messages per call. The bytes must be refused with the given reason in all six.
void expectReadFails(const std::string& bytes, long reason) {
  for (const Target& target : kTargets) {
    SCOPED_TRACE(target.name);
    for (bool adopt : {false, true}) {
      SCOPED_TRACE(adopt ? "adopt" : "read");
      // Declared before the message, so the buffer the message may borrow is destroyed after it.
      std::vector<char> storage;
      KvoMsg message;
      target.prepare(message, storage);
      const WholeMessage before(message);
      KvoMsgBytes reader;
      const unsigned length = static_cast<unsigned>(bytes.size());
      const bool read = adopt ? reader.adopt(bytes.data(), length, message)
                              : reader.read(bytes.data(), length, message);
      EXPECT_FALSE(read);
      // The failure is reported by the reader. The message's own codes are part of the snapshot
      // and must not move.
      EXPECT_TRUE(hasCodes(reader, KVCC_FAILED, reason));
      EXPECT_TRUE(WholeMessage(message) == before);
    }
  }
}

// Yields the descriptor followed by the headers and "order 4711". Callers rely on the string
// coming last.
std::string validBytes() {
  KvoMsg message;
  samples().back().build(message);
  KvoMsgBytes bytes;
  EXPECT_TRUE(bytes.write(message));
  return bytesOf(bytes);
}

TEST(KvoMsgBytes, DamagedBytesFailAndChangeNothing) {
  const std::string valid = validBytes();
  // Covers each length from 0 to one byte short of a descriptor. Prefixes that already hold the
  // identifier and version are refused as too short as well.
  for (unsigned length = 0; length < KVMD_LENGTH; ++length) {
    SCOPED_TRACE(length);
    expectReadFails(valid.substr(0, length), KVRC_INSUFFICIENT_DATA);
  }
  std::string wrongId = valid;
  // The structure identifier fills the first four bytes and the version the next four, which is
  // where the edits below are made.
  wrongId.replace(0, 4, "MD 2");
  expectReadFails(wrongId, KVRC_STRUCTURE_ID_MISMATCH);
  // 0x02000000 is the number 2 with its bytes reversed, so a version in the opposite byte order is
  // refused and not swapped. 0xffffffff would be -1 if taken as signed.
  for (std::uint32_t version : {0u, 3u, 0x02000000u, 0xffffffffu}) {
    SCOPED_TRACE(version);
    std::string wrongVersion = valid;
    wrongVersion.replace(4, 4, kvoi_test::le32(version));
    expectReadFails(wrongVersion, KVRC_VERSION_NOT_SUPPORTED);
  }

  KvoMsg message;
  const WholeMessage before(message);
  KvoMsgBytes reader;
  // A null pointer with a claimed length is reported as null, while null with length 0 counts as
  // too little data. The length therefore decides when both apply.
  EXPECT_FALSE(reader.read(nullptr, 400, message));
  EXPECT_TRUE(hasCodes(reader, KVCC_FAILED, KVRC_NULL_POINTER));
  EXPECT_FALSE(reader.adopt(nullptr, 0, message));
  EXPECT_TRUE(hasCodes(reader, KVCC_FAILED, KVRC_INSUFFICIENT_DATA));
  EXPECT_TRUE(WholeMessage(message) == before);
}

// Every prefix that still holds a descriptor is a message whose data end
// early: it reads, and the chain walk stops cleanly at the header cut short.
// A string cut short is still a string.
TEST(KvoMsgBytes, EveryPrefixReadsAndWalksCleanly) {
  const std::string valid = validBytes();
  // The string comes last, so stepping back by its length gives the first position at which all
  // headers are complete.
  const std::size_t textStart = valid.size() - std::strlen("order 4711");
  for (std::size_t length = KVMD_LENGTH; length <= valid.size(); ++length) {
    SCOPED_TRACE(length);
    // An exact-size copy of the prefix, so that a read past its end leaves the allocation and
    // doesn't quietly find the remaining valid bytes.
    std::vector<char> prefix(valid.begin(), valid.begin() + static_cast<long>(length));
    KvoMsg message;
    KvoMsgBytes reader;
    ASSERT_TRUE(reader.adopt(prefix.data(), static_cast<unsigned>(length), message));
    EXPECT_EQ(message.messageLength(), length - KVMD_LENGTH);
    KvoChain chain(0);
    // Sum of the lengths met so far. Each item must start where the one before it ended, which
    // shows the walk neither skips nor overlaps.
    unsigned end = 0;
    while (chain.next(message)) {
      EXPECT_EQ(chain.offset(), end);
      end += chain.length();
    }
    // At exactly textStart the string is empty and the walk still ends without failure; one byte
    // less cuts the last header short.
    const bool headersWhole = length >= textStart;
    EXPECT_EQ(chain.failed(), !headersWhole);
    if (!headersWhole) {
      EXPECT_EQ(chain.offset(), end);
      // After a failure the data pointer rests at the start of the incomplete header, so the
      // caller can still reach those bytes.
      EXPECT_EQ(message.dataOffset(), end);
      EXPECT_EQ(chain.completionCode(), KVCC_FAILED);
      // Which reason appears depends on how much of the header is left: a rest too short to hold
      // an identifier fails the identifier check, a longer one the length check.
      EXPECT_TRUE(chain.reasonCode() == KVRC_INSUFFICIENT_DATA ||
                  chain.reasonCode() == KVRC_STRUCTURE_ID_MISMATCH)
          << chain.reasonCode();
    }
  }
}

TEST(KvoMsgBytes, ReadIntoAnApplicationBufferUsesItOrFailsUnchanged) {
  const std::string valid = validBytes();
  const unsigned dataLength = static_cast<unsigned>(valid.size()) - KVMD_LENGTH;
  // One byte too small, an exact fit, and ten bytes to spare. The size concerns the data alone,
  // since the descriptor goes into the message object.
  for (unsigned size : {dataLength - 1, dataLength, dataLength + 10}) {
    SCOPED_TRACE(size);
    std::vector<char> storage(size, 'x');
    KvoMsg message;
    ASSERT_TRUE(message.useEmptyBuffer(storage.data(), size));
    const WholeMessage before(message);
    KvoMsgBytes reader;
    const bool read = reader.read(valid.data(), static_cast<unsigned>(valid.size()), message);
    EXPECT_EQ(read, size >= dataLength);
    if (read) {
      // The same address shows that the data were copied into the application's buffer and that
      // the message didn't switch to storage of its own.
      EXPECT_EQ(message.bufferPointer(), storage.data());
      EXPECT_EQ(messageBytes(message), valid.substr(KVMD_LENGTH));
      EXPECT_EQ(descriptorOf(message), valid.substr(0, KVMD_LENGTH));
    } else {
      EXPECT_TRUE(hasCodes(reader, KVCC_FAILED, KVRC_BUFFER_TOO_SMALL));
      EXPECT_TRUE(WholeMessage(message) == before);
    }
  }
}

TEST(KvoMsgBytes, AdoptingOnlyADescriptorLeavesNoData) {
  KvoMsg source;
  source.setUserId("operator");
  KvoMsgBytes bytes;
  ASSERT_TRUE(bytes.write(source));
  ASSERT_EQ(bytes.length(), KVMD_LENGTH);

  std::vector<char> storage(8, 'a');
  KvoMsg message;
  ASSERT_TRUE(message.useFullBuffer(storage.data(), 8));
  // The bytes belong to the KvoMsgBytes object that adopts them. With no data behind the
  // descriptor, the message drops its application buffer and goes back to an automatic one.
  ASSERT_TRUE(bytes.adopt(bytes.bytes(), bytes.length(), message));
  EXPECT_EQ(message.messageLength(), 0u);
  EXPECT_TRUE(message.automaticBuffer());
  EXPECT_EQ(kvoi_test::text(message.userId()), "operator");
}

// Bytes kept in the automatic buffer of the very message that adopts them:
// adopting would free them, so they are moved into place instead.
TEST(KvoMsgBytes, AdoptingBytesFromTheMessagesOwnBufferMovesThem) {
  KvoMsg source;
  KvoStr text("carried along");
  ASSERT_TRUE(source.writeItem(text));
  KvoMsgBytes bytes;
  ASSERT_TRUE(bytes.write(source));

  KvoMsg message;
  // Stores the whole run, descriptor included, as plain message data, so that the bytes to adopt
  // lie in the target's own buffer.
  ASSERT_TRUE(message.write(bytes.length(), bytes.bytes()));
  ASSERT_TRUE(bytes.adopt(message.bufferPointer(), message.messageLength(), message));
  // Still automatic: the data were shifted within storage the message owns, so no borrowed pointer
  // remains.
  EXPECT_TRUE(message.automaticBuffer());
  EXPECT_EQ(descriptorOf(message), descriptorOf(source));
  EXPECT_EQ(messageBytes(message), "carried along");
  EXPECT_EQ(message.dataOffset(), 0u);
  KvoStr read;
  ASSERT_TRUE(message.readItem(read));
  EXPECT_TRUE(read == "carried along");
}

TEST(KvoMsgBytes, WritesIntoACallersBufferOrSaysHowMuchItNeeds) {
  KvoMsg message;
  KvoStr text("hello");
  ASSERT_TRUE(message.writeItem(text));
  // The text "hello" adds its five characters and no terminator.
  const unsigned needed = KVMD_LENGTH + 5;
  KvoMsgBytes writer;
  // A value that no call here should return, so each check below proves that the length was set.
  unsigned length = 99;

  // Null with size 0 asks for the size: the call fails, but length tells the caller how much to
  // provide.
  EXPECT_FALSE(writer.write(message, nullptr, 0, length));
  EXPECT_TRUE(hasCodes(writer, KVCC_FAILED, KVRC_BUFFER_TOO_SMALL));
  EXPECT_EQ(length, needed);

  // Four bytes beyond the needed size act as a guard that shows any write past the end.
  std::vector<char> buffer(needed + 4, '#');
  length = 99;
  EXPECT_FALSE(writer.write(message, buffer.data(), needed - 1, length));
  EXPECT_EQ(length, needed);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string(needed + 4, '#'));

  // With a sufficient size the null pointer is the error, and length becomes 0 and not the needed
  // size. Above, with size 0, the size was judged first.
  EXPECT_FALSE(writer.write(message, nullptr, needed, length));
  EXPECT_TRUE(hasCodes(writer, KVCC_FAILED, KVRC_NULL_POINTER));
  EXPECT_EQ(length, 0u);

  // Drops the failure left by the calls above, so that the codes checked at the end belong to the
  // successful write.
  writer.clearErrorCodes();
  ASSERT_TRUE(writer.write(message, buffer.data(), needed, length));
  EXPECT_EQ(length, needed);
  EXPECT_EQ(std::string(buffer.data(), KVMD_LENGTH), descriptorOf(message));
  // Nine characters take in the five of the text and the four guard bytes, which must still hold
  // their filler.
  EXPECT_EQ(std::string(buffer.data() + KVMD_LENGTH, 9), "hello####");
  EXPECT_TRUE(hasCodes(writer, KVCC_OK, KVRC_NONE));
}

// A caller may write a message's bytes into the storage that holds its data,
// the descriptor landing over data that has not been moved yet.
TEST(KvoMsgBytes, WritesIntoTheStorageThatHoldsTheMessagesData) {
  std::vector<char> storage(KVMD_LENGTH + 64, '#');
  const std::string data = "data that the descriptor would overwrite";
  // Puts the 40 characters at offsets 10 to 49. They have to move behind the descriptor before the
  // descriptor is written from offset 0.
  std::memcpy(storage.data() + 10, data.data(), data.size());
  KvoMsg message;
  ASSERT_TRUE(message.useFullBuffer(storage.data() + 10, static_cast<unsigned>(data.size())));
  // Saved now, because the write reuses the storage the message points into.
  const std::string descriptor = descriptorOf(message);

  KvoMsgBytes writer;
  unsigned length = 0;
  ASSERT_TRUE(writer.write(message, storage.data(), static_cast<unsigned>(storage.size()), length));
  EXPECT_EQ(std::string(storage.data(), length), descriptor + data);
}

// A message whose data lie in the writer's own bytes (a message read in
// place from them, say): written again, they must be copied before the
// storage they lie in is grown and freed, and before the descriptor is
// written over them.
TEST(KvoMsgBytes, WritesAMessageWhoseDataLieInItsOwnBytes) {
  struct Case {
    const char* what;
    unsigned firstData; // the data length of the message written first
    unsigned offset;    // where in the writer's bytes the data start
    unsigned length;    // and their length
  };
  // The first case asks for twice KVMD_LENGTH plus 40 bytes when the writer holds KVMD_LENGTH plus
  // 40. The cases with 1000 bytes written first need less than the writer already holds, and vary
  // where the old data lie relative to their new place.
  const Case cases[] = {
      {"all of its bytes, grown", 40, 0, KVMD_LENGTH + 40},
      {"its data, grown", 40, KVMD_LENGTH + 8, 32},
      {"under the descriptor, with room", 1000, 0, 100},
      {"across the descriptor's end, with room", 1000, 300, 200},
      {"in place behind the descriptor, with room", 1000, KVMD_LENGTH, 50},
      {"the end of its bytes, with room", 1000, KVMD_LENGTH + 900, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KvoMsg first;
    std::string firstData(c.firstData, '\0');
    // A repeating alphabet makes a copy from a shifted position visible, unless the shift is a
    // multiple of 26.
    for (unsigned i = 0; i < c.firstData; ++i) {
      firstData[i] = static_cast<char>('a' + i % 26);
    }
    kvoi_test::fillMessage(first, firstData, "        ");
    KvoMsgBytes writer;
    ASSERT_TRUE(writer.write(first));
    // Keeps the table honest: the slice must lie inside the bytes written first, or the message
    // below would point outside them.
    ASSERT_LE(c.offset + c.length, writer.length());

    KvoMsg aliased;
    ASSERT_TRUE(aliased.useFullBuffer(writer.bytes() + c.offset, c.length));
    ASSERT_TRUE(aliased.setUserId("aliased"));
    // Taken before the second write, which may overwrite or free the bytes that the message points
    // into. The message's data aren't looked at afterwards.
    const std::string expected = descriptorOf(aliased) + messageBytes(aliased);
    ASSERT_TRUE(writer.write(aliased));
    EXPECT_EQ(bytesOf(writer), expected);
    EXPECT_TRUE(hasCodes(writer, KVCC_OK, KVRC_NONE));
  }
}

// The application's copy-free path: data and headers written into a buffer
// of its own behind room for the descriptor; the bytes are then completed in
// that buffer by the descriptor alone and adopted on the way back.
TEST(KvoMsgBytes, WritesInPlaceBehindRoomForTheDescriptor) {
  const std::string data = "order 4711";
  // Room for the descriptor, one dead-letter header and the text, with nothing to spare, so the
  // items fit only if they are written exactly in place.
  std::vector<char> buffer(KVMD_LENGTH + sizeof(KVDLH) + data.size(), '#');
  KvoMsg message;
  ASSERT_TRUE(message.useEmptyBuffer(buffer.data() + KVMD_LENGTH,
                                     static_cast<unsigned>(buffer.size() - KVMD_LENGTH)));
  KvoStr text(data.c_str());
  KvoDlh header;
  header.setDestinationQueueName("ORDERS");
  // The text goes in first and the header in front of it; reading back below takes them in the
  // opposite order.
  ASSERT_TRUE(message.writeItem(text) && message.writeItem(header));
  ASSERT_EQ(message.bufferPointer(), buffer.data() + KVMD_LENGTH);
  // An ordinary write into separate storage serves as the reference for the one done in place.
  KvoMsgBytes copied;
  ASSERT_TRUE(copied.write(message));

  KvoMsgBytes writer;
  unsigned length = 0;
  ASSERT_TRUE(writer.write(message, buffer.data(), static_cast<unsigned>(buffer.size()), length));
  EXPECT_TRUE(hasCodes(writer, KVCC_OK, KVRC_NONE));
  ASSERT_EQ(length, buffer.size());
  EXPECT_EQ(std::string(buffer.data(), length), bytesOf(copied));

  KvoMsg received;
  ASSERT_TRUE(writer.adopt(buffer.data(), length, received));
  KvoDlh readHeader;
  KvoStr readText;
  ASSERT_TRUE(received.readItem(readHeader) && received.readItem(readText));
  EXPECT_EQ(kvoi_test::text(readHeader.destinationQueueName()), "ORDERS");
  EXPECT_EQ(kvoi_test::text(readText), data);
}

// What cannot be read back is not written either.
TEST(KvoMsgBytes, ADescriptorThatCannotBeReadIsNotWritten) {
  KvoMsg wrongId;
  std::memcpy(wrongId.KVMD()->structureId, "XX  ", 4);
  // The setting is static and affects messages constructed after it, so it is raised for one
  // construction and put back to 2 at once. Left at 3, it would reach messages made later in the
  // same process.
  KvoMsg::setVersionSupported(3);
  KvoMsg wrongVersion;
  KvoMsg::setVersionSupported(2);
  const struct {
    const KvoMsg* message;
    long reason;
  } cases[] = {{&wrongId, KVRC_STRUCTURE_ID_MISMATCH}, {&wrongVersion, KVRC_VERSION_NOT_SUPPORTED}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    KvoMsgBytes writer;
    // A successful write comes first, so that the null pointer and length 0 below show that a
    // failed write drops the earlier bytes.
    ASSERT_TRUE(writer.write(KvoMsg()));
    EXPECT_FALSE(writer.write(*c.message));
    EXPECT_TRUE(hasCodes(writer, KVCC_FAILED, c.reason));
    EXPECT_EQ(writer.length(), 0u);
    EXPECT_EQ(writer.bytes(), nullptr);
    char buffer[KVMD_LENGTH];
    // Starts at a nonzero value so that the expected 0 must come from the call.
    unsigned length = 1;
    EXPECT_FALSE(writer.write(*c.message, buffer, sizeof buffer, length));
    EXPECT_TRUE(hasCodes(writer, KVCC_FAILED, c.reason));
    EXPECT_EQ(length, 0u);
  }
}

TEST(KvoMsgBytes, CopiesHoldTheirOwnBytes) {
  KvoMsg message;
  KvoStr text("hello");
  ASSERT_TRUE(message.writeItem(text));
  KvoMsgBytes bytes;
  ASSERT_TRUE(bytes.write(message));
  // Codes set by hand, to show that copying carries them along with the bytes.
  bytes.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
  KvoMsgBytes copy(bytes);
  KvoMsgBytes assigned;
  assigned = bytes;
  for (const KvoMsgBytes* other : {&copy, &assigned}) {
    EXPECT_EQ(bytesOf(*other), bytesOf(bytes));
    // Equal contents at different addresses: a copy stays valid when the source changes or goes
    // away.
    EXPECT_NE(other->bytes(), bytes.bytes());
    EXPECT_TRUE(hasCodes(*other, KVCC_WARNING, KVRC_DATA_TRUNCATED));
  }
}

// Out of storage while writing leaves no bytes; while reading, the target
// stays exactly as it was and only the reader carries 2071.
TEST(KvoMsgBytes, OutOfStorageIsReportedAndChangesNoMessage) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  const std::string valid = validBytes();
  KvoMsg source;
  ASSERT_TRUE(KvoMsgBytes().read(valid.data(), static_cast<unsigned>(valid.size()), source));
  {
    KvoMsgBytes writer;
    // Armed after the source and the writer exist, so that the first allocation to fail is one
    // made by the write itself.
    kvoi_test::FailingAllocation fail(1);
    EXPECT_FALSE(writer.write(source));
    EXPECT_TRUE(hasCodes(writer, KVCC_FAILED, KVRC_OUT_OF_STORAGE));
    EXPECT_EQ(writer.length(), 0u);
  }
  for (const Target& target : kTargets) {
    SCOPED_TRACE(target.name);
    std::vector<char> storage;
    KvoMsg message;
    target.prepare(message, storage);
    // The application buffer of 16 bytes is too small for these data, so that target would fail
    // for its size and not for lack of storage.
    if (!message.automaticBuffer()) {
      continue;
    }
    const WholeMessage before(message);
    KvoMsgBytes reader;
    kvoi_test::FailingAllocation fail(1);
    EXPECT_FALSE(reader.read(valid.data(), static_cast<unsigned>(valid.size()), message));
    EXPECT_TRUE(hasCodes(reader, KVCC_FAILED, KVRC_OUT_OF_STORAGE));
    // Taking this second snapshot allocates too; that works because the one armed failure was used
    // up by the read.
    EXPECT_TRUE(WholeMessage(message) == before);
  }
}

} // namespace
