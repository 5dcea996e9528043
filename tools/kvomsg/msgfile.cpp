#include "msgfile.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

#include <kvoi/kvomsgbytes.hpp>

#include "reasons.hpp"

namespace kvomsg_tool {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string systemReason(const std::string& path) { return path + ": " + std::strerror(errno); }

} // namespace

bool messageFileBytes(const KvoMsg& message, std::vector<unsigned char>& bytes, std::string& why) {
  KvoMsgBytes file;
  if (!file.write(message)) {
    why = "the message's bytes cannot be made: " + describeCodes(file);
    return false;
  }
  const auto* begin = reinterpret_cast<const unsigned char*>(file.bytes());
  bytes.assign(begin, begin + file.length());
  return true;
}

namespace {

// Why KvoMsgBytes could not read size bytes.
std::string readFailure(const KvoMsgBytes& file, std::size_t size) {
  switch (file.reasonCode()) {
  case KVRC_INSUFFICIENT_DATA:
    return "the file holds " + std::to_string(size) + " bytes, fewer than the " +
           std::to_string(kDescriptorLength) + " of a message descriptor";
  case KVRC_STRUCTURE_ID_MISMATCH:
  case KVRC_VERSION_NOT_SUPPORTED:
    return "the file does not start with a message descriptor: " + describeCodes(file);
  default:
    return "the message cannot take the data: " + describeCodes(file);
  }
}

} // namespace

bool loadMessage(const unsigned char* bytes, std::size_t size, KvoMsg& message, std::string& why) {
  if (std::uint64_t(size) > kLongestMessageFile) {
    why = "the message data are longer than a message can hold";
    return false;
  }
  KvoMsgBytes file;
  if (file.read(reinterpret_cast<const char*>(bytes), static_cast<unsigned>(size), message)) {
    return true;
  }
  message.takeCodes(file);
  why = readFailure(file, size);
  return false;
}

bool adoptMessage(const unsigned char* bytes, std::size_t size, KvoMsg& message, std::string& why) {
  if (std::uint64_t(size) > kLongestMessageFile) {
    why = "the message data are longer than a message can hold";
    return false;
  }
  KvoMsgBytes file;
  // The bytes are only read, never written: the message is only read from.
  if (file.adopt(reinterpret_cast<const char*>(bytes), static_cast<unsigned>(size), message)) {
    return true;
  }
  message.takeCodes(file);
  why = readFailure(file, size);
  return false;
}

bool createTemporaryFile(const std::string& prefix, const std::string& suffix, std::string& path,
                         std::string& why) {
  std::error_code error;
  const std::filesystem::path directory = std::filesystem::temp_directory_path(error);
  if (error) {
    why = "no temporary directory: " + error.message();
    return false;
  }
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char number[16];
    std::snprintf(number, sizeof number, "%08x", static_cast<unsigned>(random()));
    path = (directory / (prefix + number + suffix)).string();
    // "x": fail rather than open a file that is already there.
    File file(std::fopen(path.c_str(), "wbx"));
    if (file) {
      return true;
    }
    if (errno != EEXIST) {
      why = systemReason(path);
      return false;
    }
  }
  why = "no unused temporary file name in " + directory.string();
  return false;
}

} // namespace kvomsg_tool
