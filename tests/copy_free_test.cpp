// The copy-free path: text fields read and set as views, headers written
// into room in front of the data, the reference header with its texts as
// views, and the descriptor written in front of the message's own data. Each
// is compared byte for byte with the path of the getters, setters and buffers
// without room, and a round trip on it takes no storage once its buffers
// exist.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <kvoi/kvoi.hpp>

#include "support/failing_alloc.hpp"
#include "support/message_fixture.hpp"

namespace {

using kvoi_test::expectCodes;
using kvoi_test::hasCodes;
using kvoi_test::messageBytes;
using namespace std::literals;

constexpr long kNever = 1L << 30;

// Texts for every field: empty, short, with trailing blanks, with leading
// blanks, of 8 and of 48 characters (full or cut, by the field's width),
// longer than any field, and with a NUL inside.
const std::string kTexts[] = {
    ""s,
    "ab"s,
    "ab  "s,
    "  ab"s,
    "ABCDEFGH"s,
    "QUEUE.NAME.OF.FORTY.EIGHT.CHARACTERS.EXACTLY.XX"s,
    std::string(300, 'x'),
    "ab\0cd"s,
};

// The text that a view setter must treat the view as: up to its first NUL.
std::string asText(const std::string& view) { return view.substr(0, view.find('\0')); }

// Storage counted around an operation.
long allocationsOf(const std::function<void()>& operation) {
  kvoi_test::FailingAllocation count(kNever);
  operation();
  return kvoi_test::allocationsCounted();
}

// The bytes a header travels as: written alone into a new message.
template <class Header> std::string wireOf(Header header) {
  KvoMsg message;
  EXPECT_TRUE(message.writeItem(header));
  return messageBytes(message);
}

std::string descriptorOf(const KvoMsg& message) {
  return std::string(reinterpret_cast<const char*>(message.KVMD()), sizeof(KVMD));
}

// For every text: the view setter writes the bytes that the text setter
// writes, and the view getter gives the getter's characters, without
// storage.
template <class Object>
void checkField(const char* name, KvoStr (Object::*get)() const, bool (Object::*set)(const char*),
                std::string_view (Object::*getView)() const,
                bool (Object::*setView)(std::string_view),
                const std::function<std::string(const Object&)>& bytesOf) {
  for (const std::string& text : kTexts) {
    SCOPED_TRACE(std::string(name) + " set to '" + text + "'");
    Object owning;
    Object viewed;
    ASSERT_TRUE((owning.*set)(asText(text).c_str()));
    bool set = false;
    EXPECT_EQ(allocationsOf([&] { set = (viewed.*setView)(text); }), 0);
    EXPECT_TRUE(set);
    EXPECT_EQ(bytesOf(viewed), bytesOf(owning));
    std::string_view view;
    EXPECT_EQ(allocationsOf([&] { view = (viewed.*getView)(); }), 0);
    EXPECT_EQ(std::string(view), kvoi_test::text((owning.*get)()));
    expectCodes(viewed, KVCC_OK, KVRC_NONE);
  }
}

template <class Header>
void checkHeaderField(const char* name, KvoStr (Header::*get)() const,
                      bool (Header::*set)(const char*), std::string_view (Header::*getView)() const,
                      bool (Header::*setView)(std::string_view)) {
  checkField<Header>(name, get, set, getView, setView,
                     [](const Header& header) { return wireOf(header); });
}

TEST(TextViews, DescriptorFieldsMatchTheirGettersAndSetters) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  const auto descriptor = [](const KvoMsg& message) { return descriptorOf(message); };
  checkField<KvoMsg>("format", &KvoMsg::format, &KvoMsg::setFormat, &KvoMsg::formatView,
                     &KvoMsg::setFormatView, descriptor);
  checkField<KvoMsg>("applicationIdData", &KvoMsg::applicationIdData, &KvoMsg::setApplicationIdData,
                     &KvoMsg::applicationIdDataView, &KvoMsg::setApplicationIdDataView, descriptor);
  checkField<KvoMsg>("applicationOriginData", &KvoMsg::applicationOriginData,
                     &KvoMsg::setApplicationOriginData, &KvoMsg::applicationOriginDataView,
                     &KvoMsg::setApplicationOriginDataView, descriptor);
  checkField<KvoMsg>("putApplicationName", &KvoMsg::putApplicationName,
                     &KvoMsg::setPutApplicationName, &KvoMsg::putApplicationNameView,
                     &KvoMsg::setPutApplicationNameView, descriptor);
  checkField<KvoMsg>("putDate", &KvoMsg::putDate, &KvoMsg::setPutDate, &KvoMsg::putDateView,
                     &KvoMsg::setPutDateView, descriptor);
  checkField<KvoMsg>("putTime", &KvoMsg::putTime, &KvoMsg::setPutTime, &KvoMsg::putTimeView,
                     &KvoMsg::setPutTimeView, descriptor);
  checkField<KvoMsg>("replyToQueueManagerName", &KvoMsg::replyToQueueManagerName,
                     &KvoMsg::setReplyToQueueManagerName, &KvoMsg::replyToQueueManagerNameView,
                     &KvoMsg::setReplyToQueueManagerNameView, descriptor);
  checkField<KvoMsg>("replyToQueueName", &KvoMsg::replyToQueueName, &KvoMsg::setReplyToQueueName,
                     &KvoMsg::replyToQueueNameView, &KvoMsg::setReplyToQueueNameView, descriptor);
  checkField<KvoMsg>("userId", &KvoMsg::userId, &KvoMsg::setUserId, &KvoMsg::userIdView,
                     &KvoMsg::setUserIdView, descriptor);
}

