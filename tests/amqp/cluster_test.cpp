// Against a three-node cluster with a quorum queue: the node that a getter
// is connected to is stopped while it gets; the getter connects again along
// its address list, and of the messages put every one is got. The getter works
// in units of work, as an application that must lose nothing would: what it
// got in a unit that did not commit is not counted, since the broker gives
// those messages again. Messages got twice are counted and reported.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <kvoi_amqp/kvoamqp.hpp>

#include "support/broker.hpp"
#include "support/broker_script.hpp"

namespace {

using kvoi_test::Broker;
using Clock = std::chrono::steady_clock;

constexpr int kMessages = 10000;
// A confirmed put to a quorum queue waits for the cluster to write it: putters
// side by side let the broker write theirs together.
constexpr int kPutters = 4;
constexpr std::size_t kUnit = 100;
// The node is stopped once this many messages are committed.
constexpr int kStopAfter = kMessages / 3;
constexpr auto kDeadline = std::chrono::seconds(150);
// Once every message is put, how long the getter waits for the missing ones.
constexpr auto kQuietAfterPuts = std::chrono::seconds(20);

std::string textOf(const KvoStr& text) {
  const char* characters = text;
  return characters == nullptr ? std::string() : characters;
}

struct Putter {
  int retries = 0;
  std::string failure;
};

// Puts the messages first, first + kPutters, ... below kMessages, each one's
// number as its data, through nodes 3 and 2 (or 2 and 3), which stay up; a
// put that fails is put again (the broker may have kept the first: the getter
// counts duplicates).
void put(const Broker& broker, const std::string& queueName, const int first, Putter& putter) {
  KvoChl channel = kvoi_test::channelFor(broker);
  const int nodes[2] = {first % 2 == 0 ? 3 : 2, first % 2 == 0 ? 2 : 3};
  const std::string addresses =
      kvoi_test::nodeConnection(broker, nodes[0]) + "," + kvoi_test::nodeConnection(broker, nodes[1]);
  KvoAmqpConnection connection;
  KvoAmqpQueue queue;
  if (!channel.setConnectionName(addresses.c_str()) ||
      !connection.connect(channel, kvoi_test::optionsFor(broker)) ||
      !queue.open(connection, queueName.c_str())) {
    putter.failure = "the putter could not start: " + std::to_string(queue.reasonCode()) + " " +
                     std::to_string(connection.reasonCode());
    return;
  }
  const Clock::time_point deadline = Clock::now() + kDeadline;
  for (int number = first; number < kMessages;) {
    const std::string data = std::to_string(number);
    KvoMsg message;
    if (!message.write(static_cast<unsigned>(data.size()), data.c_str())) {
      putter.failure = "message " + data + " could not be written";
      return;
    }
    if (queue.put(message)) {
      number += kPutters;
    } else if (Clock::now() > deadline) {
      putter.failure = "message " + data + " not put: " + std::to_string(queue.reasonCode());
      return;
    } else {
      ++putter.retries;
    }
  }
}

struct Getter {
  std::vector<int> timesGot = std::vector<int>(kMessages, 0);
  std::atomic<int> committed{0};
  int duplicates = 0;
  int unitsLost = 0;
  unsigned long reconnects = 0;
  std::mutex addressLock;
  std::string addressAtStop; // where the getter was connected when kStopAfter was reached
  std::string addressAtEnd;
  std::string failure;
  std::atomic<bool> done{false};
};

void get(const Broker& broker, const std::string& queueName, const std::atomic<bool>& putsDone,
         Getter& getter) {
  KvoAmqpConnection connection;
  KvoAmqpQueue queue;
  if (!connection.connect(kvoi_test::channelFor(broker), kvoi_test::optionsFor(broker)) ||
      !queue.open(connection, queueName.c_str())) {
    getter.failure = "the getter could not start: " + std::to_string(queue.reasonCode()) + " " +
                     std::to_string(connection.reasonCode());
    return;
  }
  KvoGmo gmo;
  gmo.setSyncPointParticipation(1);
  std::vector<int> unit;
  const auto commit = [&] {
    if (connection.commit()) {
      for (const int number : unit) {
        getter.duplicates += getter.timesGot[number]++ > 0 ? 1 : 0;
      }
      getter.committed += static_cast<int>(unit.size());
    } else {
      ++getter.unitsLost;
    }
    unit.clear();
  };
  const Clock::time_point deadline = Clock::now() + kDeadline;
  Clock::time_point lastGot = Clock::now();
  while (Clock::now() < deadline) {
    if (getter.committed >= kStopAfter && getter.addressAtStop.empty()) {
      const std::lock_guard<std::mutex> lock(getter.addressLock);
      getter.addressAtStop = textOf(connection.connectedAddress());
    }
    KvoMsg message;
    if (queue.get(message, gmo, 500)) {
      const std::string data(message.bufferPointer(), message.messageLength());
      const int number = std::atoi(data.c_str());
      if (number < 0 || number >= kMessages || data != std::to_string(number)) {
        getter.failure = "a message not put by this test: " + data;
        return;
      }
      unit.push_back(number);
      lastGot = Clock::now();
      if (unit.size() == kUnit) {
        commit();
      }
    } else if (queue.reasonCode() == KVRC_AMQP_NO_MESSAGE) {
      if (!unit.empty()) {
        commit();
      } else if (putsDone) {
        int missing = 0;
        for (const int times : getter.timesGot) {
          missing += times == 0 ? 1 : 0;
        }
        if (missing == 0 || Clock::now() - lastGot > kQuietAfterPuts) {
          break;
        }
      }
    } else {
      // The connection broke: the unit is gone, the broker gives its
      // messages again, and the next get connects again.
      if (!unit.empty()) {
        unit.clear();
        ++getter.unitsLost;
      }
    }
  }
  getter.reconnects = connection.reconnectCount();
  getter.addressAtEnd = textOf(connection.connectedAddress());
}

// get, then the mark that the main thread waits on.
void getAndMark(const Broker& broker, const std::string& queueName,
                const std::atomic<bool>& putsDone, Getter& getter) {
  get(broker, queueName, putsDone, getter);
  getter.done = true;
}

TEST(ClusterTest, GetterMovesToAnotherNodeWhenItsNodeStops) {
  KVOI_REQUIRE_BROKER(broker);
  if (broker->value("KVOI_BROKER_NODES") != "3") {
    GTEST_SKIP() << "the broker of KVOI_BROKER_ENV is not a three-node cluster";
  }
  // Declared through node 1, which leads the queue: stopping it moves the
  // queue's leadership too.
  const std::string queueName = kvoi_test::uniqueQueueName("cluster");
  std::string why;
  ASSERT_TRUE(kvoi_test::declareQueue(kvoi_test::brokerAtNode(*broker, 1), queueName, why, "quorum"))
      << why;

  std::vector<Putter> putters(kPutters);
  Getter getter;
  std::atomic<int> puttersDone{0};
  std::atomic<bool> putsDone{false};
  std::vector<std::thread> putting;
  for (int first = 0; first < kPutters; ++first) {
    putting.emplace_back([&, first] {
      put(*broker, queueName, first, putters[first]);
      putsDone = ++puttersDone == kPutters;
    });
  }
  std::thread getting([&] { getAndMark(*broker, queueName, putsDone, getter); });

  // The node the getter is connected to, once it has got a third.
  std::string stoppedAddress;
  const Clock::time_point deadline = Clock::now() + kDeadline;
  while (stoppedAddress.empty() && Clock::now() < deadline && !getter.done) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::lock_guard<std::mutex> lock(getter.addressLock);
    stoppedAddress = getter.addressAtStop;
  }
  int stoppedNode = 0;
  for (int node = 1; node <= 3; ++node) {
    if (stoppedAddress == kvoi_test::nodeConnection(*broker, node)) {
      stoppedNode = node;
    }
  }
  const bool stopped = stoppedNode != 0 &&
                       kvoi_test::brokerScript(*broker, "stop-node", {std::to_string(stoppedNode)});
  for (std::thread& putter : putting) {
    putter.join();
  }
  getting.join();
  // The fixture's later suites find every node running.
  const bool restarted =
      stoppedNode == 0 || kvoi_test::brokerScript(*broker, "start-node", {std::to_string(stoppedNode)});

