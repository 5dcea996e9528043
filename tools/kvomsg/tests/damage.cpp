// Damages a message file in place for the tests of kvomsg show:
//   kvomsg_damage FILE truncate LENGTH     keeps the first LENGTH bytes
//   kvomsg_damage FILE patch OFFSET HEX    overwrites bytes from OFFSET
//   kvomsg_damage FILE append HEX          adds bytes at the end
// Offsets count from the start of the file (the descriptor's first byte).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

int fail(const char* why) {
  std::fprintf(stderr, "kvomsg_damage: %s\n", why);
  return 1;
}

bool hexBytes(const std::string& hex, std::vector<char>& bytes) {
  if (hex.size() % 2 != 0) {
    return false;
  }
  for (std::size_t at = 0; at < hex.size(); at += 2) {
    char* end = nullptr;
    const std::string pair = hex.substr(at, 2);
    const long value = std::strtol(pair.c_str(), &end, 16);
    if (*end != '\0') {
      return false;
    }
    bytes.push_back(static_cast<char>(value));
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    return fail("usage: kvomsg_damage FILE truncate LENGTH | patch OFFSET HEX | append HEX");
  }
  std::vector<char> file;
  {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
      return fail("cannot read the file");
    }
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::string action = argv[2];
  const std::size_t offset = std::strtoul(argv[3], nullptr, 10);
  if (action == "truncate" && offset <= file.size()) {
    file.resize(offset);
  } else if (action == "patch" && argc == 5) {
    std::vector<char> bytes;
    if (!hexBytes(argv[4], bytes) || offset + bytes.size() > file.size()) {
      return fail("the patch is no hexadecimal or does not lie within the file");
    }
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
  } else if (action == "append") {
    std::vector<char> bytes;
    if (!hexBytes(argv[3], bytes)) {
      return fail("the bytes to append are no hexadecimal");
    }
    file.insert(file.end(), bytes.begin(), bytes.end());
  } else {
    return fail("unknown action or length beyond the file");
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
  return out ? 0 : fail("cannot write the file");
}
