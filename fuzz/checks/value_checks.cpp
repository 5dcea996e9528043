/*
 * Tests the library's strings, byte blocks and messages for consistent state and turns them into
 * std::string values for comparison. Extraction through text(), bytesOf() and messageBytes() runs
 * the matching check first, so pointer and length are known to agree before they are used. Those
 * object checks finish with checkCodes(). No state is kept between calls.
 */
#include "value_checks.hpp"

#include <cstring>

namespace kvoi_fuzz {

void checkCodes(const KvoErr& object) {
  const long completion = object.completionCode();
  KVOI_FUZZ_CHECK(completion == KVCC_OK || completion == KVCC_WARNING ||
                  completion == KVCC_FAILED);
  // Comparing the two truths catches both directions: KVCC_OK with a reason fails, and so does
  // KVCC_WARNING with KVRC_NONE.
  KVOI_FUZZ_CHECK((completion == KVCC_OK) == (object.reasonCode() == KVRC_NONE));
}

bool sameCodes(const KvoErr& a, const KvoErr& b) {
  return a.completionCode() == b.completionCode() && a.reasonCode() == b.reasonCode();
}

void checkString(const KvoStr& string) {
  const char* text = string;
  KVOI_FUZZ_CHECK((string.storage() == 0) == (text == nullptr));
  if (text != nullptr) {
    // Bounded by the storage, the search cannot run past it when the NUL is missing; text() relies
    // on this when it copies from the bare pointer.
    KVOI_FUZZ_CHECK(std::memchr(text, '\0', string.storage()) != nullptr);
    KVOI_FUZZ_CHECK(string.length() < string.storage());
  } else {
    KVOI_FUZZ_CHECK(string.length() == 0);
  }
  checkCodes(string);
}

std::string text(const KvoStr& string) {
  checkString(string);
  const char* characters = string;
  return characters != nullptr ? std::string(characters) : std::string();
}

void checkBytes(const KvoBin& bytes) {
  KVOI_FUZZ_CHECK((bytes.dataLength() == 0) == (bytes.dataPointer() == nullptr));
  if (bytes.dataLength() > 0) {
    // volatile keeps this otherwise unused read from being optimised away.
    volatile unsigned char last = bytes.dataPointer()[bytes.dataLength() - 1];
    static_cast<void>(last);
  }
  checkCodes(bytes);
}

std::string bytesOf(const KvoBin& bytes) {
  checkBytes(bytes);
  return bytes.dataLength() == 0
             ? std::string()
             : std::string(reinterpret_cast<const char*>(bytes.dataPointer()), bytes.dataLength());
}

void checkMessage(const KvoMsg& message) {
  // Must hold before the subtraction below, which would wrap for an offset of 5 in a message of 3
  // bytes.
  KVOI_FUZZ_CHECK(message.dataOffset() <= message.messageLength());
  KVOI_FUZZ_CHECK(message.messageLength() <= message.bufferLength());
  KVOI_FUZZ_CHECK((message.bufferLength() == 0) == (message.bufferPointer() == nullptr));
  KVOI_FUZZ_CHECK(message.dataLength() == message.messageLength() - message.dataOffset());
  if (message.bufferLength() > 0) {
    volatile char last = message.bufferPointer()[message.bufferLength() - 1];
    static_cast<void>(last);
  }
  checkCodes(message);
}

std::string messageBytes(const KvoMsg& message) {
  checkMessage(message);
  return message.messageLength() == 0
             ? std::string()
             : std::string(message.bufferPointer(), message.messageLength());
}

std::string paddedFormat(const std::string& text) {
  std::string name = text.substr(0, text.find('\0'));
  // Cuts as well as pads: "KVSTR" gains three blanks, a ninth character is dropped, and an empty
  // name becomes eight blanks.
  name.resize(8, ' ');
  return name;
}

std::string normalisedFormat(const char* field) { return paddedFormat(std::string(field, 8)); }

std::string fieldText(const char* field, unsigned width) {
  const std::string value(field, width);
  return value.substr(0, value.find('\0'));
}

std::string messageFormat(const KvoMsg& message) {
  // Taken raw, so a NUL in the field stays and differs from a blank-padded name.
  return std::string(message.KVMD()->format, 8);
}

} // namespace kvoi_fuzz
