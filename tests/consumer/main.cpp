// A program outside the project that uses the installed library.
#include <kvoi/kvoi.hpp>

#include <cstring>

int main() {
  KvoCac buffer;
  char out[5] = {};
  char* into = out;
  if (!buffer.write(5, "hello") || !buffer.setDataOffset(0) || !buffer.read(5, into)) {
    return 1;
  }
  return std::memcmp(out, "hello", 5) == 0 ? 0 : 1;
}