TEST(TextViews, HeaderFieldsMatchTheirGettersAndSetters) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  checkHeaderField<KvoDlh>("KvoDlh format", &KvoDlh::format, &KvoDlh::setFormat,
                           &KvoDlh::formatView, &KvoDlh::setFormatView);
  checkHeaderField<KvoDlh>("destinationQueueName", &KvoDlh::destinationQueueName,
                           &KvoDlh::setDestinationQueueName, &KvoDlh::destinationQueueNameView,
                           &KvoDlh::setDestinationQueueNameView);
  checkHeaderField<KvoDlh>("destinationQueueManagerName", &KvoDlh::destinationQueueManagerName,
                           &KvoDlh::setDestinationQueueManagerName,
                           &KvoDlh::destinationQueueManagerNameView,
                           &KvoDlh::setDestinationQueueManagerNameView);
  checkHeaderField<KvoDlh>("KvoDlh putApplicationName", &KvoDlh::putApplicationName,
                           &KvoDlh::setPutApplicationName, &KvoDlh::putApplicationNameView,
                           &KvoDlh::setPutApplicationNameView);
  checkHeaderField<KvoDlh>("KvoDlh putDate", &KvoDlh::putDate, &KvoDlh::setPutDate,
                           &KvoDlh::putDateView, &KvoDlh::setPutDateView);
  checkHeaderField<KvoDlh>("KvoDlh putTime", &KvoDlh::putTime, &KvoDlh::setPutTime,
                           &KvoDlh::putTimeView, &KvoDlh::setPutTimeView);

  checkHeaderField<KvoTih>("KvoTih format", &KvoTih::format, &KvoTih::setFormat,
                           &KvoTih::formatView, &KvoTih::setFormatView);
  checkHeaderField<KvoTih>("authenticator", &KvoTih::authenticator, &KvoTih::setAuthenticator,
                           &KvoTih::authenticatorView, &KvoTih::setAuthenticatorView);
  checkHeaderField<KvoTih>("KvoTih replyToFormat", &KvoTih::replyToFormat,
                           &KvoTih::setReplyToFormat, &KvoTih::replyToFormatView,
                           &KvoTih::setReplyToFormatView);
  checkHeaderField<KvoTih>("transactionIdentifier", &KvoTih::transactionIdentifier,
                           &KvoTih::setTransactionIdentifier, &KvoTih::transactionIdentifierView,
                           &KvoTih::setTransactionIdentifierView);
  checkHeaderField<KvoTih>("facilityLike", &KvoTih::facilityLike, &KvoTih::setFacilityLike,
                           &KvoTih::facilityLikeView, &KvoTih::setFacilityLikeView);
  checkHeaderField<KvoTih>("attentionIdentifier", &KvoTih::attentionIdentifier,
                           &KvoTih::setAttentionIdentifier, &KvoTih::attentionIdentifierView,
                           &KvoTih::setAttentionIdentifierView);
  checkHeaderField<KvoTih>("startCode", &KvoTih::startCode, &KvoTih::setStartCode,
                           &KvoTih::startCodeView, &KvoTih::setStartCodeView);
  checkHeaderField<KvoTih>("bridgeCancelCode", &KvoTih::bridgeCancelCode,
                           &KvoTih::setBridgeCancelCode, &KvoTih::bridgeCancelCodeView,
                           &KvoTih::setBridgeCancelCodeView);

  checkHeaderField<KvoHih>("KvoHih format", &KvoHih::format, &KvoHih::setFormat,
                           &KvoHih::formatView, &KvoHih::setFormatView);
  checkHeaderField<KvoHih>("logicalTerminalOverride", &KvoHih::logicalTerminalOverride,
                           &KvoHih::setLogicalTerminalOverride,
                           &KvoHih::logicalTerminalOverrideView,
                           &KvoHih::setLogicalTerminalOverrideView);
  checkHeaderField<KvoHih>("messageFormatServicesMapName", &KvoHih::messageFormatServicesMapName,
                           &KvoHih::setMessageFormatServicesMapName,
                           &KvoHih::messageFormatServicesMapNameView,
                           &KvoHih::setMessageFormatServicesMapNameView);
  checkHeaderField<KvoHih>("KvoHih replyToFormat", &KvoHih::replyToFormat,
                           &KvoHih::setReplyToFormat, &KvoHih::replyToFormatView,
                           &KvoHih::setReplyToFormatView);
  checkHeaderField<KvoHih>("KvoHih authenticator", &KvoHih::authenticator,
                           &KvoHih::setAuthenticator, &KvoHih::authenticatorView,
                           &KvoHih::setAuthenticatorView);

  checkHeaderField<KvoWih>("KvoWih format", &KvoWih::format, &KvoWih::setFormat,
                           &KvoWih::formatView, &KvoWih::setFormatView);
  checkHeaderField<KvoWih>("serviceName", &KvoWih::serviceName, &KvoWih::setServiceName,
                           &KvoWih::serviceNameView, &KvoWih::setServiceNameView);
  checkHeaderField<KvoWih>("serviceStep", &KvoWih::serviceStep, &KvoWih::setServiceStep,
                           &KvoWih::serviceStepView, &KvoWih::setServiceStepView);

  checkHeaderField<KvoRfh>("KvoRfh format", &KvoRfh::format, &KvoRfh::setFormat,
                           &KvoRfh::formatView, &KvoRfh::setFormatView);
  checkHeaderField<KvoRfh>("referenceType", &KvoRfh::referenceType, &KvoRfh::setReferenceType,
                           &KvoRfh::referenceTypeView, &KvoRfh::setReferenceTypeView);
}

// The fields that only the bridge fills: read back as views of what pasteIn
// brought, equal to the getters.
TEST(TextViews, BridgeFieldsReadAsTheirGetters) {
  KvoTih written;
  ASSERT_TRUE(written.setStartCode("ST"));
  std::string wire = wireOf(written);
  std::memcpy(&wire[offsetof(KVTIH, function)], "FN  ", 4);
  std::memcpy(&wire[offsetof(KVTIH, bridgeAbendCode)], "AB\0D", 4);
  std::memcpy(&wire[offsetof(KVTIH, nextTransactionIdentifier)], "NEXT", 4);
  KvoMsg message;
  kvoi_test::fillMessage(message, wire, KVFMT_TRANSACTION_SERVER_HEADER);
  KvoTih read;
  ASSERT_TRUE(message.readItem(read));
  EXPECT_EQ(read.functionView(), kvoi_test::text(read.function()));
  EXPECT_EQ(read.functionView(), "FN  ");
  EXPECT_EQ(read.bridgeAbendCodeView(), "AB");
  EXPECT_EQ(read.nextTransactionIdentifierView(),
            kvoi_test::text(read.nextTransactionIdentifier()));
}

