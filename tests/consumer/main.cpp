// A program outside the project that uses the installed library: a buffer
// round trip, a fixed-width field written through the library-wide lock and
// the calling thread's codes (which need the library's start-up to have run,
// also when it is linked statically), and the loaded library's version.
#include <kvoi/kvoi.hpp>

#include <cstdio>
#include <cstring>

int main() {
  KvoCac buffer;
  char out[5] = {};
  char* into = out;
  if (!buffer.write(5, "hello") || !buffer.setDataOffset(0) || !buffer.read(5, into) ||
      std::memcmp(out, "hello", 5) != 0) {
    std::puts("buffer round trip failed");
    return 1;
  }

  KvoStr text("abc");
  char field[6];
  if (!text.copyOut(field, sizeof field, ' ') || std::memcmp(field, "abc   ", 6) != 0) {
    std::printf("field copy failed: %ld %ld\n", text.completionCode(), text.reasonCode());
    return 2;
  }

  if (kvoVersionNumber() != KVOI_VERSION_NUMBER ||
      std::strcmp(kvoVersion(), KVOI_VERSION_STRING) != 0) {
    std::printf("headers of %s, library of %s\n", KVOI_VERSION_STRING, kvoVersion());
    return 3;
  }
  return 0;
}
