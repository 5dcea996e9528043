#include "kvomsgbytes.hpp"

#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>

#include "internal/buffer_access.hpp"
#include "internal/buffer_storage.hpp"
#include "internal/bytes.hpp"
#include "kvomsg.hpp"
#include "kvomsgroom.hpp"

using namespace kvoi_internal;

namespace {
static_assert(KVMD_LENGTH == sizeof(::KVMD), "the descriptor travels as its record");
} // namespace

KvoMsgBytes::KvoMsgBytes() = default;

KvoMsgBytes::~KvoMsgBytes() = default;

KvoMsgBytes::KvoMsgBytes(const KvoMsgBytes& other) : KvoErr(other), bytes_(other.bytes_) {
  if (bytes_.messageLength() != other.bytes_.messageLength()) {
    bytes_.clearMessage();
    setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  }
}

KvoMsgBytes::KvoMsgBytes(KvoMsgBytes&& other) noexcept
    : KvoErr(other), bytes_(std::move(other.bytes_)) {}

KvoMsgBytes& KvoMsgBytes::operator=(KvoMsgBytes&& other) noexcept {
  if (this != &other) {
    KvoErr::operator=(other);
    bytes_ = std::move(other.bytes_);
  }
  return *this;
}

KvoMsgBytes& KvoMsgBytes::operator=(const KvoMsgBytes& other) {
  if (this != &other) {
    KvoErr::operator=(other);
    bytes_ = other.bytes_;
    if (bytes_.messageLength() != other.bytes_.messageLength()) {
      bytes_.clearMessage();
      setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    }
  }
  return *this;
}

bool KvoMsgBytes::checkDescriptor(const char* descriptor) {
  if (std::memcmp(descriptor, KVSID_MESSAGE_DESCRIPTOR, 4) != 0) {
    setCodes(KVCC_FAILED, KVRC_STRUCTURE_ID_MISMATCH);
    return false;
  }
  const long version = load32(descriptor + offsetof(::KVMD, version));
  if (version != KVMD_VERSION_1 && version != KVMD_VERSION_2) {
    setCodes(KVCC_FAILED, KVRC_VERSION_NOT_SUPPORTED);
    return false;
  }
  return true;
}

bool KvoMsgBytes::checkBytes(const char* bytes, const unsigned length) {
  if (bytes == nullptr && length > 0) {
    setCodes(KVCC_FAILED, KVRC_NULL_POINTER);
    return false;
  }
  if (length < KVMD_LENGTH) {
    setCodes(KVCC_FAILED, KVRC_INSUFFICIENT_DATA);
    return false;
  }
  return checkReadPointer(bytes, length) && checkDescriptor(bytes);
}

bool KvoMsgBytes::checkMessage(const KvoMsg& message, unsigned& total) {
  if (!checkDescriptor(reinterpret_cast<const char*>(message.KVMD()))) {
    return false;
  }
  const std::uint64_t length = std::uint64_t(KVMD_LENGTH) + message.messageLength();
  if (length > kMaxLength) {
    setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    return false;
  }
  total = static_cast<unsigned>(length);
  return true;
}

bool KvoMsgBytes::write(const KvoMsg& message) {
  bytes_.clearMessage();
  unsigned total = 0;
  if (!checkMessage(message, total)) {
    return false;
  }
  const char* const data = message.bufferPointer();
  char* const own = bytes_.bufferPointer();
  const bool inOwnBytes = data != nullptr && storageOf(bytes_).holds(data);
  if (inOwnBytes && total <= bytes_.bufferLength()) {
    // The data move behind the descriptor first, as they may lie where it
    // goes; both fit in the buffer, so the lengths cannot fail.
    std::memmove(own + KVMD_LENGTH, data, message.messageLength());
    std::memcpy(own, message.KVMD(), KVMD_LENGTH);
    static_cast<void>(bytes_.setMessageLength(total));
    static_cast<void>(bytes_.setDataOffset(total));
    return true;
  }
  // Growing frees the storage that data in this object's bytes lie in: the
  // bytes are then made in storage of their own, which replaces the old
  // only once they are complete.
  KvoCac grown;
  KvoCac& into = inOwnBytes ? grown : bytes_;
  // Room for everything first, so that the two writes cannot fail.
  if (!into.moreBytes(total)) {
    takeCodes(into);
    return false;
  }
  static_cast<void>(into.write(KVMD_LENGTH, reinterpret_cast<const char*>(message.KVMD())));
  static_cast<void>(into.write(message.messageLength(), data));
  if (inOwnBytes) {
    bytes_ = std::move(grown);
  }
  return true;
}