// A cut text leaves the same warning in the library-wide pair (as the string
// that next writes a caller's field with it shows) and nothing on the object.
TEST(TextViews, CutTextIsReportedAsTheTextSetterReportsIt) {
  KvoDlh header;
  EXPECT_TRUE(header.setPutDateView("2026122512"));
  expectCodes(header, KVCC_OK, KVRC_NONE);
  EXPECT_EQ(header.putDateView(), "20261225");
  // A view of exactly the width, or one whose text ends at a NUL within it,
  // is not cut.
  EXPECT_TRUE(header.setPutDateView("20261225\0XX"sv));
  EXPECT_EQ(header.putDateView(), "20261225");
  char field[8];
  EXPECT_TRUE(KvoStr::copy(field, 8, "abcdefghij"sv, ' '));
  EXPECT_EQ(std::string(field, 8), "abcdefgh");
  EXPECT_FALSE(KvoStr::copy(nullptr, 8, "ab"sv, ' '));
  EXPECT_TRUE(KvoStr::copy(nullptr, 0, ""sv, ' '));
}

TEST(TextViews, ReferenceTextsMatchTheTextSetters) {
  for (const std::string& text : kTexts) {
    SCOPED_TRACE("text '" + text + "'");
    KvoRfh owning;
    owning.setSourceEnvironment(asText(text).c_str());
    owning.setDestinationName(asText(text).c_str());
    KvoRfh viewed;
    EXPECT_TRUE(viewed.setSourceEnvironmentView(text));
    EXPECT_TRUE(viewed.setDestinationNameView(text));
    EXPECT_EQ(wireOf(viewed), wireOf(owning));
    EXPECT_EQ(viewed.sourceEnvironmentView(), asText(text));
    EXPECT_EQ(viewed.destinationNameView(), kvoi_test::text(owning.destinationName()));
    EXPECT_TRUE(viewed.sourceNameView().empty());

    KvoRfhView view;
    view.setSourceEnvironment(text);
    view.setDestinationName(text);
    EXPECT_EQ(wireOf(view), wireOf(owning));
    EXPECT_EQ(view.sourceEnvironment(), asText(text));
  }
}

// --- Room in front ---------------------------------------------------------

const std::string kData = "application data behind the headers";

struct HeaderCase {
  const char* name;
  std::function<bool(KvoMsg&)> write;
};

template <class Header> std::function<bool(KvoMsg&)> writer(Header header) {
  return [header](KvoMsg& message) mutable { return message.writeItem(header); };
}

KvoRfh namedReference() {
  KvoRfh header;
  header.setSourceName("file:///var/spool/outgoing/report.dat");
  header.setDestinationName("file:///var/spool/incoming/report.dat");
  return header;
}

KvoRfhView namedReferenceView() {
  KvoRfhView header;
  header.setSourceName("file:///var/spool/outgoing/report.dat");
  header.setDestinationName("file:///var/spool/incoming/report.dat");
  return header;
}

// Every header, and a chain of all of them.
std::vector<HeaderCase> headerCases() {
  std::vector<HeaderCase> cases = {
      {"KvoDlh", writer(KvoDlh())},         {"KvoTih", writer(KvoTih())},
      {"KvoHih", writer(KvoHih())},         {"KvoWih", writer(KvoWih())},
      {"KvoRfh", writer(namedReference())}, {"KvoRfhView", writer(namedReferenceView())},
  };
  std::vector<HeaderCase> each = cases;
  cases.push_back({"chain", [each](KvoMsg& message) {
                     for (const HeaderCase& header : each) {
                       if (!header.write(message)) {
                         return false;
                       }
                     }
                     return true;
                   }});
  return cases;
}

// The length that the headers add to a message.
unsigned lengthOf(const HeaderCase& header) {
  KvoMsg message;
  EXPECT_TRUE(header.write(message));
  return message.messageLength();
}

// What the ordinary write leaves: the same data in a plain automatic buffer,
// described as a string, the data pointer in its middle.
struct Outcome {
  std::string bytes;
  std::string descriptor;
  unsigned dataOffset;
  long completion;
  long reason;
  bool written;
};

Outcome outcomeOf(KvoMsg& message, bool written) {
  return {messageBytes(message),    descriptorOf(message), message.dataOffset(),
          message.completionCode(), message.reasonCode(),  written};
}

void describe(KvoMsg& message) {
  ASSERT_TRUE(message.setFormat(KVFMT_STRING));
  message.setCharacterSet(1208);
  ASSERT_TRUE(message.setDataOffset(5));
}

Outcome ordinaryWrite(const HeaderCase& header) {
  KvoMsg message;
  EXPECT_TRUE(message.write(static_cast<unsigned>(kData.size()), kData.data()));
  describe(message);
  const bool written = header.write(message);
  return outcomeOf(message, written);
}

void expectSameOutcome(const Outcome& actual, const Outcome& expected) {
  EXPECT_TRUE(kvoi_test::sameBytes(actual.bytes.data(), expected.bytes.data(),
                                   std::min(actual.bytes.size(), expected.bytes.size())));
  EXPECT_EQ(actual.bytes.size(), expected.bytes.size());
  EXPECT_EQ(actual.descriptor, expected.descriptor);
  EXPECT_EQ(actual.dataOffset, expected.dataOffset);
  EXPECT_EQ(actual.completion, expected.completion);
  EXPECT_EQ(actual.reason, expected.reason);
  EXPECT_EQ(actual.written, expected.written);
}

// Application storage with room in front: exactly the headers' length, more,
// and less (then the data moves within the buffer behind, as without room).
TEST(RoomInFront, HeadersGoIntoTheApplicationsRoomWithoutMovingTheData) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  for (const HeaderCase& header : headerCases()) {
    const unsigned length = lengthOf(header);
    const Outcome expected = ordinaryWrite(header);
    struct Room {
      const char* name;
      unsigned room;
      unsigned behind;
    };
    const Room rooms[] = {{"exact room", length, 0},
                          {"more room", length + 100, 0},
                          {"less room, space behind", length - 1, length}};
    for (const Room& room : rooms) {
      SCOPED_TRACE(std::string(header.name) + ", " + room.name);
      std::vector<char> storage(room.room + kData.size() + room.behind, '#');
      KvoMsgRoom message;
      ASSERT_TRUE(message.useStorageWithRoom(storage.data(), static_cast<unsigned>(storage.size()),
                                             room.room));
      EXPECT_EQ(message.roomInFront(), room.room);
      ASSERT_TRUE(message.write(static_cast<unsigned>(kData.size()), kData.data()));
      describe(message);
      const char* const dataAt = message.bufferPointer();
      bool written = false;
      EXPECT_EQ(allocationsOf([&] { written = header.write(message); }), 0);
      expectSameOutcome(outcomeOf(message, written), expected);
      if (room.room >= length) {
        EXPECT_EQ(message.bufferPointer() + length, dataAt) << "the data moved";
        EXPECT_EQ(message.roomInFront(), room.room - length);
      }
      EXPECT_EQ(message.bufferPointer() - message.roomInFront(), storage.data());
    }
  }
}