  int retries = 0;
  for (const Putter& putter : putters) {
    ASSERT_TRUE(putter.failure.empty()) << putter.failure;
    retries += putter.retries;
  }
  ASSERT_TRUE(getter.failure.empty()) << getter.failure;
  ASSERT_NE(stoppedNode, 0) << "the getter was on no known node: '" << stoppedAddress << "'";
  ASSERT_TRUE(stopped) << "node " << stoppedNode << " did not stop";
  EXPECT_TRUE(restarted) << "node " << stoppedNode << " did not start again";
  int missing = 0;
  for (const int times : getter.timesGot) {
    missing += times == 0 ? 1 : 0;
  }
  EXPECT_EQ(missing, 0) << "messages lost";
  EXPECT_GE(getter.reconnects, 1u);
  EXPECT_NE(getter.addressAtEnd, stoppedAddress);
  std::cout << "of " << kMessages << " messages put (" << retries << " puts again), "
            << kMessages - missing << " got, " << getter.duplicates << " got twice; node "
            << stoppedNode << " stopped, " << getter.unitsLost << " units of work lost with it, "
            << getter.reconnects << " reconnections, now on " << getter.addressAtEnd << "\n";
  testing::Test::RecordProperty("duplicates", getter.duplicates);
  testing::Test::RecordProperty("units_lost", getter.unitsLost);
  EXPECT_TRUE(kvoi_test::deleteQueue(kvoi_test::brokerAtNode(*broker, 2), queueName, why)) << why;
}

} // namespace
