// Writes a message file whose data are a chain of COUNT dead-letter headers in
// front of nothing, for the tests of kvomsg on long chains:
//   kvomsg_make_chain FILE COUNT
// Each header is 172 bytes and names the next as its format; the last names
// none. Building such a chain header by header would move the whole data for
// each one, so the file is written from two headers that the library built.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <kvoi/kvodlh.hpp>
#include <kvoi/kvomsg.hpp>

namespace {

int fail(const char* why) {
  std::fprintf(stderr, "kvomsg_make_chain: %s\n", why);
  return 1;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    return fail("usage: kvomsg_make_chain FILE COUNT");
  }
  const long count = std::atol(argv[2]);
  if (count < 1) {
    return fail("COUNT must be 1 or more");
  }
  // The outer of two headers names the inner one; the inner names nothing.
  KvoMsg message;
  KvoDlh inner;
  KvoDlh outer;
  inner.setDestinationQueueName("CHAIN.END");
  outer.setDestinationQueueName("CHAIN.LINK");
  if (!message.writeItem(inner) || !message.writeItem(outer) ||
      message.messageLength() != 2 * sizeof(KVDLH)) {
    return fail("the library did not build the two headers");
  }
  const char* data = message.bufferPointer();
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    return fail("cannot create the file");
  }
  bool written = std::fwrite(message.KVMD(), sizeof(KVMD), 1, file) == 1;
  for (long at = 1; written && at < count; ++at) {
    written = std::fwrite(data, sizeof(KVDLH), 1, file) == 1;
  }
  written = written && std::fwrite(data + sizeof(KVDLH), sizeof(KVDLH), 1, file) == 1;
  return std::fclose(file) == 0 && written ? 0 : fail("cannot write the file");
}