// Too little room: the header moves the data as in any message, within the
// buffer when there is space behind it, and fails as any message does when
// there is none.
TEST(RoomInFront, TooLittleRoomFallsBackToTheWriteWithoutRoom) {
  const HeaderCase header = headerCases().front();
  const unsigned length = lengthOf(header);
  std::vector<char> storage(length - 1 + kData.size());
  KvoMsgRoom message;
  ASSERT_TRUE(message.useStorageWithRoom(storage.data(), static_cast<unsigned>(storage.size()),
                                         length - 1));
  ASSERT_TRUE(message.write(static_cast<unsigned>(kData.size()), kData.data()));
  describe(message);
  const std::string before = descriptorOf(message);
  EXPECT_FALSE(header.write(message));
  EXPECT_TRUE(hasCodes(message, KVCC_FAILED, KVRC_BUFFER_TOO_SMALL));
  EXPECT_EQ(messageBytes(message), kData);
  EXPECT_EQ(descriptorOf(message), before);
  EXPECT_EQ(message.dataOffset(), 5u);
}

// The room belongs to the buffer in front of which it was given: a message
// that has since taken another buffer has none, and its headers go in front
// of the data as in any message, never into storage that is not the room.
TEST(RoomInFront, RoomGoesWithTheBufferItWasGivenFor) {
  const HeaderCase header = headerCases().front();
  const unsigned length = lengthOf(header);
  std::vector<char> storage(length + kData.size(), '#');
  std::vector<char> other(2 * length + kData.size(), '#');
  KvoMsgRoom message;
  ASSERT_TRUE(
      message.useStorageWithRoom(storage.data(), static_cast<unsigned>(storage.size()), length));
  ASSERT_TRUE(
      message.useEmptyBuffer(other.data() + length, static_cast<unsigned>(other.size() - length)));
  EXPECT_EQ(message.roomInFront(), 0u);
  ASSERT_TRUE(message.write(static_cast<unsigned>(kData.size()), kData.data()));
  describe(message);
  const bool written = header.write(message);
  expectSameOutcome(outcomeOf(message, written), ordinaryWrite(header));
  EXPECT_EQ(message.bufferPointer(), other.data() + length) << "the header went in front";
  EXPECT_EQ(std::string(other.data(), length), std::string(length, '#'));

  // Adopting bytes gives the message their buffer, without room.
  KvoMsgBytes bytes;
  ASSERT_TRUE(bytes.write(message));
  ASSERT_TRUE(bytes.adopt(bytes.bytes(), bytes.length(), message));
  EXPECT_EQ(message.roomInFront(), 0u);
  // A copy has no room; the storage given again gives the room back.
  const KvoMsgRoom copy(message);
  EXPECT_EQ(copy.roomInFront(), 0u);
  ASSERT_TRUE(
      message.useStorageWithRoom(storage.data(), static_cast<unsigned>(storage.size()), length));
  EXPECT_EQ(message.roomInFront(), length);
  KvoMsgRoom assigned;
  ASSERT_TRUE(
      assigned.useStorageWithRoom(other.data(), static_cast<unsigned>(other.size()), length));
  assigned = copy;
  EXPECT_EQ(assigned.roomInFront(), length) << "the assignment kept the buffer";
  EXPECT_EQ(messageBytes(assigned), messageBytes(copy));
  // A move takes the buffer and its room.
  KvoMsgRoom moved(std::move(assigned));
  EXPECT_EQ(moved.roomInFront(), length);
  EXPECT_EQ(assigned.roomInFront(), 0u);
  KvoMsgRoom movedAgain;
  movedAgain = std::move(moved);
  EXPECT_EQ(movedAgain.roomInFront(), length);
  EXPECT_EQ(moved.roomInFront(), 0u);
}

// Texts viewed in a message and written back into the same message, in
// front of its data: the data's move must not change them (nor, when the
// buffer grows, leave them pointing into freed storage).
TEST(RoomInFront, ViewsIntoTheMessageAreWrittenAsTheyWere) {
  for (bool grow : {false, true}) {
    SCOPED_TRACE(grow ? "growing buffer" : "buffer with space behind");
    const KvoRfhView written = namedReferenceView();
    KvoMsg message;
    ASSERT_TRUE(message.write(static_cast<unsigned>(kData.size()), kData.data()));
    KvoRfhView copy(written);
    ASSERT_TRUE(message.writeItem(copy));
    if (!grow) {
      ASSERT_TRUE(message.resizeBuffer(message.bufferLength() * 4));
    }
    ASSERT_TRUE(message.setDataOffset(0));
    KvoRfhView read;
    ASSERT_TRUE(message.readItem(read));
    // read's texts point into the message; write it in front again.
    ASSERT_TRUE(message.writeItem(read));
    KvoMsg expected;
    ASSERT_TRUE(expected.write(static_cast<unsigned>(kData.size()), kData.data()));
    KvoRfhView first(written);
    KvoRfhView second(written);
    ASSERT_TRUE(expected.writeItem(first));
    ASSERT_TRUE(expected.setDataOffset(0));
    KvoRfhView skipped;
    ASSERT_TRUE(expected.readItem(skipped));
    second.setFormat(KVFMT_REFERENCE_HEADER);
    ASSERT_TRUE(expected.writeItem(second));
    EXPECT_EQ(messageBytes(message), messageBytes(expected));
  }
}

