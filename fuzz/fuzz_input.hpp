#ifndef KVOI_FUZZ_FUZZ_INPUT_HPP
#define KVOI_FUZZ_FUZZ_INPUT_HPP

// The layout of a fuzz input: a fixed prefix that describes a message as it
// arrives from the queue manager, followed by the message data.
//
//   offset  width  content
//        0      1  format choice: below 0x80 picks kFormatNames[choice & 7],
//                  from 0x80 on the literal format at offset 2 is used
//        1      1  options (kLiteralEncoding, kApplicationBuffer, kRawDescriptor)
//        2      8  literal format name
//       10      4  encoding (little-endian), used with kLiteralEncoding; else 546
//       14      4  character set (little-endian)
//       18      4  data offset (little-endian), taken modulo data length + 1
//       22      1  reader state (kReaderAtVersion1, kReaderHasTexts, kReaderHasCodes)
//       23      1  unused
//       24   364?  with kRawDescriptor: the whole descriptor record, on which the
//                  format, encoding and character set above are then set
//        …         the message data
//
// A shorter input counts as if padded with zero bytes to the prefix length.
// The corpus generator writes inputs with encode(); the fuzz targets read them
// with decode() and load().

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <kvoi/kvomsg.hpp>
#include <kvoi/kvowire.hpp>

namespace kvoi_fuzz {

constexpr std::size_t kPrefixLength = 24;
constexpr std::size_t kDescriptorLength = sizeof(KVMD);

// The format names the library's items carry, in the order of the choice byte.
constexpr const char* kFormatNames[8] = {KVFMT_NONE,
                                         KVFMT_STRING,
                                         KVFMT_TRIGGER,
                                         KVFMT_DEAD_LETTER_HEADER,
                                         KVFMT_TRANSACTION_SERVER_HEADER,
                                         KVFMT_TRANSACTION_DATABASE_HEADER,
                                         KVFMT_WORK_INFORMATION_HEADER,
                                         KVFMT_REFERENCE_HEADER};
constexpr unsigned char kLiteralFormat = 0x80;

enum Options : unsigned char {
  kLiteralEncoding = 1,   // the encoding at offset 10 instead of 546
  kApplicationBuffer = 2, // the data in a buffer that the application supplies
  kRawDescriptor = 4,     // a whole descriptor record precedes the data
};

enum ReaderState : unsigned char {
  kReaderAtVersion1 = 1, // header objects that have versions start at version 1
  kReaderHasTexts = 2,   // reading objects start with texts of their own
  kReaderHasCodes = 4,   // reading objects start with a warning in their codes
};

struct Input {
  char format[8];
  long encoding;
  long characterSet;
  std::uint32_t dataOffset; // already reduced to the data length
  unsigned char options;
  unsigned char state;
  const unsigned char* descriptor; // kDescriptorLength bytes, or null
  const unsigned char* data;
  std::size_t length;
};

inline std::uint32_t load32(const unsigned char* at) {
  return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
         std::uint32_t(at[3]) << 24;
}

inline void store32(unsigned char* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    at[i] = static_cast<unsigned char>(value >> (8 * i));
  }
}

inline Input decode(const std::uint8_t* bytes, std::size_t size) {
  unsigned char prefix[kPrefixLength] = {};
  std::memcpy(prefix, bytes, size < kPrefixLength ? size : kPrefixLength);
  const std::size_t rest = size < kPrefixLength ? 0 : size - kPrefixLength;

  Input input;
  if (prefix[0] & kLiteralFormat) {
    std::memcpy(input.format, prefix + 2, 8);
  } else {
    std::memcpy(input.format, kFormatNames[prefix[0] & 7], 8);
  }
  input.options = prefix[1];
  input.encoding = (input.options & kLiteralEncoding)
                       ? static_cast<long>(static_cast<std::int32_t>(load32(prefix + 10)))
                       : KVENC_NATIVE;
  input.characterSet = static_cast<std::int32_t>(load32(prefix + 14));
  input.state = prefix[22];
  input.descriptor = nullptr;
  input.data = bytes + (size < kPrefixLength ? size : kPrefixLength);
  input.length = rest;
  if ((input.options & kRawDescriptor) && rest >= kDescriptorLength) {
    input.descriptor = input.data;
    input.data += kDescriptorLength;
    input.length -= kDescriptorLength;
  }
  input.dataOffset = static_cast<std::uint32_t>(load32(prefix + 18) % (input.length + 1));
  return input;
}

// Makes the input's data the whole message data with the data pointer at the
// input's offset, described by the input's format, encoding and character
// set. An application buffer is taken from storage, which must outlive the
// message's use of it. Returns false when the message refused (no storage).
inline bool load(const Input& input, KvoMsg& message, std::vector<char>& storage) {
  if (input.descriptor != nullptr) {
    std::memcpy(message.KVMD(), input.descriptor, kDescriptorLength);
  }
  const unsigned length = static_cast<unsigned>(input.length);
  if ((input.options & kApplicationBuffer) && length > 0) {
    storage.assign(input.data, input.data + length);
    if (!message.useFullBuffer(storage.data(), length)) {
      return false;
    }
  } else if (!message.write(length, reinterpret_cast<const char*>(input.data))) {
    return false;
  }
  if (!message.setDataOffset(input.dataOffset)) {
    return false;
  }
  std::memcpy(message.KVMD()->format, input.format, 8);
  message.setEncoding(input.encoding);
  message.setCharacterSet(input.characterSet);
  message.clearErrorCodes();
  return true;
}

// What the generator puts into the prefix.
struct Description {
  const char* format = KVFMT_NONE; // 8 characters
  long encoding = KVENC_NATIVE;
  long characterSet = 0;
  std::uint32_t dataOffset = 0;
  unsigned char options = 0;
  unsigned char state = 0;
};

// An input for the given description and message data. A format among
// kFormatNames is written as its choice, any other literally.
inline std::string encode(const Description& description, const std::string& data,
                          const std::string& descriptor = std::string()) {
  unsigned char prefix[kPrefixLength] = {};
  prefix[0] = kLiteralFormat;
  for (unsigned char i = 0; i < 8; ++i) {
    if (std::memcmp(description.format, kFormatNames[i], 8) == 0) {
      prefix[0] = i;
    }
  }
  std::memcpy(prefix + 2, description.format, 8);
  prefix[1] = description.options;
  if (description.encoding != KVENC_NATIVE) {
    prefix[1] |= kLiteralEncoding;
  }
  store32(prefix + 10, static_cast<std::uint32_t>(description.encoding));
  store32(prefix + 14, static_cast<std::uint32_t>(description.characterSet));
  store32(prefix + 18, description.dataOffset);
  prefix[22] = description.state;
  std::string bytes(reinterpret_cast<const char*>(prefix), kPrefixLength);
  if (!descriptor.empty()) {
    bytes[1] = static_cast<char>(prefix[1] | kRawDescriptor);
    bytes += descriptor;
  }
  return bytes + data;
}

} // namespace kvoi_fuzz

#endif
