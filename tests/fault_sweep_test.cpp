#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <kvoi/kvoi.hpp>

#include "support/failing_alloc.hpp"
#include "support/message_fixture.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define KVOI_SWEEP_LEAK_CHECK() __lsan_do_recoverable_leak_check()
#else
#define KVOI_SWEEP_LEAK_CHECK() 0
#endif

// One scenario that uses every class of the library is run again and again,
// with the first, the second, ... nothrow allocation made to fail, until a run
// gets through without reaching the armed failure. In every run the operation
// that met the failure must report it (2071, with the completion code that the
// operation's contract names) on the object that it concerns, every object
// must keep its invariants, and nothing may crash or leak.

namespace {

using kvoi_test::hasCodes;

// What a step with a result returns: the result and the object that reports.
struct Outcome {
  bool result;
  const KvoErr* reporter;
};

Outcome outcome(bool result, const KvoErr& reporter) { return {result, &reporter}; }

// Follows one run of the scenario: each operation is a step, and the step in
// which the armed allocation fails is the one whose object must show it.
class SweepRun {
public:
  explicit SweepRun(long failing) : failing_(failing) {}

  // Performs action, which returns the object that reports a storage failure
  // of this step (null where the contract gives the failure no way to be
  // reported), or, for an operation with a result, an Outcome. completion is
  // the completion code that goes with 2071 there. A result is false when the
  // step failed with KVCC_FAILED, and true while the run is clean.
  template <class Action>
  void step(const char* name, long completion, Action action) {
    const bool before = kvoi_test::allocationFailed();
    const auto returned = action();
    const KvoErr* reporter = nullptr;
    std::optional<bool> result;
    if constexpr (std::is_same_v<decltype(returned), const Outcome>) {
      reporter = returned.reporter;
      result = returned.result;
    } else {
      reporter = returned;
    }
    if (!before && kvoi_test::allocationFailed()) {
      failedStep_ = name;
      if (reporter != nullptr) {
        EXPECT_TRUE(hasCodes(*reporter, completion, KVRC_OUT_OF_STORAGE))
            << name << ", allocation " << failing_;
      }
      if (result && completion == KVCC_FAILED) {
        EXPECT_FALSE(*result) << name << ", allocation " << failing_;
      }
    } else if (!before && result) {
      EXPECT_TRUE(*result) << name << ", allocation " << failing_;
    }
  }

  // A result of an operation outside the steps: true while the run is clean.
  void expectDone(bool result, const char* what) const {
    EXPECT_TRUE(result || !clean()) << what << ", allocation " << failing_;
  }