TEST(RoomInFront, AdoptingStorageWithRoomChecksItsArguments) {
  char storage[sizeof(KVDLH) + 1];
  KvoMsgRoom message;
  ASSERT_TRUE(message.write(3, "own"));
  EXPECT_FALSE(message.useStorageWithRoom(storage, 8, 8));
  EXPECT_TRUE(hasCodes(message, KVCC_FAILED, KVRC_BUFFER_TOO_SMALL));
  EXPECT_EQ(messageBytes(message), "own");
  EXPECT_TRUE(message.automaticBuffer());
  EXPECT_FALSE(message.useStorageWithRoom(nullptr, 8, 0));
  EXPECT_TRUE(hasCodes(message, KVCC_FAILED, KVRC_NULL_POINTER));
  EXPECT_EQ(messageBytes(message), "own");

  // Room for the header and one byte of buffer: a message of the header
  // alone.
  message.clearErrorCodes();
  ASSERT_TRUE(message.useStorageWithRoom(storage, sizeof storage, sizeof(KVDLH)));
  EXPECT_FALSE(message.automaticBuffer());
  EXPECT_EQ(message.bufferLength(), 1u);
  KvoDlh header;
  ASSERT_TRUE(message.writeItem(header));
  EXPECT_EQ(message.bufferPointer(), storage);
  EXPECT_EQ(messageBytes(message), wireOf(KvoDlh()));

  // Length 0 gives the application's storage up, as useEmptyBuffer does.
  ASSERT_TRUE(message.useStorageWithRoom(storage, 0, 0));
  EXPECT_TRUE(message.automaticBuffer());
  EXPECT_EQ(message.roomInFront(), 0u);
  EXPECT_EQ(message.bufferPointer(), nullptr);
}

TEST(RoomInFront, DescriptorGoesInFrontOfTheDataAsWriteGivesTheBytes) {
  std::vector<char> storage(KVMD_LENGTH + sizeof(KVDLH) + 10 + kData.size());
  KvoMsgRoom message;
  ASSERT_TRUE(message.useStorageWithRoom(storage.data(), static_cast<unsigned>(storage.size()),
                                         KVMD_LENGTH + sizeof(KVDLH) + 10));
  ASSERT_TRUE(message.write(static_cast<unsigned>(kData.size()), kData.data()));
  KvoDlh header;
  ASSERT_TRUE(header.setDestinationQueueNameView("ORDERS.IN"));
  ASSERT_TRUE(message.writeItem(header));
  KvoMsgBytes copied;
  ASSERT_TRUE(copied.write(message));
  KvoMsgBytes inFront;
  const char* bytes = nullptr;
  unsigned length = 0;
  ASSERT_TRUE(inFront.writeInFront(message, bytes, length));
  EXPECT_EQ(bytes + KVMD_LENGTH, message.bufferPointer());
  EXPECT_EQ(bytes, storage.data() + 10);
  EXPECT_EQ(std::string(bytes, length), std::string(copied.bytes(), copied.length()));
  expectCodes(message, KVCC_OK, KVRC_NONE);
  EXPECT_EQ(message.roomInFront(), KVMD_LENGTH + 10);

  // Without the room: 6113 and nothing written.
  std::vector<char> tight(KVMD_LENGTH + 3);
  KvoMsgRoom small;
  ASSERT_TRUE(
      small.useStorageWithRoom(tight.data(), static_cast<unsigned>(tight.size()), KVMD_LENGTH - 1));
  ASSERT_TRUE(small.write(3, "abc"));
  EXPECT_FALSE(inFront.writeInFront(small, bytes, length));
  EXPECT_TRUE(hasCodes(inFront, KVCC_FAILED, KVRC_BUFFER_TOO_SMALL));
  EXPECT_EQ(bytes, nullptr);
  EXPECT_EQ(length, 0u);
  // A descriptor that is not written: as write().
  KvoMsgBytes refused;
  std::memcpy(message.KVMD()->structureId, "XX  ", 4);
  EXPECT_FALSE(refused.writeInFront(message, bytes, length));
  EXPECT_TRUE(hasCodes(refused, KVCC_FAILED, KVRC_STRUCTURE_ID_MISMATCH));
}

// The data and then viewed, whose texts are views of bytes in message's
// own storage, written into message: the bytes that the same data and the
// header viewed was read from give in a new message.
void expectWrittenAsTheSource(KvoMsg& message, KvoRfhView& viewed, const KvoRfhView& source) {
  ASSERT_TRUE(message.write(static_cast<unsigned>(kData.size()), kData.data()));
  ASSERT_TRUE(message.writeItem(viewed));
  KvoMsg expected;
  ASSERT_TRUE(expected.write(static_cast<unsigned>(kData.size()), kData.data()));
  KvoRfhView again(source);
  ASSERT_TRUE(expected.writeItem(again));
  EXPECT_EQ(messageBytes(message), messageBytes(expected));
}

// Texts viewed in the room and written by a header into that room: taken
// before the record overwrites them.
TEST(RoomInFront, ViewsIntoTheRoomAreWrittenAsTheyWere) {
  const KvoRfhView source = namedReferenceView();
  const unsigned length = lengthOf({"KvoRfhView", writer(source)});
  std::vector<char> storage(length + kData.size());
  KvoMsgRoom message;
  ASSERT_TRUE(
      message.useStorageWithRoom(storage.data(), static_cast<unsigned>(storage.size()), length));
  // The texts of a header read from the room's own bytes.
  KvoMsg earlier;
  KvoRfhView written(source);
  ASSERT_TRUE(earlier.writeItem(written));
  std::memcpy(storage.data(), earlier.bufferPointer(), length);
  KvoMsg inRoom;
  ASSERT_TRUE(inRoom.useFullBuffer(storage.data(), length));
  ASSERT_TRUE(inRoom.setFormat(KVFMT_REFERENCE_HEADER));
  KvoRfhView viewed;
  ASSERT_TRUE(inRoom.readItem(viewed));
  ASSERT_EQ(viewed.sourceName().data(), storage.data() + sizeof(KVRMH));

  expectWrittenAsTheSource(message, viewed, source);
}

// --- Room in front of an automatic buffer ---------------------------------------

// An automatic message that has grown to bytes and been cleared: its buffer
// keeps the room that growing gives it.
void growAndClear(KvoMsg& message, unsigned bytes) {
  ASSERT_TRUE(message.moreBytes(bytes));
  ASSERT_TRUE(message.clearMessage());
}

