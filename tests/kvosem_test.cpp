#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <kvoi/kvosem.hpp>

#if defined(__SANITIZE_THREAD__)
#define KVOI_TEST_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KVOI_TEST_THREAD_SANITIZER 1
#endif
#endif

namespace {

TEST(KvoSem, LockAndUnlockSucceed) {
  KvoSem sem;
  EXPECT_TRUE(sem.lock());
  EXPECT_TRUE(sem.unlock());
  EXPECT_TRUE(sem.lock());
  EXPECT_TRUE(sem.unlock());
}

TEST(KvoSem, OwnerLocksAgainWithoutBlockingAndReleasesAfterAsManyUnlocks) {
  KvoSem sem;
  ASSERT_TRUE(sem.lock());
  ASSERT_TRUE(sem.lock());
  ASSERT_TRUE(sem.lock());
  EXPECT_TRUE(sem.unlock());
  EXPECT_TRUE(sem.unlock());
  EXPECT_TRUE(sem.unlock());

  // Fully released: another thread gets it without waiting for this one.
  bool otherLocked = false;
  std::thread other([&] {
    otherLocked = sem.lock();
    otherLocked = sem.unlock() && otherLocked;
  });
  other.join();
  EXPECT_TRUE(otherLocked);
}

// One unlock of a lock taken twice must not release it: the other thread may
// take it only after the owner's last unlock.
TEST(KvoSem, ReenteredLockStaysHeldUntilTheLastUnlock) {
  KvoSem sem;
  std::atomic<bool> waiting{false};
  std::atomic<bool> acquired{false};
  ASSERT_TRUE(sem.lock());
  ASSERT_TRUE(sem.lock());
  ASSERT_TRUE(sem.unlock());

  std::thread other([&] {
    waiting = true;
    if (sem.lock()) {
      acquired = true;
      EXPECT_TRUE(sem.unlock());
    }
  });
  while (!waiting) {
    std::this_thread::yield();
  }
  // Give the other thread many chances to get in, should the lock be free.
  for (int i = 0; i < 10000 && !acquired; ++i) {
    std::this_thread::yield();
  }
  EXPECT_FALSE(acquired);
  ASSERT_TRUE(sem.unlock());
  other.join();
  EXPECT_TRUE(acquired);
}

// A plain counter that only the lock protects: any lapse shows up as a lost
// increment, and as a data race under ThreadSanitizer. Every other round
// re-enters the lock, so that re-entry is exercised under contention too.
TEST(KvoSem, SerialisesManyThreads) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 20000;
  KvoSem sem;
  long counter = 0;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        const bool nested = round % 2 == 1;
        if (!sem.lock() || (nested && !sem.lock())) {
          ++failures;
          return;
        }
        ++counter;
        if ((nested && !sem.unlock()) || !sem.unlock()) {
          ++failures;
          return;
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(counter, static_cast<long>(kThreads) * kRounds);
}

#if !defined(_WIN32)
// A recursive mutex knows its owner: another thread cannot release it, and
// the owner still holds it afterwards.
TEST(KvoSem, UnlockByAThreadThatDoesNotHoldTheLockIsRefused) {
#if defined(KVOI_TEST_THREAD_SANITIZER)
  GTEST_SKIP() << "ThreadSanitizer reports the misuse that this test makes on purpose";
#endif
  KvoSem sem;
  ASSERT_TRUE(sem.lock());
  bool released = true;
  std::thread other([&] { released = sem.unlock(); });
  other.join();
  EXPECT_FALSE(released);
  EXPECT_TRUE(sem.unlock());
  EXPECT_FALSE(sem.unlock());
}
#endif

} // namespace
