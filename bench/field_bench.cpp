// Fixed-width setters, against a bounded copy with padding done by hand, and
// KvoStr::copyOut into a caller's field from several threads, against the
// same copy without the library-wide lock (KvoStr::copy).

#include <kvoi/kvodlh.hpp>
#include <kvoi/kvomsg.hpp>
#include <kvoi/kvostr.hpp>

#include <cstring>

#include "bench_registry.hpp"

namespace {

// At 24 characters the name fills half of kWidth, so the floor below copies 24 bytes and pads 24.
constexpr const char* kName = "DEAD.LETTER.QUEUE.OF.QM1";
constexpr unsigned kWidth = 48;

void fieldCopyFloor(benchmark::State& state) {
  char field[kWidth];
  for (auto _ : state) {
    const char* name = kName;
    // Hides the pointer's value from the compiler, which could otherwise work out strlen of the
    // constant at compile time and leave less work to measure.
    benchmark::DoNotOptimize(name);
    const std::size_t length = std::strlen(name);
    const std::size_t copied = length < kWidth ? length : kWidth;
    std::memcpy(field, name, copied);
    std::memset(field + copied, '\0', kWidth - copied);
    benchmark::DoNotOptimize(field);
    benchmark::ClobberMemory();
  }
}

void dlhSetDestinationQueueName(benchmark::State& state) {
  KvoDlh header;
  for (auto _ : state) {
    const char* name = kName;
    benchmark::DoNotOptimize(name);
    header.setDestinationQueueName(name);
    benchmark::ClobberMemory();
  }
}

void msgSetReplyToQueueName(benchmark::State& state) {
  KvoMsg message;
  for (auto _ : state) {
    const char* name = kName;
    benchmark::DoNotOptimize(name);
    message.setReplyToQueueName(name);
    benchmark::ClobberMemory();
  }
}

void dlhSetFormat(benchmark::State& state) {
  KvoDlh header;
  for (auto _ : state) {
    const char* format = "KVSTR";
    benchmark::DoNotOptimize(format);
    header.setFormat(format);
    benchmark::ClobberMemory();
  }
}

void strCopy(benchmark::State& state) {
  char field[kWidth];
  for (auto _ : state) {
    const char* name = kName;
    benchmark::DoNotOptimize(name);
    // Into a field of its own: cannot fail.
    static_cast<void>(KvoStr::copy(field, kWidth, name, ' '));
    benchmark::DoNotOptimize(field);
    benchmark::ClobberMemory();
  }
}

// Each thread runs this function with a name and a field of its own, so the threads share no
// object made here and can contend only over what the library itself shares.
void strCopyOut(benchmark::State& state) {
  KvoStr name(kName);
  char field[kWidth];
  for (auto _ : state) {
    if (!name.copyOut(field, kWidth, ' ')) {
      state.SkipWithError("copyOut failed");
      // SkipWithError does not leave a range-for loop by itself.
      break;
    }
    benchmark::DoNotOptimize(field);
    benchmark::ClobberMemory();
  }
}

void threaded(benchmark::internal::Benchmark* benchmark) {
  // Waiting on a lock uses little CPU time, so wall time is needed for contention to show.
  benchmark->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();
}

} // namespace

namespace kvoi_bench {

void registerFieldBenchmarks() {
  // Registered ahead of the cases measured against it, since a run gets its ratio counter only if
  // the baseline's time is already recorded.
  add("field_copy_floor", fieldCopyFloor);
  addAgainst("KvoDlh::setDestinationQueueName", dlhSetDestinationQueueName,
             "field_copy_floor");
  addAgainst("KvoMsg::setReplyToQueueName", msgSetReplyToQueueName, "field_copy_floor");
  addAgainst("KvoDlh::setFormat", dlhSetFormat, "field_copy_floor");
  add("KvoStr::copy", strCopy)->Apply(threaded);
  // Needs the same thread counts as its baseline, because times are matched by thread count too:
  // the run at 4 threads is divided by KvoStr::copy at 4 threads.
  addAgainst("KvoStr::copyOut", strCopyOut, "KvoStr::copy")->Apply(threaded);
}

} // namespace kvoi_bench
