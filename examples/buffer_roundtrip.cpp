// Writes bytes into a message buffer, moves the data pointer back and reads
// them again; then shows the codes that a failed read leaves behind.
#include <kvoi/kvoi.hpp>

#include <cstdio>

int main() {
  KvoCac buffer;
  const char greeting[] = "hello, kvoi";
  if (!buffer.write(sizeof greeting - 1, greeting)) {
    std::printf("write failed: reason %ld\n", buffer.reasonCode());
    return 1;
  }
  std::printf("wrote %u bytes; buffer %u bytes, data offset %u\n", buffer.messageLength(),
              buffer.bufferLength(), buffer.dataOffset());

  if (!buffer.setDataOffset(0)) {
    std::printf("rewind failed: reason %ld\n", buffer.reasonCode());
    return 1;
  }
  char text[sizeof greeting] = {};
  char* into = text;
  if (!buffer.read(buffer.dataLength(), into)) {
    std::printf("read failed: reason %ld\n", buffer.reasonCode());
    return 1;
  }
  std::printf("read back: \"%s\"\n", text);

  // Nothing is left after the data pointer: the next read fails and says why.
  if (!buffer.read(1, into)) {
    std::printf("reading past the end: completion %ld, reason %ld\n", buffer.completionCode(),
                buffer.reasonCode());
  }
  return 0;
}
