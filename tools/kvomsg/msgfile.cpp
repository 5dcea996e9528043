/*
 * Converts between a message and the bytes of its file through KvoMsgBytes, and creates empty
 * temporary files. Both ways of reading share readMessageFile and differ only in whether the data
 * are copied or used in place. Each failure returns false and leaves a sentence in why, built from
 * the codes of the KvoMsgBytes object or from the system's error.
 */
#include "msgfile.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include <unistd.h>

#include <kvoi/kvomsgbytes.hpp>

#include "reasons.hpp"
#include "system_files.hpp"

namespace kvomsg_tool {

bool messageFileBytes(const KvoMsg& message, std::vector<unsigned char>& bytes, std::string& why) {
  KvoMsgBytes file;
  if (!file.write(message)) {
    why = "the message's bytes cannot be made: " + describeCodes(file);
    return false;
  }
  // Copied out so that the result does not depend on file, which ends with this function; after a
  // failure above, bytes is left untouched.
  const auto* begin = reinterpret_cast<const unsigned char*>(file.bytes());
  bytes.assign(begin, begin + file.length());
  return true;
}

namespace {

// Why KvoMsgBytes could not read the size bytes.
std::string readFailure(const KvoMsgBytes& file, const unsigned char* bytes, std::size_t size) {
  switch (file.reasonCode()) {
  case KVRC_INSUFFICIENT_DATA:
    return "the file holds " + std::to_string(size) + " bytes, fewer than the " +
           std::to_string(kDescriptorLength) + " of a message descriptor";
  case KVRC_STRUCTURE_ID_MISMATCH:
    return "the file does not start with a message descriptor: " + describeCodes(file);
  case KVRC_VERSION_NOT_SUPPORTED: {
    // With fewer bytes than a descriptor the version field might lie past the end, so the general
    // sentence after the switch is used instead.
    if (size < kDescriptorLength) {
      break;
    }
    // The descriptor's version, a little-endian 32-bit integer after its
    // identifier.
    const std::size_t at = offsetof(KVMD, version);
    // Each byte is widened before its shift, so the top one cannot run into the sign bit of an
    // int, and the result does not depend on the host's byte order or alignment: 02 00 00 00 gives
    // 2.
    const std::uint32_t version = std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
                                  std::uint32_t(bytes[at + 2]) << 16 |
                                  std::uint32_t(bytes[at + 3]) << 24;
    return "the file's message descriptor is of version " +
           std::to_string(static_cast<std::int32_t>(version)) +
           ", which the library does not read: " + describeCodes(file);
  }
  default:
    break;
  }
  return "the message cannot take the data: " + describeCodes(file);
}

} // namespace

namespace {

enum class DataUse { Copy, Adopt };

bool readMessageFile(const unsigned char* bytes, std::size_t size, DataUse use, KvoMsg& message,
                     std::string& why) {
  // Must come before the cast to unsigned below, which would keep only the low 32 bits: a size of
  // 0x100000005 would pass as 5. Exactly 0xFFFFFFFF is still accepted.
  if (std::uint64_t(size) > kLongestMessageFile) {
    why = "the message data are longer than a message can hold";
    return false;
  }
  KvoMsgBytes file;
  const auto* characters = reinterpret_cast<const char*>(bytes);
  const auto length = static_cast<unsigned>(size);
  // Adopted bytes are only read, never written: the message is only read from.
  if (use == DataUse::Adopt ? file.adopt(characters, length, message)
                            : file.read(characters, length, message)) {
    return true;
  }
  // The codes sit in the local file object, so they are handed to the message for the caller to
  // inspect after the return.
  message.takeCodes(file);
  why = readFailure(file, bytes, size);
  return false;
}

} // namespace

bool loadMessage(const unsigned char* bytes, std::size_t size, KvoMsg& message, std::string& why) {
  return readMessageFile(bytes, size, DataUse::Copy, message, why);
}

bool adoptMessage(const unsigned char* bytes, std::size_t size, KvoMsg& message, std::string& why) {
  return readMessageFile(bytes, size, DataUse::Adopt, message, why);
}

// The file is closed again but stays on disk, so its name remains taken until the caller opens
// path; the caller also has to remove it.
bool createTemporaryFile(const std::string& prefix, const std::string& suffix, std::string& path,
                         std::string& why) {
  std::error_code error;
  const std::filesystem::path directory = std::filesystem::temp_directory_path(error);
  if (error) {
    why = "no temporary directory: " + error.message();
    return false;
  }
  const int fd = createUniqueFile((directory / prefix).string(), suffix, 0666, path);
  if (fd < 0) {
    why = errno == EEXIST ? "no unused temporary file name in " + directory.string()
                          : systemReason(directory.string());
    return false;
  }
  ::close(fd);
  return true;
}

} // namespace kvomsg_tool
