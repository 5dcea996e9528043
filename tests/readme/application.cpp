#include "application.hpp"

#include <vector>

namespace {

// A copy of the bytes, as storage or a transport would hand them back: never
// the sender's own buffer.
std::vector<char>& kept() {
  static std::vector<char> bytes;
  return bytes;
}

void keep(const char* bytes, unsigned length) { kept().assign(bytes, bytes + length); }

const char* giveBack(unsigned& length) {
  length = static_cast<unsigned>(kept().size());
  return kept().data();
}

} // namespace

void save(const char* bytes, unsigned length) { keep(bytes, length); }
const char* load(unsigned& length) { return giveBack(length); }
void send(const char* bytes, unsigned length) { keep(bytes, length); }
const char* receive(unsigned& length) { return giveBack(length); }