  // True while no allocation has failed in this run; contents are checked
  // only then, as a failure earlier on changes what later steps see.
  bool clean() const { return !kvoi_test::allocationFailed(); }
  const std::string& failedStep() const { return failedStep_; }
  long failing() const { return failing_; }

private:
  long failing_;
  std::string failedStep_;
};

// Constructs slot's object as a step of its own; the object reports.
template <class Object>
Object& construct(SweepRun& run, const char* name, std::optional<Object>& slot) {
  run.step(name, KVCC_FAILED, [&] {
    slot.emplace();
    return &*slot;
  });
  return *slot;
}

std::string text(const KvoStr& string) {
  const char* characters = string;
  return characters != nullptr ? characters : "";
}

void expectSound(const KvoErr& object, const char* what, const SweepRun& run) {
  const long completion = object.completionCode();
  EXPECT_TRUE(completion == KVCC_OK || completion == KVCC_WARNING || completion == KVCC_FAILED)
      << what << ", allocation " << run.failing();
  EXPECT_EQ(completion == KVCC_OK, object.reasonCode() == KVRC_NONE)
      << what << ", allocation " << run.failing();
}

void expectSound(const KvoStr& string, const char* what, const SweepRun& run) {
  const char* characters = string;
  EXPECT_EQ(string.storage() == 0, characters == nullptr) << what << ", allocation " << run.failing();
  if (characters != nullptr) {
    EXPECT_NE(std::memchr(characters, '\0', string.storage()), nullptr) << what;
    EXPECT_LT(string.length(), string.storage()) << what;
  }
  expectSound(static_cast<const KvoErr&>(string), what, run);
}

void expectSound(const KvoBin& bytes, const char* what, const SweepRun& run) {
  EXPECT_EQ(bytes.dataLength() == 0, bytes.dataPointer() == nullptr)
      << what << ", allocation " << run.failing();
  expectSound(static_cast<const KvoErr&>(bytes), what, run);
}

void expectSound(const KvoMsg& message, const char* what, const SweepRun& run) {
  EXPECT_LE(message.dataOffset(), message.messageLength()) << what << ", allocation " << run.failing();
  EXPECT_LE(message.messageLength(), message.bufferLength()) << what;
  EXPECT_EQ(message.bufferLength() == 0, message.bufferPointer() == nullptr) << what;
  EXPECT_EQ(message.dataLength(), message.messageLength() - message.dataOffset()) << what;
  if (message.bufferLength() > 0) {
    // Read through, so that AddressSanitizer checks the buffer's length.
    volatile char last = message.bufferPointer()[message.bufferLength() - 1];
    static_cast<void>(last);
  }
  expectSound(static_cast<const KvoErr&>(message), what, run);
}

// A list's count goes with its arrays: none for 0, arrays of count entries.
void expectSoundList(std::int32_t count, const char* names, const char* userData,
                     const KVCD& record, const char* what, const SweepRun& run) {
  EXPECT_GE(count, 0) << what << ", allocation " << run.failing();
  EXPECT_EQ(count == 0, names == nullptr) << what << ", allocation " << run.failing();
  EXPECT_EQ(count == 0, userData == nullptr) << what << ", allocation " << run.failing();
  if (count > 0 && names != nullptr && userData != nullptr) {
    volatile char lastName = names[count * record.exitNameLength - 1];
    volatile char lastData = userData[count * record.exitDataLength - 1];
    static_cast<void>(lastName);
    static_cast<void>(lastData);
  }
}

void expectSound(const KvoChl& channel, const char* what, const SweepRun& run) {
  expectSound(static_cast<const KvoErr&>(channel), what, run);
  const KVCD* record = channel.KVCD();
  if (record == nullptr) {
    EXPECT_TRUE(hasCodes(channel, KVCC_FAILED, KVRC_OUT_OF_STORAGE)) << what;
    EXPECT_EQ(channel.sendExitCount(), 0) << what;
    EXPECT_EQ(channel.receiveExitCount(), 0) << what;
    return;
  }
  expectSoundList(record->sendExitCount, record->sendExitNameArray, record->sendUserDataArray,
                  *record, what, run);
  expectSoundList(record->receiveExitCount, record->receiveExitNameArray,
                  record->receiveUserDataArray, *record, what, run);
}

const unsigned char kToken16[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const unsigned char kId24[24] = {24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13,
                                 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1};

// Strings: construction, the operations that rebuild or copy, numbers and
// raw bytes, tokens.
void strings(SweepRun& run) {
  std::optional<KvoStr> order;
  run.step("KvoStr(const char*)", KVCC_WARNING, [&] {
    order.emplace("  order 4711, crates 3");
    return &*order;
  });
  std::optional<KvoStr> letter;
  run.step("KvoStr(const char)", KVCC_WARNING, [&] {
    letter.emplace('x');
    return &*letter;
  });
  std::optional<KvoStr> copy;
  run.step("KvoStr(const KvoStr&)", KVCC_FAILED, [&] {
    copy.emplace(*order);
    return &*copy;
  });
  KvoStr joined;
  run.step("operator+", KVCC_WARNING, [&] {
    joined = *order + *letter;
    return &joined;
  });
  run.step("operator+=(long)", KVCC_WARNING, [&] {
    joined += 42L;
    return &joined;
  });
  run.step("pasteIn(double, format)", KVCC_WARNING, [&] {
    return outcome(joined.pasteIn(2.5, "%.2f"), joined);
  });
  run.step("pasteIn(bytes)", KVCC_FAILED, [&] {
    return outcome(joined.pasteIn("a\0b", 3), joined);
  });
  KvoStr part;
  run.step("substring", KVCC_FAILED, [&] {
    part = (*order)(2, 5);
    return &part;
  });
  KvoStr upper;
  run.step("upperCase", KVCC_FAILED, [&] {
    upper = order->upperCase();
    return &upper;
  });
  KvoStr token;
  run.step("token copy", KVCC_FAILED, [&] {
    copy->copyOut(token, ' ');
    return &token;
  });
  // Two allocations: the token's storage (the token reports) and the rest
  // of the string (the string reports).
  KvoStr cut;
  run.step("cutOut token", KVCC_FAILED, [&] {
    copy->cutOut(cut, ' ');
    return cut.reasonCode() == KVRC_OUT_OF_STORAGE ? &cut : &*copy;
  });
  run.step("stripLeading", KVCC_FAILED, [&] {
    order->stripLeading(' ');
    return &*order;
  });
  KvoStr assigned;
  run.step("operator=", KVCC_FAILED, [&] {
    assigned = *order;
    return &assigned;
  });
  run.step("setStorage", KVCC_FAILED, [&] {
    return outcome(assigned.setStorage(64), assigned);
  });
  std::optional<KvoStr> fromBytes;
  run.step("KvoStr(const void*, count)", KVCC_FAILED, [&] {
    fromBytes.emplace("raw\0bytes", 9);
    return &*fromBytes;
  });
  char field[8];
  run.step("copyOut(char*)", KVCC_FAILED, [&] {
    return outcome(order->copyOut(field, sizeof field, ' '), *order);
  });

  const kvoi_test::UncountedAllocations uncounted;
  if (run.clean()) {
    EXPECT_EQ(text(*order), "order 4711, crates 3");
    EXPECT_EQ(text(joined), "  order 4711, crates 3x422.50a.b");
    EXPECT_EQ(text(part), "order");
    EXPECT_EQ(text(upper), "  ORDER 4711, CRATES 3");
    EXPECT_EQ(text(token), "order");
    EXPECT_EQ(text(*copy), " 4711, crates 3");
    EXPECT_EQ(text(assigned), "order 4711, crates 3");
    EXPECT_EQ(std::string(field, 8), "order 47");
    EXPECT_EQ(text(*fromBytes), "raw.bytes");
  }
  for (const KvoStr* string : {&*order, &*letter, &*copy, &joined, &part, &upper, &token, &assigned,
                               &*fromBytes}) {
    expectSound(*string, "string", run);
  }
}

// Byte strings and the standalone tracker.
void bytesAndTracker(SweepRun& run) {
  std::optional<KvoBin> id;
  run.step("KvoBin(bytes)", KVCC_FAILED, [&] {
    id.emplace(kId24, sizeof kId24);
    return &*id;
  });
  std::optional<KvoBin> copy;
  run.step("KvoBin(const KvoBin&)", KVCC_FAILED, [&] {
    copy.emplace(*id);
    return &*copy;
  });
  KvoBin assigned;
  run.step("KvoBin::operator=", KVCC_FAILED, [&] {
    assigned = *id;
    return &assigned;
  });
  run.step("KvoBin::set", KVCC_FAILED, [&] {
    return outcome(copy->set(kToken16, sizeof kToken16), *copy);
  });
  run.step("KvoBin::setDataLength", KVCC_FAILED, [&] {
    return outcome(assigned.setDataLength(5), assigned);
  });

  KvoMtr tracker;
  run.step("KvoMtr::setMessageId(const KvoBin&)", KVCC_FAILED, [&] {
    return outcome(tracker.setMessageId(*id), tracker);
  });
  // The raw setters have no way to report a failure: the field stays unset.
  run.step("KvoMtr::setCorrelationId(raw)", KVCC_FAILED, [&] {
    tracker.setCorrelationId(kId24);
    return static_cast<const KvoErr*>(nullptr);
  });
  run.step("KvoMtr::setFeedback", KVCC_FAILED, [&] {
    tracker.setFeedback(271);
    return static_cast<const KvoErr*>(nullptr);
  });
  std::optional<KvoMtr> trackerCopy;
  run.step("KvoMtr(const KvoMtr&)", KVCC_FAILED, [&] {
    trackerCopy.emplace(tracker);
    return &*trackerCopy;
  });
  KvoBin messageId;
  run.step("KvoMtr::messageId", KVCC_FAILED, [&] {
    messageId = tracker.messageId();
    return &messageId;
  });

  const kvoi_test::UncountedAllocations uncounted;
  if (run.clean()) {
    EXPECT_TRUE(*copy == KvoBin(kToken16, sizeof kToken16));
    EXPECT_EQ(assigned.dataLength(), 5u);
    EXPECT_TRUE(messageId == *id);
    EXPECT_EQ(trackerCopy->feedback(), 271);
    EXPECT_TRUE(trackerCopy->correlationId() == KvoBin(kId24, sizeof kId24));
  }
  // A field is either unset (empty) or holds its full width.
  for (const KvoMtr* t : {&tracker, &*trackerCopy}) {
    const unsigned length = t->correlationId().dataLength();
    EXPECT_TRUE(length == 0 || length == 24) << "allocation " << run.failing();
    expectSound(*t, "tracker", run);
  }
  for (const KvoBin* b : {&*id, &*copy, &assigned, &messageId}) {
    expectSound(*b, "byte string", run);
  }
}

template <class Header>
void write(SweepRun& run, const char* name, KvoMsg& message, Header& header) {
  run.step(name, KVCC_FAILED, [&] {
    return outcome(message.writeItem(header), header);
  });
}

template <class Item>
void read(SweepRun& run, const char* name, KvoMsg& message, Item& item) {
  run.step(name, KVCC_FAILED, [&] {
    return outcome(message.readItem(item), item);
  });
}

// A string made from text as a step: a storage failure is its warning.
void construct(SweepRun& run, const char* name, KvoStr& string, const char* text) {
  run.step(name, KVCC_WARNING, [&] {
    string = KvoStr(text);
    return &string;
  });
}

// Every header in front of a string, the message copied and assigned, then
// the chain read back from the copy.
void chainOfHeaders(SweepRun& run) {
  KvoMsg message;
  KvoStr payload;
  construct(run, "payload", payload, "order 4711: 3 crates");
  write(run, "write string", message, payload);

  KvoDlh dlh;
  dlh.setDestinationQueueName("ORDERS.IN");
  write(run, "write KvoDlh", message, dlh);

  std::optional<KvoTih> tih;
  construct(run, "KvoTih()", tih);
  run.expectDone(tih->setTransactionIdentifier("ORD1"), "KvoTih::setTransactionIdentifier");
  write(run, "write KvoTih", message, *tih);

  KvoHih hih;
  hih.setTransactionInstanceId(kToken16);
  write(run, "write KvoHih", message, hih);

  KvoWih wih;
  wih.setServiceName("order.service");
  write(run, "write KvoWih", message, wih);

  KvoRfh rfh;
  run.step("KvoRfh::setSourceName", KVCC_FAILED, [&] {
    rfh.setSourceName("/data/orders/4711.xml");
    return &rfh;
  });
  run.step("KvoRfh::setDestinationName", KVCC_FAILED, [&] {
    rfh.setDestinationName("/incoming/4711.xml");
    return &rfh;
  });
  write(run, "write KvoRfh", message, rfh);

  // Copies of everything.
  std::optional<KvoMsg> copy;
  run.step("KvoMsg(const KvoMsg&)", KVCC_FAILED, [&] {
    copy.emplace(message);
    return &*copy;
  });
  KvoMsg assigned;
  run.step("KvoMsg::operator=", KVCC_FAILED, [&] {
    assigned = message;
    return &assigned;
  });
  // Over a message with data and a descriptor of its own, which a failed
  // assignment must leave whole: descriptor, data and data pointer.
  KvoMsg forwarded;
  forwarded.setFormat("MINE    ");
  forwarded.setEncoding(500);
  run.step("KvoMsg own data", KVCC_FAILED, [&] {
    return outcome(forwarded.write(3, "own"), forwarded);
  });
  const KVMD forwardedDescriptor = *forwarded.KVMD();
  const std::string forwardedBytes = kvoi_test::messageBytes(forwarded);
  const unsigned forwardedOffset = forwarded.dataOffset();
  const char* const overOwnData = "KvoMsg::operator= over own data";
  run.step(overOwnData, KVCC_FAILED, [&] {
    forwarded = message;
    return &forwarded;
  });
  if (run.failedStep() == overOwnData) {
    EXPECT_EQ(std::memcmp(forwarded.KVMD(), &forwardedDescriptor, sizeof(KVMD)), 0);
    EXPECT_EQ(kvoi_test::messageBytes(forwarded), forwardedBytes);
    EXPECT_EQ(forwarded.dataOffset(), forwardedOffset);
  }
  std::optional<KvoTih> tihCopy;
  run.step("KvoTih(const KvoTih&)", KVCC_FAILED, [&] {
    tihCopy.emplace(*tih);
    return &*tihCopy;
  });
  std::optional<KvoTih> tihAssignedSlot;
  KvoTih& tihAssigned = construct(run, "KvoTih() to assign to", tihAssignedSlot);
  run.step("KvoTih::operator=", KVCC_FAILED, [&] {
    tihAssigned = *tih;
    return &tihAssigned;
  });
  std::optional<KvoRfh> rfhCopy;
  run.step("KvoRfh(const KvoRfh&)", KVCC_FAILED, [&] {
    rfhCopy.emplace(rfh);
    return &*rfhCopy;
  });
  KvoRfh rfhAssigned;
  run.step("KvoRfh::operator=", KVCC_FAILED, [&] {
    rfhAssigned = rfh;
    return &rfhAssigned;
  });
  KvoStr replyTo;
  message.setReplyToQueueName("ORDERS.REPLY");
  run.step("KvoMsg text getter", KVCC_FAILED, [&] {
    replyTo = message.replyToQueueName();
    return &replyTo;
  });
  KvoBin messageId;
  run.step("KvoMsg::messageId", KVCC_FAILED, [&] {
    messageId = message.messageId();
    return &messageId;
  });
  KvoDlh dlhCopy(dlh);
  KvoHih hihCopy(hih);
  KvoWih wihCopy(wih);

  // Read back, outermost first, from the copy.
  run.expectDone(copy->setDataOffset(0), "rewind the copy");
  KvoRfh rfhRead;
  KvoWih wihRead;
  KvoHih hihRead;
  std::optional<KvoTih> tihReadSlot;
  KvoTih& tihRead = construct(run, "KvoTih() to read", tihReadSlot);
  KvoDlh dlhRead;
  KvoStr payloadRead;
  read(run, "read KvoRfh", *copy, rfhRead);
  read(run, "read KvoWih", *copy, wihRead);
  read(run, "read KvoHih", *copy, hihRead);
  read(run, "read KvoTih", *copy, tihRead);
  read(run, "read KvoDlh", *copy, dlhRead);
  read(run, "read string", *copy, payloadRead);
  KvoStr queue;
  run.step("KvoDlh getter", KVCC_FAILED, [&] {
    queue = dlhRead.destinationQueueName();
    return &queue;
  });
  KvoBin token;
  run.step("KvoHih byte getter", KVCC_FAILED, [&] {
    token = hihRead.transactionInstanceId();
    return &token;
  });

  const kvoi_test::UncountedAllocations uncounted;
  if (run.clean()) {
    EXPECT_EQ(text(payloadRead), "order 4711: 3 crates");
    EXPECT_EQ(text(queue), "ORDERS.IN");
    EXPECT_EQ(text(tihRead.transactionIdentifier()), "ORD1");
    EXPECT_EQ(text(wihRead.serviceName()), "order.service" + std::string(19, ' '));
    EXPECT_EQ(text(rfhRead.sourceName()), "/data/orders/4711.xml");
    EXPECT_EQ(text(rfhRead.destinationName()), "/incoming/4711.xml");
    EXPECT_TRUE(token == KvoBin(kToken16, sizeof kToken16));
    EXPECT_EQ(kvoi_test::messageBytes(assigned), kvoi_test::messageBytes(message));
    EXPECT_EQ(kvoi_test::messageBytes(forwarded), kvoi_test::messageBytes(message));
    EXPECT_EQ(copy->dataLength(), 0u);
    EXPECT_EQ(text(replyTo), "ORDERS.REPLY");
    EXPECT_EQ(messageId.dataLength(), 24u);
  }
  expectSound(replyTo, "reply-to queue name", run);
  expectSound(messageId, "message identifier", run);
  for (const KvoMsg* m : {&message, &*copy, &assigned, &forwarded}) {
    expectSound(*m, "message", run);
  }
  expectSound(payload, "payload", run);
  expectSound(payloadRead, "payload read", run);
  expectSound(queue, "queue name", run);
  expectSound(token, "token", run);
  for (const KvoRfh* r : {&rfh, &*rfhCopy, &rfhAssigned, &rfhRead}) {
    expectSound(r->sourceName(), "reference header text", run);
    expectSound(r->destinationName(), "reference header text", run);
    expectSound(*r, "reference header", run);
  }
  // A bridge header without its record reads as zeros and refuses to write.
  for (const KvoTih* t : {&*tih, &*tihCopy, &tihAssigned, &tihRead}) {
    expectSound(*t, "bridge header", run);
    if (t->version() == 0) {
      EXPECT_TRUE(hasCodes(*t, KVCC_FAILED, KVRC_OUT_OF_STORAGE)) << "allocation " << run.failing();
    }
  }
  for (const KvoErr* h : {static_cast<const KvoErr*>(&dlhCopy), static_cast<const KvoErr*>(&hihCopy),
                          static_cast<const KvoErr*>(&wihCopy)}) {
    expectSound(*h, "header", run);
  }
}

// Data items: a trigger and a byte string through messages and back.
void dataItems(SweepRun& run) {
  KvoTrg trigger;
  trigger.setQueueName("ORDERS.INITQ");
  trigger.setApplicationType(11);
  KvoMsg message;
  write(run, "write KvoTrg", message, trigger);
  run.expectDone(message.setDataOffset(0), "rewind the trigger message");
  KvoTrg triggerRead;
  read(run, "read KvoTrg", message, triggerRead);
  KVTMC2 form;
  run.step("KvoTrg::copyOut(KVTMC2*)", KVCC_FAILED, [&] {
    return outcome(triggerRead.copyOut(&form), triggerRead);
  });

  std::optional<KvoBin> bytes;
  run.step("KvoBin for the message", KVCC_FAILED, [&] {
    bytes.emplace(kId24, sizeof kId24);
    return &*bytes;
  });
  KvoMsg binary;
  write(run, "write KvoBin", binary, *bytes);
  run.expectDone(binary.setDataOffset(0), "rewind the byte string");
  KvoBin bytesRead;
  read(run, "read KvoBin", binary, bytesRead);

  const kvoi_test::UncountedAllocations uncounted;
  if (run.clean()) {
    EXPECT_EQ(std::string(form.queueName, 12), "ORDERS.INITQ");
    EXPECT_EQ(std::string(form.applicationType, 4), "  11");
    EXPECT_TRUE(bytesRead == *bytes);
  }
  expectSound(message, "trigger message", run);
  expectSound(binary, "byte-string message", run);
  expectSound(bytesRead, "byte string read", run);
  expectSound(triggerRead, "trigger read", run);
}

// Get-message options and channel definitions.
void optionsAndChannels(SweepRun& run) {
  KvoGmo options;
  KvoGmo optionsCopy(options);
  std::optional<KvoGmo3> options3;
  construct(run, "KvoGmo3()", options3);
  std::optional<KvoGmo3> options3Copy;
  run.step("KvoGmo3(const KvoGmo3&)", KVCC_FAILED, [&] {
    options3Copy.emplace(*options3);
    return &*options3Copy;
  });
  std::optional<KvoGmo3> options3AssignedSlot;
  KvoGmo3& options3Assigned = construct(run, "KvoGmo3() to assign to", options3AssignedSlot);
  run.step("KvoGmo3::operator=", KVCC_FAILED, [&] {
    options3Assigned = *options3;
    return &options3Assigned;
  });
  KvoStr resolved;
  run.step("KvoGmo::resolvedQueueName", KVCC_FAILED, [&] {
    resolved = options.resolvedQueueName();
    return &resolved;
  });
  KvoBin token;
  run.step("KvoGmo3::messageToken", KVCC_FAILED, [&] {
    token = options3->messageToken();
    return &token;
  });

  std::optional<KvoChl> channel;
  construct(run, "KvoChl()", channel);
  run.expectDone(channel->setChannelName("ORDERS.SVRCONN"), "KvoChl::setChannelName");
  const char* names[] = {"sendexit1", "sendexit2"};
  run.step("KvoChl::setSendExitNames", KVCC_FAILED, [&] {
    return outcome(channel->setSendExitNames(2, names), *channel);
  });
  const char* data[] = {"first"};
  run.expectDone(channel->setSendUserData(1, data), "KvoChl::setSendUserData");
  run.step("KvoChl::setReceiveExitName", KVCC_FAILED, [&] {
    return outcome(channel->setReceiveExitName("receiveexit"), *channel);
  });
  KvoStr receiveA;
  KvoStr receiveB;
  run.step("exit name text", KVCC_WARNING, [&] {
    receiveA = KvoStr("receiveA");
    return &receiveA;
  });
  run.step("exit name text", KVCC_WARNING, [&] {
    receiveB = KvoStr("receiveB");
    return &receiveB;
  });
  const KvoStr* receiveNames[] = {&receiveA, &receiveB};
  run.step("KvoChl::setReceiveExitNames(KvoStr)", KVCC_FAILED, [&] {
    return outcome(channel->setReceiveExitNames(2, receiveNames), *channel);
  });
  std::optional<KvoChl> channelCopy;
  run.step("KvoChl(const KvoChl&)", KVCC_FAILED, [&] {
    channelCopy.emplace(*channel);
    return &*channelCopy;
  });
  std::optional<KvoChl> channelAssignedSlot;
  KvoChl& channelAssigned = construct(run, "KvoChl() to assign to", channelAssignedSlot);
  run.step("KvoChl::operator=", KVCC_FAILED, [&] {
    channelAssigned = *channel;
    return &channelAssigned;
  });
  KvoStr first;
  KvoStr second;
  KvoStr* read[] = {&first, &second};
  run.step("KvoChl::sendExitNames", KVCC_FAILED, [&] {
    return outcome(channelCopy->sendExitNames(2, read), *channelCopy);
  });
  KvoStr channelName;
  run.step("KvoChl::channelName", KVCC_FAILED, [&] {
    channelName = channelAssigned.channelName();
    return &channelName;
  });

  const kvoi_test::UncountedAllocations uncounted;
  if (run.clean()) {
    EXPECT_EQ(text(first), "sendexit1");
    EXPECT_EQ(text(second), "sendexit2");
    EXPECT_EQ(text(channelName), "ORDERS.SVRCONN");
    EXPECT_EQ(channelAssigned.receiveExitCount(), 2);
    EXPECT_TRUE(token == KvoBin(std::string(16, '\0').data(), 16));
  }
  for (const KvoChl* c : {&*channel, &*channelCopy, &channelAssigned}) {
    expectSound(*c, "channel definition", run);
  }
  for (const KvoGmo3* o : {&*options3, &*options3Copy, &options3Assigned}) {
    expectSound(*o, "get-message options", run);
    if (o->KVGMO() == nullptr) {
      EXPECT_TRUE(hasCodes(*o, KVCC_FAILED, KVRC_OUT_OF_STORAGE)) << "allocation " << run.failing();
    }
  }
  expectSound(optionsCopy, "get-message options", run);
  expectSound(resolved, "resolved queue name", run);
  expectSound(token, "message token", run);
  expectSound(first, "exit name", run);
  expectSound(second, "exit name", run);
}

// A message saved as bytes, loaded as a copy and in place, and each walked
// with the chain reader.
void messageBytes(SweepRun& run) {
  KvoMsg message;
  KvoStr payload;
  construct(run, "payload for bytes", payload, "order 4711");
  KvoDlh header;
  header.setDestinationQueueName("ORDERS.IN");
  write(run, "write string for bytes", message, payload);
  write(run, "write KvoDlh for bytes", message, header);
  KvoMsgBytes saved;
  run.step("KvoMsgBytes::write", KVCC_FAILED, [&] {
    return outcome(saved.write(message), saved);
  });
  if (saved.length() == 0) {
    return;
  }
  KvoMsg copy;
  KvoMsgBytes loader;
  run.step("KvoMsgBytes::read", KVCC_FAILED, [&] {
    return outcome(loader.read(saved.bytes(), saved.length(), copy), loader);
  });
  KvoMsg inPlace;
  EXPECT_TRUE(loader.adopt(saved.bytes(), saved.length(), inPlace));
  for (KvoMsg* loaded : {&copy, &inPlace}) {
    KvoChain chain(0);
    bool more = true;
    while (more) {
      run.step("KvoChain::next", KVCC_FAILED, [&] {
        more = chain.next(*loaded);
        return &chain;
      });
      if (chain.item() != nullptr) {
        expectSound(*chain.item(), "item of the chain", run);
      }
    }
    expectSound(*loaded, "message from bytes", run);
    if (run.clean()) {
      EXPECT_FALSE(chain.failed());
      ASSERT_NE(chain.itemAs<KvoStr>(), nullptr);
      EXPECT_EQ(kvoi_test::text(*chain.itemAs<KvoStr>()), "order 4711");
    }
  }

  // Bytes written again as the data of a message that lies in them: they
  // grow into storage of their own, which frees the storage the message used.
  KvoMsg aliased;
  ASSERT_TRUE(aliased.useFullBuffer(saved.bytes(), saved.length()));
  const unsigned length = saved.length();
  run.step("KvoMsgBytes::write of its own bytes", KVCC_FAILED, [&] {
    return outcome(saved.write(aliased), saved);
  });
  if (run.clean()) {
    EXPECT_EQ(saved.length(), KVMD_LENGTH + length);
  }
}

// Moves of every class that owns storage, in whatever state a failure left
// each object: they take no storage, so no armed failure can meet them, and
// both the moved and the emptied object stay sound and usable.
void moves(SweepRun& run) {
  KvoMsg message;
  KvoStr payload;
  construct(run, "payload to move", payload, "order 4711");
  write(run, "write string to move", message, payload);
  KvoMsgBytes saved;
  run.step("KvoMsgBytes::write to move", KVCC_FAILED, [&] {
    return outcome(saved.write(message), saved);
  });
  std::optional<KvoBin> bytes;
  run.step("KvoBin to move", KVCC_FAILED, [&] {
    bytes.emplace(kToken16, sizeof kToken16);
    return &*bytes;
  });
  std::optional<KvoTih> tih;
  construct(run, "KvoTih() to move", tih);
  std::optional<KvoGmo3> options;
  construct(run, "KvoGmo3() to move", options);
  std::optional<KvoChl> channel;
  construct(run, "KvoChl() to move", channel);
  const char* names[] = {"sendexit1"};
  run.step("KvoChl::setSendExitNames to move", KVCC_FAILED, [&] {
    return outcome(channel->setSendExitNames(1, names), *channel);
  });

  const long before = kvoi_test::allocationsCounted();
  std::vector<KvoMsg> messages;
  messages.reserve(1);
  messages.push_back(std::move(message));
  messages.emplace_back(std::move(messages.front()));
  message = std::move(messages.back());
  KvoMsgBytes savedMoved(std::move(saved));
  saved = std::move(savedMoved);
  KvoBin bytesMoved(std::move(*bytes));
  *bytes = std::move(bytesMoved);
  KvoTih tihMoved(std::move(*tih));
  *tih = std::move(tihMoved);
  KvoGmo3 optionsMoved(std::move(*options));
  *options = std::move(optionsMoved);
  KvoChl channelMoved(std::move(*channel));
  *channel = std::move(channelMoved);
  EXPECT_EQ(kvoi_test::allocationsCounted(), before) << "a move took storage, allocation "
                                                     << run.failing();

  const kvoi_test::UncountedAllocations uncounted;
  if (run.clean()) {
    EXPECT_EQ(kvoi_test::messageBytes(message), "order 4711");
    EXPECT_EQ(saved.length(), KVMD_LENGTH + 10);
    EXPECT_EQ(bytes->dataLength(), sizeof kToken16);
    EXPECT_EQ(channel->sendExitCount(), 1);
  }
  for (const KvoMsg* m : {&message, &messages.front(), &messages.back()}) {
    expectSound(*m, "moved message", run);
  }
  expectSound(*bytes, "moved byte string", run);
  expectSound(bytesMoved, "emptied byte string", run);
  expectSound(*channel, "moved channel definition", run);
  // An emptied object keeps its codes: none of its own says 2071.
  EXPECT_EQ(channelMoved.KVCD(), nullptr);
  const KvoErr* others[] = {&saved, &savedMoved, &channelMoved, &*tih,
                            &tihMoved, &*options, &optionsMoved};
  for (const KvoErr* object : others) {
    expectSound(*object, "moved object", run);
  }
  // The emptied objects take storage again.
  EXPECT_TRUE(messages.front().write(3, "new"));
  EXPECT_TRUE(bytesMoved.set("new", 3));
  tihMoved = KvoTih();
  EXPECT_TRUE(tihMoved.setTransactionIdentifier("NEW"));
}

// The copy-free path: headers written into the room in front of the data
// and the descriptor written in front of them take no storage, nor does the
// reference header with views; the reference header's view setters copy,
// and a header too large for the room left moves the data within the
// storage.
void copyFreePath(SweepRun& run) {
  std::vector<char> storage(KVMD_LENGTH + sizeof(KVDLH) + sizeof(KVRMH) + 12 + 10 + 400);
  KvoMsgRoom message;
  EXPECT_TRUE(message.useStorageWithRoom(storage.data(), static_cast<unsigned>(storage.size()),
                                         KVMD_LENGTH + sizeof(KVDLH) + sizeof(KVRMH) + 12));
  EXPECT_TRUE(message.write(10, "order 4711"));
  KvoRfhView view;
  view.setSourceName("out/4711.csv");
  write(run, "write KvoRfhView into the room", message, view);
  KvoDlh dlh;
  EXPECT_TRUE(dlh.setDestinationQueueNameView("ORDERS.IN"));
  write(run, "write KvoDlh into the room", message, dlh);
  KvoMsgBytes bytes;
  const char* start = nullptr;
  unsigned length = 0;
  run.step("KvoMsgBytes::writeInFront", KVCC_FAILED, [&] {
    static_cast<void>(bytes.writeInFront(message, start, length));
    return &bytes;
  });
  KvoRfh copies;
  run.step("KvoRfh::setSourceNameView", KVCC_FAILED, [&] {
    static_cast<void>(copies.setSourceNameView("out/4711.csv"));
    return &copies;
  });
  // More than the room left: the header moves the data.
  KvoRfh large;
  run.step("KvoRfh::setDestinationNameView", KVCC_FAILED, [&] {
    static_cast<void>(large.setDestinationNameView(std::string(200, 'd')));
    return &large;
  });
  write(run, "write a header larger than the room", message, large);
  expectSound(message, "message with room", run);

  const kvoi_test::UncountedAllocations uncounted;
  if (run.clean()) {
    EXPECT_EQ(length, KVMD_LENGTH + sizeof(KVDLH) + sizeof(KVRMH) + 12 + 10);
    EXPECT_EQ(text(copies.sourceName()), "out/4711.csv");
    EXPECT_TRUE(message.setDataOffset(0));
    KvoRfh outer;
    KvoDlh middle;
    KvoRfhView inner;
    EXPECT_TRUE(message.readItem(outer));
    EXPECT_EQ(text(outer.destinationName()), std::string(200, 'd'));
    EXPECT_TRUE(message.readItem(middle));
    EXPECT_TRUE(message.readItem(inner));
    EXPECT_EQ(inner.sourceName(), "out/4711.csv");
    EXPECT_EQ(message.dataLength(), 10u);
  }
}

// Automatic buffers with room in front: a grown buffer takes a header into
// its room without storage; the descriptor goes in front of its data; a
// short buffer gets the room for it by moving its data into new storage.
void automaticRoom(SweepRun& run) {
  KvoMsg message;
  run.step("grow an automatic buffer", KVCC_FAILED,
           [&] { return outcome(message.moreBytes(2048), message); });
  run.step("write into the grown buffer", KVCC_FAILED,
           [&] { return outcome(message.write(10, "order 4711"), message); });
  KvoDlh dlh;
  EXPECT_TRUE(dlh.setDestinationQueueNameView("ORDERS.IN"));
  write(run, "write KvoDlh into an automatic buffer's room", message, dlh);
  KvoMsgBytes bytes;
  const char* start = nullptr;
  unsigned length = 0;
  run.step("KvoMsgBytes::writeInFront of a grown buffer", KVCC_FAILED,
           [&] { return outcome(bytes.writeInFront(message, start, length), bytes); });
  expectSound(message, "grown automatic message", run);

  KvoMsg small;
  run.step("write into a short automatic buffer", KVCC_FAILED,
           [&] { return outcome(small.write(3, "abc"), small); });
  KvoMsgBytes smallBytes;
  const char* smallStart = nullptr;
  unsigned smallLength = 0;
  run.step("KvoMsgBytes::writeInFront of a short buffer", KVCC_FAILED, [&] {
    return outcome(smallBytes.writeInFront(small, smallStart, smallLength), smallBytes);
  });
  expectSound(small, "short automatic message", run);

  const kvoi_test::UncountedAllocations uncounted;
  if (run.clean()) {
    KvoMsgBytes copied;
    EXPECT_TRUE(copied.write(message));
    EXPECT_EQ(std::string(start, length), std::string(copied.bytes(), copied.length()));
    EXPECT_TRUE(copied.write(small));
    EXPECT_EQ(std::string(smallStart, smallLength),
              std::string(copied.bytes(), copied.length()));
  }
}

void scenario(SweepRun& run) {
  strings(run);
  bytesAndTracker(run);
  chainOfHeaders(run);
  copyFreePath(run);
  automaticRoom(run);
  dataItems(run);
  messageBytes(run);
  optionsAndChannels(run);
  moves(run);
}

TEST(FaultSweep, EveryAllocationFailureIsReportedAndLeavesEveryObjectSound) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  long runs = 0;
  long allocations = 0;
  for (long failing = 1;; ++failing) {
    bool failed = false;
    std::string failedStep;
    {
      kvoi_test::FailingAllocation armed(failing);
      SweepRun run(failing);
      scenario(run);
      failed = kvoi_test::allocationFailed();
      allocations = kvoi_test::allocationsCounted();
      failedStep = run.failedStep();
    }
    ++runs;
    EXPECT_EQ(KVOI_SWEEP_LEAK_CHECK(), 0) << "leak after the failure of allocation " << failing
                                          << " in " << failedStep;
    if (!failed) {
      break;
    }
    // Every allocation of the scenario happens inside one of its steps.
    EXPECT_FALSE(failedStep.empty()) << "allocation " << failing << " failed outside a step";
  }
  RecordProperty("allocation_sites", std::to_string(allocations));
  RecordProperty("runs", std::to_string(runs));
  std::printf("fault sweep: %ld allocation sites reached, %ld runs\n", allocations, runs);
  EXPECT_GT(allocations, 50);
}

// Found by the sweep: a copy whose automatic buffer cannot grow used to end
// with the warning 6115 over an empty or partial message, so the lost data
// passed for a truncation.
TEST(FaultSweep, MessageCopyWithoutStorageFailsInsteadOfWarning) {
  KVOI_REQUIRE_ALLOCATION_FAILURES();
  KvoMsg source;
  ASSERT_TRUE(source.write(11, "hello world"));
  KvoMsg target;
  ASSERT_TRUE(target.write(4, "keep"));
  {
    kvoi_test::FailingAllocation failing(1);
    target = source;
  }
  EXPECT_TRUE(hasCodes(target, KVCC_FAILED, KVRC_OUT_OF_STORAGE));
  EXPECT_EQ(kvoi_test::messageBytes(target), "keep");

  std::optional<KvoMsg> copy;
  {
    kvoi_test::FailingAllocation failing(1);
    copy.emplace(source);
  }
  EXPECT_TRUE(hasCodes(*copy, KVCC_FAILED, KVRC_OUT_OF_STORAGE));
  EXPECT_EQ(copy->messageLength(), 0u);
  EXPECT_EQ(copy->dataOffset(), 0u);
}

} // namespace