// Headers go into the room of a grown automatic buffer: the data stays, the
// buffer's length is the one the write without room gives, nothing is
// allocated; clearing the message gives the buffer its room back, for the
// next message's headers.
TEST(AutomaticRoom, HeadersGoIntoAGrownBuffersRoomWithoutMovingTheData) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  for (const HeaderCase& header : headerCases()) {
    SCOPED_TRACE(header.name);
    const unsigned length = lengthOf(header);
    const Outcome expected = ordinaryWrite(header);
    KvoMsg message;
    growAndClear(message, 4096);
    const char* const home = message.bufferPointer();
    const unsigned bufferLength = message.bufferLength();
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      ASSERT_TRUE(message.write(static_cast<unsigned>(kData.size()), kData.data()));
      describe(message);
      ASSERT_EQ(message.bufferPointer(), home);
      bool written = false;
      EXPECT_EQ(allocationsOf([&] { written = header.write(message); }), 0);
      expectSameOutcome(outcomeOf(message, written), expected);
      EXPECT_EQ(message.bufferPointer() + length, home) << "the data moved";
      EXPECT_EQ(message.bufferLength(), bufferLength);
      ASSERT_TRUE(message.clearMessage());
      EXPECT_EQ(message.bufferPointer(), home);
    }
  }
}

// Bytes that lie in the buffer's storage outside its message data (a header
// read while it stood in the room, before the message was cleared) are
// taken before a header or a growing write overwrites or frees them.
TEST(AutomaticRoom, BytesInTheStorageOutsideTheMessageAreWrittenAsTheyWere) {
  const KvoRfhView source = namedReferenceView();
  KvoMsg message;
  growAndClear(message, 2048);
  ASSERT_TRUE(message.write(static_cast<unsigned>(kData.size()), kData.data()));
  KvoRfhView written(source);
  ASSERT_TRUE(message.writeItem(written));
  KvoRfhView viewed;
  ASSERT_TRUE(message.setDataOffset(0));
  ASSERT_TRUE(message.readItem(viewed));
  ASSERT_TRUE(message.clearMessage());
  ASSERT_LT(viewed.sourceName().data(), message.bufferPointer()) << "not in the room";

  expectWrittenAsTheSource(message, viewed, source);

  // A write from the room that makes the buffer grow writes the bytes that
  // were there, not those of freed storage.
  KvoMsg grower;
  growAndClear(grower, 1024);
  ASSERT_TRUE(grower.write(static_cast<unsigned>(kData.size()), kData.data()));
  KvoDlh dlh;
  ASSERT_TRUE(dlh.setDestinationQueueNameView("ORDERS.IN"));
  ASSERT_TRUE(grower.writeItem(dlh));
  const std::string grown = messageBytes(grower);
  const char* const old = grower.bufferPointer();
  ASSERT_TRUE(grower.clearMessage());
  ASSERT_NE(grower.bufferPointer(), old) << "the header did not go into the room";
  const unsigned end = grower.bufferLength();
  ASSERT_TRUE(grower.setDataOffset(end));
  ASSERT_TRUE(grower.write(static_cast<unsigned>(grown.size()), old));
  EXPECT_GT(grower.bufferLength(), end) << "the buffer did not grow";
  EXPECT_EQ(messageBytes(grower).substr(end), grown);
}

