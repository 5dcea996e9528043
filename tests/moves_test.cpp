/*
 * Runs one set of move tests over seven storage-owning classes, then tests KvoMsg further.
 * Moving<T> gives the typed tests a common way to fill an object, take its content as a string,
 * recognise the emptied state and use the object again. A test records the content, moves inside
 * allocationsOf, and then checks target, source and codes. The KvoMsg tests cover growth of a
 * vector, the binding of setters to the right descriptor, and buffers that belong to the
 * application.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <kvoi/kvoi.hpp>

#include "support/failing_alloc.hpp"
#include "support/message_fixture.hpp"

// The classes that own storage move it instead of copying: no allocation, the
// codes taken along, the source left empty and usable.

namespace {

using kvoi_test::expectCodes;
using kvoi_test::hasCodes;
using kvoi_test::messageBytes;
using kvoi_test::text;

// The nothrow array allocations (the library's) that action makes.
template <class Action>
long allocationsOf(Action action) {
  // This call starts the count anew, so allocations made while the objects were filled are not in
  // the result.
  kvoi_test::failNthAllocation(0);
  action();
  return kvoi_test::allocationsCounted();
}

const unsigned char kToken[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const unsigned char kMessageId[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                      13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};

// For each class: an object with content, a fingerprint of that content, the
// test of the empty state a move leaves behind, and a use of the object that
// needs its storage.
template <class T>
struct Moving;

template <>
struct Moving<KvoBin> {
  // Exactly five bytes are read, so callers must pass at least five; the typed tests use "first"
  // and "other".
  static KvoBin filled(const char* bytes) { return KvoBin(bytes, 5); }
  static std::string content(const KvoBin& b) { return kvoi_test::contents(b); }
  static bool isEmpty(const KvoBin& b) { return b.dataLength() == 0 && b.dataPointer() == nullptr; }
  static bool use(KvoBin& b) { return b.set("again", 5) && content(b) == "again"; }
};

template <>
struct Moving<KvoCac> {
  static KvoCac filled(const char* bytes) {
    KvoCac buffer;
    // The pointer is moved off its default, so a move that forgets the offset changes the content,
    // which starts with "first@2/".
    EXPECT_TRUE(buffer.write(5, bytes) && buffer.setDataOffset(2));
    return buffer;
  }
  static std::string content(const KvoCac& c) {
    return messageBytes(c) + "@" + std::to_string(c.dataOffset()) + "/" +
           std::to_string(c.bufferLength()) + (c.automaticBuffer() ? "" : " application");
  }
  static bool isEmpty(const KvoCac& c) {
    return c.bufferPointer() == nullptr && c.bufferLength() == 0 && c.messageLength() == 0 &&
           c.dataOffset() == 0 && c.automaticBuffer();
  }
  static bool use(KvoCac& c) {
    // use also runs on an object that still holds "first" with its pointer at 2. Clearing drops
    // both, so that "again" is the whole message.
    c.clearMessage();
    return c.write(5, "again") && messageBytes(c) == "again";
  }
};

template <>
struct Moving<KvoMsg> {
  static KvoMsg filled(const char* bytes) {
    KvoMsg message;
    KvoStr item(bytes);
    EXPECT_TRUE(message.writeItem(item));
    message.setUserId(bytes);
    message.setMessageId(kMessageId);
    message.setAuxiliaryValue(7);
    return message;
  }
  // Buffer, descriptor fields and auxiliary value go into one string, so a move that loses one of
  // them fails the comparison.
  static std::string content(const KvoMsg& m) {
    return messageBytes(m) + "|" + text(m.format()) + "|" + text(m.userId()) + "|" +
           kvoi_test::contents(m.messageId()).substr(0, 2) + "|" +
           std::to_string(m.auxiliaryValue());
  }
  // Without data; its descriptor stays as it was.
  static bool isEmpty(const KvoMsg& m) { return Moving<KvoCac>::isEmpty(m); }
  // Nothing is cleared first: writing a KvoStr replaces the whole data, so "first" becomes "again"
  // and does not stay in front of it.
  static bool use(KvoMsg& m) {
    KvoStr item("again");
    return m.writeItem(item) && messageBytes(m) == "again";
  }
};

template <>
struct Moving<KvoMsgBytes> {
  static KvoMsgBytes filled(const char* bytes) {
    KvoMsgBytes saved;
    EXPECT_TRUE(saved.write(Moving<KvoMsg>::filled(bytes)));
    return saved;
  }
  static std::string content(const KvoMsgBytes& b) {
    // The length is tested first, so the bytes pointer of an emptied object is not used.
    return b.length() == 0 ? std::string() : std::string(b.bytes(), b.length());
  }
  static bool isEmpty(const KvoMsgBytes& b) { return b.length() == 0; }
  static bool use(KvoMsgBytes& b) {
    KvoMsg message;
    // The message has no data, so the saved form is the descriptor alone.
    return b.write(message) && b.length() == KVMD_LENGTH;
  }
};

template <>
struct Moving<KvoTih> {
  static KvoTih filled(const char* bytes) {
    KvoTih header;
    EXPECT_TRUE(header.setTransactionIdentifier(bytes));
    return header;
  }
  // The field holds four characters, so "first" is kept as "firs" and "other" as "othe", which
  // still tell source and target apart.
  static std::string content(const KvoTih& h) {
    return text(h.transactionIdentifier());
  }
  // Without a record: its getters give empty texts.
  static bool isEmpty(const KvoTih& h) { return content(h).empty(); }
  // A moved-from header has no record until it is given one.
  static bool use(KvoTih& h) {
    h = KvoTih();
    return h.setTransactionIdentifier("AGN") && content(h) == "AGN ";
  }
};

template <>
struct Moving<KvoGmo3> {
  static KvoGmo3 filled(const char* bytes) {
    KvoGmo3 options;
    // The token is 16 bytes: the text, then NULs.
    unsigned char token[16] = {};
    // At most 16 bytes are copied, so a longer text cannot run past the token.
    std::memcpy(token, bytes, std::strlen(bytes) < sizeof token ? std::strlen(bytes) : sizeof token);
    options.setMessageToken(token);
    return options;
  }
  static std::string content(const KvoGmo3& o) {
    // The record is checked before the getter is called, because a moved-from object has none.
    // Five bytes are enough for the texts used here.
    return o.KVGMO() == nullptr ? std::string() : kvoi_test::contents(o.messageToken()).substr(0, 5);
  }
  static bool isEmpty(const KvoGmo3& o) { return o.KVGMO() == nullptr; }
  static bool use(KvoGmo3& o) {
    o = KvoGmo3();
    o.setMessageToken(kToken);
    return o.KVGMO() != nullptr && o.messageToken() == KvoBin(kToken, 16);
  }
};

template <>
struct Moving<KvoChl> {
  static KvoChl filled(const char* bytes) {
    KvoChl channel;
    const char* names[] = {bytes, "second"};
    EXPECT_TRUE(channel.setChannelName(bytes) && channel.setSendExitNames(2, names));
    return channel;
  }
  static std::string content(const KvoChl& c) {
    if (c.KVCD() == nullptr) {
      return "";
    }
    KvoStr first;
    KvoStr second;
    KvoStr* names[] = {&first, &second};
    // The exit names are read through a copy, so whatever the call does to the codes or state of
    // its object leaves c as it was.
    KvoChl reader(c);
    EXPECT_TRUE(reader.sendExitNames(2, names));
    return text(c.channelName()) + "|" + text(first) + "|" + text(second);
  }
  static bool isEmpty(const KvoChl& c) { return c.KVCD() == nullptr; }
  // Only a move gives a channel definition without a record one again.
  static bool use(KvoChl& c) {
    c = KvoChl();
    return c.setChannelName("AGAIN") && text(c.channelName()) == "AGAIN";
  }
};

// The fixture holds nothing; what differs by class comes from Moving. That template has no general
// definition, so a class added to the list without its own specialization does not compile.
template <class T>
class OwningClass : public ::testing::Test {};

using OwningClasses = ::testing::Types<KvoBin, KvoCac, KvoMsg, KvoMsgBytes, KvoTih, KvoGmo3, KvoChl>;
TYPED_TEST_SUITE(OwningClass, OwningClasses);

TYPED_TEST(OwningClass, MovesWithoutThrowing) {
  // std::vector moves its elements when it grows only if the move cannot throw; otherwise it
  // copies those that can be copied, which would bring the allocations back.
  static_assert(std::is_nothrow_move_constructible_v<TypeParam>, "noexcept move construction");
  static_assert(std::is_nothrow_move_assignable_v<TypeParam>, "noexcept move assignment");
  static_assert(std::is_copy_constructible_v<TypeParam>, "copies stay");
}

TYPED_TEST(OwningClass, MoveConstructionTakesStorageAndCodesWithoutAllocating) {
  using Moves = Moving<TypeParam>;
  TypeParam source = Moves::filled("first");
  // The codes are set after filling, because the calls in filled set codes of their own.
  source.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
  const std::string content = Moves::content(source);
  ASSERT_FALSE(Moves::isEmpty(source));

  // The optional starts empty, so the move construction itself happens inside the counted action.
  std::optional<TypeParam> moved;
  EXPECT_EQ(allocationsOf([&] { moved.emplace(std::move(source)); }), 0);
  EXPECT_EQ(Moves::content(*moved), content);
  expectCodes(*moved, KVCC_WARNING, KVRC_DATA_TRUNCATED);
  EXPECT_TRUE(Moves::isEmpty(source));

  EXPECT_TRUE(Moves::use(source));
  // Both objects are used and later destroyed, which would bring out storage that they still
  // shared.
  EXPECT_TRUE(Moves::use(*moved));
}

TYPED_TEST(OwningClass, MoveAssignmentReleasesTheTargetsStorageAndTakesTheSources) {
  using Moves = Moving<TypeParam>;
  TypeParam source = Moves::filled("first");
  const std::string content = Moves::content(source);
  TypeParam target = Moves::filled("other");
  // The target starts with failure codes, so the OK expected below can only have come from the
  // source.
  target.setCodes(KVCC_FAILED, KVRC_NULL_POINTER);

  EXPECT_EQ(allocationsOf([&] { target = std::move(source); }), 0);
  EXPECT_EQ(Moves::content(target), content);
  expectCodes(target, KVCC_OK, KVRC_NONE);
  EXPECT_TRUE(Moves::isEmpty(source));
  EXPECT_TRUE(Moves::use(source));

  // Moving into itself, and moving an emptied object, change nothing and
  // leak nothing.
  TypeParam& alias = target;
  // An assignment that released the target's storage before looking at the source would lose the
  // content here. The alias avoids the warning that compilers give for a plain self-move.
  target = std::move(alias);
  EXPECT_EQ(Moves::content(target), content);
  TypeParam emptied = std::move(target);
  target = std::move(emptied);
  EXPECT_EQ(Moves::content(target), content);
  // emptied gave its storage back one step earlier, so the temporary is empty too. Assigning it
  // must release what target holds and leave target empty.
  target = TypeParam(std::move(emptied));
  EXPECT_TRUE(Moves::isEmpty(target));
}

TEST(MessageMoves, AGrowingVectorOfMessagesAllocatesNoMessageBuffer) {
  std::vector<KvoMsg> messages;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "message " + std::to_string(i);
    KvoMsg message = Moving<KvoMsg>::filled(name.c_str());
    // The vector's own storage comes from plain new; the messages' buffers
    // from the library's allocations, which a growth must not make.
    EXPECT_EQ(allocationsOf([&] { messages.push_back(std::move(message)); }), 0) << i;
  }
  for (int i = 0; i < 40; ++i) {
    const std::string name = "message " + std::to_string(i);
    EXPECT_EQ(messageBytes(messages[i]), name);
    EXPECT_EQ(text(messages[i].userId()), name);
  }
}

TEST(MessageMoves, TheTrackerOfAMovedMessageIsBoundToItsOwnDescriptor) {
  KvoMsg source = Moving<KvoMsg>::filled("first");
  KvoMsg moved(std::move(source));
  KvoMsg assigned;
  assigned = std::move(moved);
  const unsigned char other[24] = {9, 9, 9};
  // All three are changed, the emptied ones too. A setter still bound to the descriptor of the
  // object it was moved from would write there, and the checks on its own message would fail.
  for (KvoMsg* message : {&source, &moved, &assigned}) {
    message->setCorrelationId(other);
    message->setFeedback(5);
    EXPECT_EQ(message->KVMD()->correlationId[0], 9);
    EXPECT_EQ(message->KVMD()->feedback, 5);
  }
  // Each message's identifiers are its own descriptor's.
  assigned.setMessageId(nullptr);
  EXPECT_EQ(assigned.KVMD()->messageId[0], 0);
  // A move takes the data but leaves the descriptor values in the source, so the identifier is
  // still there, and clearing it in assigned must not reach it.
  EXPECT_EQ(source.KVMD()->messageId[0], kMessageId[0]);
  EXPECT_EQ(moved.KVMD()->messageId[0], kMessageId[0]);
}

TEST(MessageMoves, AnApplicationBufferMovesAsTheApplicationsAndIsNeverFreed) {
  char storage[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  KvoMsg source;
  // The whole array counts as message data, 8 bytes. It lies on the stack, so no message may free
  // it, whether on a move or on destruction.
  ASSERT_TRUE(source.useFullBuffer(storage, sizeof storage));
  KvoMsg moved(std::move(source));
  EXPECT_FALSE(moved.automaticBuffer());
  EXPECT_EQ(moved.bufferPointer(), storage);
  EXPECT_EQ(messageBytes(moved), "abcdefgh");
  EXPECT_TRUE(source.automaticBuffer());
  EXPECT_EQ(source.bufferPointer(), nullptr);

  // Moved over, the application buffer is forgotten, not freed.
  KvoMsg target;
  ASSERT_TRUE(target.useEmptyBuffer(storage, sizeof storage));
  // The target gives up the array and takes over the library's buffer from the temporary, together
  // with the duty to free it.
  target = Moving<KvoMsg>::filled("first");
  EXPECT_TRUE(target.automaticBuffer());
  EXPECT_EQ(messageBytes(target), "first");
  EXPECT_EQ(std::string(storage, 8), "abcdefgh");
}

} // namespace
