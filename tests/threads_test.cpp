#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <kvoi/internal/entry_probe.hpp>
#include <kvoi/kvoi.hpp>

#include "support/message_fixture.hpp"

// Many threads use the library at once, each with objects of its own, while
// they share what the library shares between them: the library-wide lock and
// the fixed-width writers' pair of codes, the class-wide supported versions
// and default records, and the entry routine's thread-end counting. Built with
// ThreadSanitizer (the tsan preset) this suite shows data races; in every
// build it checks that no thread sees another's outcome.
//
// The suites run in the order written: the first meets the library-wide lock
// before anything else in the process has created it, and the second builds
// the default descriptor.

namespace {

constexpr int kThreads = 8;

// Holds the threads back until all of them are ready, so that they reach the
// library together.
class StartingLine {
public:
  explicit StartingLine(int threads) : waiting_(threads) {}

  void wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (--waiting_ == 0) {
      ready_.notify_all();
    } else {
      ready_.wait(lock, [this] { return waiting_ == 0; });
    }
  }

private:
  std::mutex mutex_;
  std::condition_variable ready_;
  int waiting_;
};

// Runs work(thread index) on kThreads threads started together, each of which
// announces its start to the library where the platform does not. Each thread
// reports its findings as text (empty when all was well), so that the
// assertions are made here, on the test's own thread.
std::vector<std::string> onManyThreads(const std::function<std::string(int)>& work) {
  StartingLine line(kThreads);
  std::vector<std::string> findings(kThreads);
  std::vector<std::thread> threads;
  for (int index = 0; index < kThreads; ++index) {
    threads.emplace_back([&, index] {
#if !defined(_WIN32)
      kvoMainThreadAttach();
#endif
      line.wait();
      findings[index] = work(index);
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  return findings;
}

void expectNoFindings(const std::vector<std::string>& findings) {
  for (std::size_t index = 0; index < findings.size(); ++index) {
    EXPECT_EQ(findings[index], "") << "thread " << index;
  }
}

std::string text(const KvoStr& string) {
  const char* characters = string;
  return characters != nullptr ? characters : "";
}

bool codesAre(const KvoErr& object, long completion, long reason) {
  return object.completionCode() == completion && object.reasonCode() == reason;
}

// One copy into a caller's field under the library-wide lock: its codes must
// report this copy alone, whatever the other threads' writers report.
std::string copyIntoField(const char* value, unsigned width, bool truncates) {
  KvoStr string(value);
  std::vector<char> field(width);
  if (!string.copyOut(field.data(), width, ' ')) {
    return "copyOut failed";
  }
  if (truncates ? !codesAre(string, KVCC_WARNING, KVRC_DATA_TRUNCATED)
                : !codesAre(string, KVCC_OK, KVRC_NONE)) {
    return std::string("codes of another copy seen for '") + value + "'";
  }
  std::string expected(value);
  expected.resize(width, ' ');
  if (std::string(field.data(), width) != expected) {
    return std::string("field wrong for '") + value + "'";
  }
  return "";
}

TEST(Threads, LibraryLockIsCreatedOnceWhenManyThreadsFirstUseIt) {
  expectNoFindings(onManyThreads([](int index) {
    // Half of the threads truncate, the other half do not.
    return index % 2 == 0 ? copyIntoField("abcdefghij", 4, true)
                          : copyIntoField("abc", 8, false);
  }));
}

// Settings are made before the threads start, as their contract asks; the
// threads then read them and the default records while they construct.
TEST(Threads, ClassWideSettingsAreReadWhileObjectsAreConstructed) {
  KvoMsg::setVersionSupported(1);
  KvoGmo::setVersionSupported(1);
  KvoGmo3::setVersionSupported(2);
  const std::vector<std::string> findings = onManyThreads([](int) -> std::string {
    for (int round = 0; round < 100; ++round) {
      KvoMsg message;
      const KVMD& descriptor = *message.KVMD();
      if (descriptor.version != 1 || std::memcmp(descriptor.structureId, "MD  ", 4) != 0 ||
          descriptor.encoding != 546 || std::memcmp(descriptor.format, "        ", 8) != 0 ||
          descriptor.field12 != 8 || descriptor.field348 != 1 || descriptor.field360 != -1) {
        return "default descriptor wrong";
      }
      KvoGmo options;
      KvoGmo3 options3;
      if (options.KVGMO()->version != 1 || options3.KVGMO() == nullptr ||
          options3.KVGMO()->version != 2 || options3.KVGMO()->field96 != -1 ||
          options.KVGMO()->field72 != 3) {
        return "default get-message options wrong";
      }
      KvoMsg copy(message);
      if (copy.KVMD()->version != 1) {
        return "copied descriptor wrong";
      }
    }
    return "";
  });
  KvoMsg::setVersionSupported(2);
  KvoGmo::setVersionSupported(2);
  KvoGmo3::setVersionSupported(3);
  expectNoFindings(findings);
}

// Texts that set each thread's objects apart; the long ones are cut by the
// fixed-width setters, which report into the library-wide pair without the lock.
std::string threadText(const char* what, int index, int round) {
  return std::string(what) + "." + std::to_string(index) + "." + std::to_string(round);
}

// A chain of every header over a string, built, copied, assigned and read back
// by one thread.
std::string chainRoundTrip(int index, int round) {
  const std::string payloadText = threadText("payload of thread", index, round);
  const std::string queue = threadText("QUEUE", index, round);
  const std::string longName(60, static_cast<char>('a' + index));

  KvoMsg message;
  KvoStr payload(payloadText.c_str());
  KvoDlh dlh;
  dlh.setDestinationQueueName(queue.c_str());
  dlh.setPutApplicationName(longName.c_str());
  KvoTih tih;
  if (!tih.setTransactionIdentifier(longName.c_str())) {
    return "setting the transaction identifier failed";
  }
  KvoHih hih;
  hih.setAuthenticator(queue.c_str());
  KvoWih wih;
  wih.setServiceName(longName.c_str());
  KvoRfh rfh;
  rfh.setSourceName(queue.c_str());
  rfh.setDestinationName(payloadText.c_str());
  rfh.setReferenceType(longName.c_str());
  if (!message.writeItem(payload) || !message.writeItem(dlh) || !message.writeItem(tih) ||
      !message.writeItem(hih) || !message.writeItem(wih) || !message.writeItem(rfh)) {
    return "writing the chain failed";
  }

  KvoMsg copy(message);
  KvoMsg assigned;
  assigned = copy;
  if (kvoi_test::messageBytes(assigned) != kvoi_test::messageBytes(message)) {
    return "copied message differs";
  }
  if (!assigned.setDataOffset(0)) {
    return "rewinding the copy failed";
  }
  KvoRfh rfhRead;
  KvoWih wihRead;
  KvoHih hihRead;
  KvoTih tihRead;
  KvoDlh dlhRead;
  KvoStr payloadRead;
  if (!assigned.readItem(rfhRead) || !assigned.readItem(wihRead) ||
      !assigned.readItem(hihRead) || !assigned.readItem(tihRead) ||
      !assigned.readItem(dlhRead) || !assigned.readItem(payloadRead)) {
    return "reading the chain failed";
  }
  if (text(payloadRead) != payloadText || text(dlhRead.destinationQueueName()) != queue ||
      text(dlhRead.putApplicationName()) != longName.substr(0, 28) ||
      text(tihRead.transactionIdentifier()) != longName.substr(0, 4) ||
      text(hihRead.authenticator()) != queue.substr(0, 8) ||
      text(wihRead.serviceName()) != longName.substr(0, 32) ||
      text(rfhRead.sourceName()) != queue || text(rfhRead.destinationName()) != payloadText ||
      text(rfhRead.referenceType()) != longName.substr(0, 8)) {
    return "chain read back wrong";
  }
  // The setters' truncations went to the pair, never to the objects.
  for (const KvoErr* object : {static_cast<const KvoErr*>(&dlh), static_cast<const KvoErr*>(&tih),
                               static_cast<const KvoErr*>(&wih), static_cast<const KvoErr*>(&rfh)}) {
    if (!codesAre(*object, KVCC_OK, KVRC_NONE)) {
      return "a setter's truncation reached its object";
    }
  }
  return "";
}

// A trigger in character form takes the library-wide lock once per field.
std::string triggerForm(int index, int round) {
  KvoTrg trigger;
  const std::string queue = threadText("TRIGGER.QUEUE", index, round);
  trigger.setQueueName(queue.c_str());
  trigger.setApplicationType(index * 100 + round);
  KVTMC2 form;
  if (!trigger.copyOut(&form) || !codesAre(trigger, KVCC_OK, KVRC_NONE)) {
    return "character form failed";
  }
  std::string expected = queue;
  expected.resize(48, ' ');
  if (std::string(form.queueName, 48) != expected) {
    return "character form holds another thread's text";
  }
  return "";
}

// A channel definition's exit lists and its truncation warnings stay its own.
std::string channelLists(int index, int round) {
  KvoChl channel;
  const std::string first = threadText("exit", index, round);
  const std::string second(200, static_cast<char>('A' + index));
  const char* names[] = {first.c_str(), second.c_str()};
  if (!channel.setSendExitNames(2, names) ||
      !codesAre(channel, KVCC_WARNING, KVRC_DATA_TRUNCATED)) {
    return "exit names not set with their own warning";
  }
  KvoChl copy(channel);
  KvoStr read[2];
  KvoStr* into[] = {&read[0], &read[1]};
  if (!copy.sendExitNames(2, into) || text(read[0]) != first ||
      text(read[1]) != second.substr(0, 128)) {
    return "exit names read back wrong";
  }
  return "";
}

TEST(Threads, EachThreadWorksOnItsOwnObjectsBesideTheSharedWriters) {
  expectNoFindings(onManyThreads([](int index) -> std::string {
    for (int round = 0; round < 100; ++round) {
      std::string finding = chainRoundTrip(index, round);
      if (finding.empty()) {
        finding = triggerForm(index, round);
      }
      if (finding.empty()) {
        finding = channelLists(index, round);
      }
      // Copies under the lock right after this thread's own unlocked
      // truncations, and beside the other threads' ones.
      if (finding.empty()) {
        finding = copyIntoField("abc", 8, false);
      }
      if (finding.empty()) {
        finding = copyIntoField("abcdefghijkl", 6, true);
      }
      if (!finding.empty()) {
        return finding + " in round " + std::to_string(round);
      }
    }
    return "";
  }));
}

// The thread-end hook runs on each ending thread; the counts are kept for all.
TEST(Threads, ThreadEndsAreCountedWhenManyThreadsEndTogether) {
  kvoi_internal::MainCounts before;
  kvoMainCounts(&before);
  expectNoFindings(onManyThreads([](int) { return std::string(); }));
  kvoi_internal::MainCounts after;
  kvoMainCounts(&after);
  EXPECT_GE(after.threadEnds - before.threadEnds, static_cast<std::uint32_t>(kThreads));
  EXPECT_GE(after.startedThreadEnds - before.startedThreadEnds,
            static_cast<std::uint32_t>(kThreads));
}

} // namespace