// writeInFront of an automatic message: the bytes that write() gives, in
// front of the message's own data where its buffer has the room, which a
// short buffer gets once, its data moved into new storage.
TEST(AutomaticRoom, DescriptorGoesInFrontOfTheDataAsWriteGivesTheBytes) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  struct Case {
    const char* name;
    unsigned grownTo; // 0: no buffer
    bool withHeader;
    bool dataStays; // in front of the data without moving it
  };
  const Case cases[] = {{"no buffer", 0, false, false},
                        {"short buffer", 16, false, false},
                        {"short buffer with a header", 16, true, false},
                        {"grown buffer", 4096, false, true},
                        {"grown buffer with a header", 4096, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KvoMsg message;
    if (c.grownTo > 0) {
      growAndClear(message, c.grownTo);
      ASSERT_TRUE(message.write(static_cast<unsigned>(kData.size()), kData.data()));
    }
    if (c.withHeader) {
      KvoDlh header;
      ASSERT_TRUE(header.setDestinationQueueNameView("ORDERS.IN"));
      ASSERT_TRUE(message.writeItem(header));
    }
    ASSERT_TRUE(message.setReplyToQueueNameView("ORDERS.REPLY"));
    KvoMsgBytes copied;
    ASSERT_TRUE(copied.write(message));
    const std::string before = messageBytes(message);
    const char* const dataAt = message.bufferPointer();
    KvoMsgBytes inFront;
    const char* bytes = nullptr;
    unsigned length = 0;
    long allocations = 0;
    EXPECT_EQ(allocations = allocationsOf([&] {
                ASSERT_TRUE(inFront.writeInFront(message, bytes, length));
              }),
              c.dataStays ? 0 : 1);
    EXPECT_EQ(std::string(bytes, length), std::string(copied.bytes(), copied.length()));
    EXPECT_EQ(messageBytes(message), before);
    expectCodes(message, KVCC_OK, KVRC_NONE);
    if (c.grownTo == 0) {
      EXPECT_EQ(bytes, inFront.bytes());
      continue;
    }
    EXPECT_EQ(bytes + KVMD_LENGTH, message.bufferPointer());
    if (c.dataStays) {
      EXPECT_EQ(message.bufferPointer(), dataAt);
    }
    // The room stays with the buffer: the next message, built the same way,
    // goes in front of its data without a move.
    ASSERT_TRUE(message.clearMessage());
    ASSERT_TRUE(message.write(static_cast<unsigned>(kData.size()), kData.data()));
    if (c.withHeader) {
      KvoDlh header;
      ASSERT_TRUE(message.writeItem(header));
    }
    const char* const nextData = message.bufferPointer();
    EXPECT_EQ(allocationsOf([&] { ASSERT_TRUE(inFront.writeInFront(message, bytes, length)); }),
              0);
    EXPECT_EQ(message.bufferPointer(), nextData);
    EXPECT_EQ(bytes + KVMD_LENGTH, nextData);
  }

  // A short buffer that finds no storage for the room: 2071 on the bytes,
  // the message as it was.
  KvoMsg message;
  ASSERT_TRUE(message.write(static_cast<unsigned>(kData.size()), kData.data()));
  const char* const dataAt = message.bufferPointer();
  KvoMsgBytes refused;
  const char* bytes = reinterpret_cast<const char*>(1);
  unsigned length = 1;
  const auto run =
      kvoi_test::runFailingAllocation(1, [&] { return refused.writeInFront(message, bytes, length); });
  EXPECT_TRUE(run.failed);
  EXPECT_FALSE(run.result);
  EXPECT_TRUE(hasCodes(refused, KVCC_FAILED, KVRC_OUT_OF_STORAGE));
  EXPECT_EQ(bytes, nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(message.bufferPointer(), dataAt);
  EXPECT_EQ(messageBytes(message), kData);
  expectCodes(message, KVCC_OK, KVRC_NONE);

  // A buffer of the application's has no room of the library's: 6113.
  std::vector<char> storage(KVMD_LENGTH + kData.size());
  KvoMsg application;
  ASSERT_TRUE(application.useEmptyBuffer(storage.data() + KVMD_LENGTH,
                                         static_cast<unsigned>(kData.size())));
  ASSERT_TRUE(application.write(static_cast<unsigned>(kData.size()), kData.data()));
  EXPECT_FALSE(refused.writeInFront(application, bytes, length));
  EXPECT_TRUE(hasCodes(refused, KVCC_FAILED, KVRC_BUFFER_TOO_SMALL));
}

// --- The reference header with views ----------------------------------------

// A header's bytes in front of some data, to be read by both classes.
struct ReferenceInput {
  const char* name;
  std::function<void(std::string&)> edit;
  std::size_t keep; // bytes of the message kept (0: all)
};

void setField(std::string& wire, std::size_t offset, std::int32_t value) {
  std::memcpy(&wire[offset], &value, sizeof value);
}

TEST(ReferenceView, ReadsWhatKvoRfhReadsWithTheSameCodes) {
  KvoRfh source;
  source.setSourceEnvironment("env");
  source.setSourceName("source\0name");
  source.setDestinationName("destination");
  ASSERT_TRUE(source.setReferenceType("REF  "));
  const std::string wire = wireOf(source) + "tail";
  const auto set = [](std::size_t offset, std::int32_t value) {
    return [offset, value](std::string& bytes) { setField(bytes, offset, value); };
  };
  const ReferenceInput inputs[] = {
      {"as written", [](std::string&) {}, 0},
      {"a NUL inside a text", [](std::string& bytes) { bytes[108 + 4] = '\0'; }, 0},
      {"a text of length 0", set(offsetof(KVRMH, sourceNameLength), 0), 0},
      {"a negative length", set(offsetof(KVRMH, sourceNameLength), -5), 0},
      {"a text inside the fixed part", set(offsetof(KVRMH, destinationNameOffset), 20), 0},
      {"a text one byte past the data", set(offsetof(KVRMH, destinationNameLength), 16), 0},
      {"a negative offset", set(offsetof(KVRMH, sourceEnvironmentOffset), -1), 0},
      {"structure length before the end", set(offsetof(KVRMH, structureLength), 120), 0},
      {"structure length past the data", set(offsetof(KVRMH, structureLength), 1000), 0},
      {"structure length over the tail", set(offsetof(KVRMH, structureLength), 132), 0},
      {"fewer than 108 bytes", [](std::string&) {}, 107},
      {"three bytes", [](std::string&) {}, 3},
      {"another identifier", [](std::string& bytes) { bytes[0] = 'X'; }, 0},
  };
  for (const ReferenceInput& input : inputs) {
    SCOPED_TRACE(input.name);
    std::string bytes = wire;
    input.edit(bytes);
    if (input.keep > 0) {
      bytes.resize(input.keep);
    }
    KvoMsg forCopies;
    kvoi_test::fillMessage(forCopies, bytes, KVFMT_REFERENCE_HEADER);
    KvoMsg forViews;
    kvoi_test::fillMessage(forViews, bytes, KVFMT_REFERENCE_HEADER);
    KvoRfh copies;
    copies.setSourceName("before");
    KvoRfhView views;
    views.setSourceName("before");
    const bool copied = forCopies.readItem(copies);
    bool viewed = false;
    EXPECT_EQ(allocationsOf([&] { viewed = forViews.readItem(views); }), 0);
    EXPECT_EQ(viewed, copied);
    expectCodes(views, copies.completionCode(), copies.reasonCode());
    EXPECT_EQ(descriptorOf(forViews), descriptorOf(forCopies));
    EXPECT_EQ(forViews.dataOffset(), forCopies.dataOffset());
    EXPECT_EQ(views.sourceEnvironment(), kvoi_test::text(copies.sourceEnvironment()));
    EXPECT_EQ(views.sourceName(), kvoi_test::text(copies.sourceName()));
    EXPECT_EQ(views.destinationEnvironment(), kvoi_test::text(copies.destinationEnvironment()));
    EXPECT_EQ(views.destinationName(), kvoi_test::text(copies.destinationName()));
    EXPECT_EQ(views.referenceTypeView(), kvoi_test::text(copies.referenceType()));
    if (viewed) {
      EXPECT_EQ(std::memcmp(&views.record(), bytes.data(), sizeof(KVRMH)), 0);
    }
  }
}

TEST(ReferenceView, NewHeaderHoldsWhatKvoRfhHolds) {
  KvoRfhView view;
  EXPECT_EQ(wireOf(view), wireOf(KvoRfh()));
  EXPECT_EQ(view.headerFlags(), 1);
  EXPECT_EQ(kvoi_test::text(view.format()), "        ");
  EXPECT_EQ(view.formatView(), "        ");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.instanceId()), 24),
            std::string(24, '\0'));
  const unsigned char id[24] = {1, 2, 3};
  view.setInstanceId(id);
  KvoRfh owning;
  owning.setInstanceId(id);
  EXPECT_EQ(wireOf(view), wireOf(owning));
  // A copy shares the texts' storage.
  const std::string text = "shared";
  view.setSourceName(text);
  const KvoRfhView copy(view);
  EXPECT_EQ(copy.sourceName().data(), text.data());
}

// --- No storage per round trip -------------------------------------------------

// One round trip of the copy-free path over buffers that already exist: the
// data and the headers written into the sender's storage with room, the
// descriptor in front, the bytes adopted by the receiver, every header and
// field read as views, the data looked at in place.
struct RoundTrip {
  explicit RoundTrip(std::vector<HeaderCase> writers) : headers(std::move(writers)) {
    unsigned room = KVMD_LENGTH;
    for (const HeaderCase& header : headers) {
      room += lengthOf(header);
    }
    storage.resize(room + kData.size());
    roomLength = room;
  }

