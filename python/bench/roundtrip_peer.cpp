// The C++ side of the Python round-trip benchmark (roundtrip.py): the same
// round trip as the Python one, step for step, timed here.
//
//   kvoi_python_bench_peer SIZE ROUNDS
//
// prints the nanoseconds per round trip and, when copy_counter is preloaded,
// the large copies per round trip.
#include <dlfcn.h>

#include <kvoi/kvobin.hpp>
#include <kvoi/kvochain.hpp>
#include <kvoi/kvodlh.hpp>
#include <kvoi/kvomsg.hpp>
#include <kvoi/kvomsgbytes.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Build with a dead-letter header, save to bytes, load, walk: false when
// any step fails.
bool roundTrip(const std::vector<char>& payload) {
  KvoBin data(payload.data(), static_cast<unsigned>(payload.size()));
  KvoMsg message;
  if (!message.writeItem(data)) {
    return false;
  }
  KvoDlh header;
  header.setDestinationQueueName("ORDERS.IN");
  header.setDestinationQueueManagerName("QM.EAST");
  header.setPutApplicationName("bench");
  header.setPutDate("20261224");
  header.setPutTime("13450000");
  if (!message.writeItem(header)) {
    return false;
  }
  KvoMsgBytes saved;
  if (!saved.write(message)) {
    return false;
  }
  KvoMsg loaded;
  KvoMsgBytes reader;
  if (!reader.read(saved.bytes(), saved.length(), loaded)) {
    return false;
  }
  KvoChain chain(0);
  unsigned items = 0;
  unsigned dataLength = 0;
  while (chain.next(loaded)) {
    ++items;
    if (const KvoBin* bytes = chain.itemAs<KvoBin>()) {
      dataLength = bytes->dataLength();
    }
  }
  return !chain.failed() && items == 2 && dataLength == payload.size();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SIZE ROUNDS\n", argv[0]);
    return 2;
  }
  const std::vector<char> payload(std::strtoul(argv[1], nullptr, 10), 'x');
  const unsigned long rounds = std::strtoul(argv[2], nullptr, 10);
  auto* copies = reinterpret_cast<unsigned long (*)()>(dlsym(RTLD_DEFAULT, "kvoi_large_copies"));
  const unsigned long copiesBefore = copies != nullptr ? copies() : 0;
  const auto start = std::chrono::steady_clock::now();
  for (unsigned long i = 0; i < rounds; ++i) {
    if (!roundTrip(payload)) {
      std::fprintf(stderr, "the round trip failed\n");
      return 1;
    }
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const double nanoseconds =
      std::chrono::duration<double, std::nano>(elapsed).count() / static_cast<double>(rounds);
  std::printf("%.1f", nanoseconds);
  if (copies != nullptr) {
    std::printf(" %.2f",
                static_cast<double>(copies() - copiesBefore) / static_cast<double>(rounds));
  }
  std::printf("\n");
  return 0;
}