bool KvoMsgBytes::write(const KvoMsg& message, char* buffer, const unsigned size,
                        unsigned& length) {
  length = 0;
  unsigned total = 0;
  if (!checkMessage(message, total)) {
    return false;
  }
  if (buffer == nullptr && size > 0) {
    setCodes(KVCC_FAILED, KVRC_NULL_POINTER);
    return false;
  }
  if (size < total) {
    length = total;
    setCodes(KVCC_FAILED, KVRC_BUFFER_TOO_SMALL);
    return false;
  }
  if (!checkWritePointer(buffer, total)) {
    return false;
  }
  // The caller's buffer may be the message's own application buffer: the data
  // moves first, so that the descriptor cannot overwrite data not yet moved.
  // Data already in place behind the descriptor is not moved onto itself.
  if (message.messageLength() > 0 && buffer + KVMD_LENGTH != message.bufferPointer()) {
    std::memmove(buffer + KVMD_LENGTH, message.bufferPointer(), message.messageLength());
  }
  std::memcpy(buffer, message.KVMD(), KVMD_LENGTH);
  length = total;
  return true;
}

namespace {
// The descriptor written into the start bytes in front of the message's
// data, and the message's bytes from there.
void writeDescriptorAt(char* start, const KvoMsg& message, unsigned total, const char*& bytes,
                       unsigned& length) {
  std::memcpy(start, message.KVMD(), KVMD_LENGTH);
  bytes = start;
  length = total;
}
} // namespace

bool KvoMsgBytes::writeInFront(KvoMsgRoom& message, const char*& bytes, unsigned& length) {
  bytes = nullptr;
  length = 0;
  unsigned total = 0;
  if (!checkMessage(message, total)) {
    return false;
  }
  // The room is the application's storage, which the message knows:
  // nothing to find out or make.
  if (message.roomInFront() < KVMD_LENGTH) {
    setCodes(KVCC_FAILED, KVRC_BUFFER_TOO_SMALL);
    return false;
  }
  writeDescriptorAt(message.bufferPointer() - KVMD_LENGTH, message, total, bytes, length);
  return true;
}

bool KvoMsgBytes::writeInFront(KvoMsg& message, const char*& bytes, unsigned& length) {
  bytes = nullptr;
  length = 0;
  unsigned total = 0;
  if (!checkMessage(message, total)) {
    return false;
  }
  if (message.bufferPointer() == nullptr && message.automaticBuffer()) {
    if (!write(message)) {
      return false;
    }
    bytes = this->bytes();
    length = this->length();
    return true;
  }
  char* const start = BufferAccess::roomInFront(message, KVMD_LENGTH, *this);
  if (start == nullptr) {
    return false;
  }
  writeDescriptorAt(start, message, total, bytes, length);
  return true;
}

bool KvoMsgBytes::read(const char* bytes, const unsigned length, KvoMsg& message) {
  if (!checkBytes(bytes, length)) {
    return false;
  }
  const unsigned dataLength = length - KVMD_LENGTH;
  if (message.bufferLength() < dataLength) {
    if (!message.automaticBuffer()) {
      setCodes(KVCC_FAILED, KVRC_BUFFER_TOO_SMALL);
      return false;
    }
    // Growing is the one step that can fail; the message's own codes are put
    // back, so that a failure shows only here.
    const long completion = message.completionCode();
    const long reason = message.reasonCode();
    if (!message.resizeBuffer(dataLength)) {
      takeCodes(message);
      message.setCodes(completion, reason);
      return false;
    }
  }
  std::memmove(message.KVMD(), bytes, KVMD_LENGTH);
  // The buffer holds the data now, so neither write nor the move can fail.
  static_cast<void>(message.clearMessage());
  static_cast<void>(message.write(dataLength, bytes + KVMD_LENGTH));
  static_cast<void>(message.setDataOffset(0));
  return true;
}

bool KvoMsgBytes::adopt(const char* bytes, const unsigned length, KvoMsg& message) {
  if (!checkBytes(bytes, length)) {
    return false;
  }
  // Adopting bytes that lie in the message's own automatic buffer would free
  // them; they are moved into place instead, which needs no storage.
  if (message.automaticBuffer() && storageOf(message).holds(bytes)) {
    return read(bytes, length, message);
  }
  std::memmove(message.KVMD(), bytes, KVMD_LENGTH);
  // Not null and the length its own: useFullBuffer cannot fail.
  static_cast<void>(message.useFullBuffer(bytes + KVMD_LENGTH, length - KVMD_LENGTH));
  return true;
}