  bool run(const std::function<bool(KvoMsg&)>& readHeaders) {
    KvoMsgRoom message;
    if (!message.useStorageWithRoom(storage.data(), static_cast<unsigned>(storage.size()),
                                    roomLength) ||
        !message.setReplyToQueueNameView("ORDERS.REPLY") || !message.writeItem(data)) {
      return false;
    }
    for (const HeaderCase& header : headers) {
      if (!header.write(message)) {
        return false;
      }
    }
    const char* bytes = nullptr;
    unsigned length = 0;
    KvoMsgBytes writer;
    if (!writer.writeInFront(message, bytes, length)) {
      return false;
    }
    KvoMsg received;
    KvoMsgBytes reader;
    if (!reader.adopt(bytes, length, received) ||
        received.replyToQueueNameView() != "ORDERS.REPLY" || !readHeaders(received)) {
      return false;
    }
    return received.dataLength() == kData.size() &&
           std::memcmp(received.dataPointer(), kData.data(), kData.size()) == 0;
  }

  std::vector<HeaderCase> headers;
  std::vector<char> storage;
  unsigned roomLength = 0;
  KvoBin data{kData.data(), static_cast<unsigned>(kData.size())};
};

template <class Header>
std::function<bool(KvoMsg&)> reader(Header& header, std::function<bool(const Header&)> check) {
  return [&header, check](KvoMsg& message) { return message.readItem(header) && check(header); };
}

TEST(CopyFreeRoundTrip, TakesNoStorageOnceItsBuffersExist) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  KvoDlh dlh;
  ASSERT_TRUE(dlh.setDestinationQueueNameView("ORDERS.INBOUND"));
  KvoTih tih;
  ASSERT_TRUE(tih.setTransactionIdentifierView("TX01"));
  KvoHih hih;
  ASSERT_TRUE(hih.setLogicalTerminalOverrideView("TERM0001"));
  KvoWih wih;
  ASSERT_TRUE(wih.setServiceNameView("order.service"));
  KvoRfhView rfh = namedReferenceView();
  const std::vector<HeaderCase> writers = {{"KvoDlh", writer(dlh)},
                                           {"KvoTih", writer(tih)},
                                           {"KvoHih", writer(hih)},
                                           {"KvoWih", writer(wih)},
                                           {"KvoRfhView", writer(rfh)}};

  KvoDlh dlhRead;
  KvoTih tihRead;
  KvoHih hihRead;
  KvoWih wihRead;
  KvoRfhView rfhRead;
  const std::function<bool(KvoMsg&)> readers[] = {
      reader<KvoDlh>(
          dlhRead,
          [](const KvoDlh& h) { return h.destinationQueueNameView() == "ORDERS.INBOUND"; }),
      reader<KvoTih>(tihRead,
                     [](const KvoTih& h) { return h.transactionIdentifierView() == "TX01"; }),
      reader<KvoHih>(hihRead,
                     [](const KvoHih& h) { return h.logicalTerminalOverrideView() == "TERM0001"; }),
      reader<KvoWih>(
          wihRead,
          [](const KvoWih& h) { return h.serviceNameView().substr(0, 13) == "order.service"; }),
      reader<KvoRfhView>(rfhRead,
                         [](const KvoRfhView& h) {
                           return h.sourceName() == "file:///var/spool/outgoing/report.dat";
                         }),
  };
  for (std::size_t i = 0; i < writers.size(); ++i) {
    SCOPED_TRACE(writers[i].name);
    RoundTrip trip({writers[i]});
    ASSERT_TRUE(trip.run(readers[i])); // warm-up
    bool passed = false;
    EXPECT_EQ(allocationsOf([&] { passed = trip.run(readers[i]); }), 0);
    EXPECT_TRUE(passed);
  }

  SCOPED_TRACE("the chain of all five");
  RoundTrip chain(writers);
  const auto readAll = [&readers](KvoMsg& message) {
    // Outermost first: the header written last.
    for (std::size_t i = 5; i-- > 0;) {
      if (!readers[i](message)) {
        return false;
      }
    }
    return true;
  };
  ASSERT_TRUE(chain.run(readAll));
  bool passed = false;
  EXPECT_EQ(allocationsOf([&] { passed = chain.run(readAll); }), 0);
  EXPECT_TRUE(passed);
}

// The plain path: automatic buffers on both sides, the reference header's
// texts in KvoRfh, the bytes written out (copied, or in front of the data)
// and read into the receiver's buffer. Once the buffers have grown and the
// headers hold texts of these lengths, a round trip takes no storage.
TEST(CopyFreeRoundTrip, PlainPathTakesNoStorageOnceItsBuffersHaveGrown) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  for (const bool inFront : {false, true}) {
    SCOPED_TRACE(inFront ? "bytes in front of the data" : "bytes copied");
    KvoBin data(kData.data(), static_cast<unsigned>(kData.size()));
    KvoMsg sent;
    KvoRfh reference;
    KvoDlh deadLetter;
    KvoMsgBytes bytes;
    KvoMsg received;
    KvoRfh referenceRead;
    KvoDlh deadLetterRead;
    const auto roundTrip = [&] {
      const char* start = nullptr;
      unsigned length = 0;
      const bool out =
          sent.writeItem(data) && reference.setSourceNameView("file:///var/spool/out") &&
          reference.setDestinationNameView("file:///var/spool/in") && sent.writeItem(reference) &&
          deadLetter.setDestinationQueueNameView("ORDERS.INBOUND") &&
          sent.writeItem(deadLetter) &&
          (inFront ? bytes.writeInFront(sent, start, length) : bytes.write(sent));
      if (!inFront) {
        start = bytes.bytes();
        length = bytes.length();
      }
      return out && bytes.read(start, length, received) && received.readItem(deadLetterRead) &&
             received.readItem(referenceRead) &&
             deadLetterRead.destinationQueueNameView() == "ORDERS.INBOUND" &&
             referenceRead.sourceNameView() == "file:///var/spool/out" &&
             referenceRead.destinationNameView() == "file:///var/spool/in" &&
             received.dataLength() == kData.size() &&
             std::memcmp(received.dataPointer(), kData.data(), kData.size()) == 0;
    };
    for (int warmUp = 0; warmUp < 3; ++warmUp) {
      ASSERT_TRUE(roundTrip());
    }
    bool passed = false;
    EXPECT_EQ(allocationsOf([&] { passed = roundTrip(); }), 0);
    EXPECT_TRUE(passed);
  }
}

} // namespace
