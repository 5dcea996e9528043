#include "kvocac.hpp"

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

#include "internal/buffer_storage.hpp"
#include "internal/bytes.hpp"

using namespace kvoi_internal;

namespace {
unsigned smaller(unsigned a, unsigned b) { return a < b ? a : b; }

// The room that an automatic buffer of length bytes keeps in front of it
// when it grows (moreBytes, a header put in front): as much as its own
// length, up to 1 KiB, enough for a chain of headers and the descriptor in
// front of its data at little cost in storage for short messages. A buffer
// of the length asked for (resizeBuffer, and so a copy) keeps none.
constexpr unsigned kLargestRoom = 1024;
unsigned roomFor(unsigned length) {
  const unsigned room = length & ~15u;
  return room < kLargestRoom ? room : kLargestRoom;
}

// A new automatic buffer of length bytes (at most kMaxLength) with room bytes
// in front of it (a multiple of 16), or null when storage is refused.
char* allocateBuffer(unsigned length, unsigned room) {
  const std::uint64_t size = std::uint64_t(room) + length + kTagLength;
  if (size > SIZE_MAX) {
    return nullptr;
  }
  char* const storage = new (std::nothrow) char[static_cast<std::size_t>(size)];
  if (storage == nullptr) {
    return nullptr;
  }
  char* const buffer = storage + room;
  setPlace(buffer, length, BufferPlace{room, 0});
  return buffer;
}

// The length an automatic buffer of bufferLength bytes grows to when it must
// hold need bytes (need <= kMaxLength): at least doubled, so that a run of
// writes costs amortised constant time per byte.
unsigned grownLength(unsigned bufferLength, std::uint64_t need) {
  const std::uint64_t doubled = std::uint64_t(bufferLength) * 2;
  const bool doubles = doubled > need && doubled <= kMaxLength;
  return static_cast<unsigned>(doubles ? doubled : need);
}

// The length an automatic buffer ends with when a header of headerLength
// bytes goes in front of messageLength bytes of data (their sum, need, at
// most kMaxLength): first moreBytes(headerLength) behind the data pointer,
// then the write of the data behind the header, each growing as moreBytes
// does. Reached in one allocation, the caller sees the same buffer length as
// from the two writes.
unsigned prependedLength(unsigned bufferLength, unsigned dataOffset, unsigned headerLength,
                         std::uint64_t need) {
  unsigned length = bufferLength;
  if (headerLength > bufferLength - dataOffset) {
    length = grownLength(bufferLength, std::uint64_t(dataOffset) + headerLength);
  }
  return need > length ? grownLength(length, need) : length;
}
} // namespace

KvoCac::KvoCac(const KvoCac& other) : KvoErr() { *this = other; }

KvoCac::KvoCac(KvoCac&& other) noexcept
    : KvoErr(other), buffer_(std::exchange(other.buffer_, nullptr)),
      dataOffset_(std::exchange(other.dataOffset_, 0u)),
      bufferLength_(std::exchange(other.bufferLength_, 0u)),
      messageLength_(std::exchange(other.messageLength_, 0u)),
      automatic_(std::exchange(other.automatic_, true)) {}

KvoCac& KvoCac::operator=(KvoCac&& other) noexcept {
  if (this != &other) {
    KvoErr::operator=(other);
    freeAutomaticBuffer();
    buffer_ = std::exchange(other.buffer_, nullptr);
    dataOffset_ = std::exchange(other.dataOffset_, 0u);
    bufferLength_ = std::exchange(other.bufferLength_, 0u);
    messageLength_ = std::exchange(other.messageLength_, 0u);
    automatic_ = std::exchange(other.automatic_, true);
  }
  return *this;
}

KvoCac::~KvoCac() { freeAutomaticBuffer(); }

void KvoCac::freeAutomaticBuffer() {
  if (automatic_ && buffer_ != nullptr) {
    delete[] storageOf(*this).start;
  }
  buffer_ = nullptr;
}

KvoCac& KvoCac::operator=(const KvoCac& other) {
  // Every outcome is in the codes; the result is for KvoMsg.
  static_cast<void>(assign(other));
  return *this;
}

bool KvoCac::assign(const KvoCac& other) {
  if (this == &other) {
    return true;
  }
  KvoErr::operator=(other);
  // An automatic buffer that cannot grow is a storage failure, not a
  // truncation: the target keeps its 2071 and its own message, rather than a
  // warning over a part of the source's data.
  if (bufferLength_ < other.messageLength_ && automatic_ &&
      !resizeBuffer(other.messageLength_)) {
    return false;
  }
  if (bufferLength_ < other.messageLength_) {
    setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
  }
  unsigned length = smaller(bufferLength_, other.messageLength_);
  if (length > 0) {
    if (buffer_ != nullptr && other.buffer_ != nullptr) {
      // Two application buffers may share storage.
      std::memmove(buffer_, other.buffer_, length);
    } else {
      length = 0;
      setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
    }
  }
  // Within the buffer: cannot fail.
  static_cast<void>(setMessageLength(length));
  // An application buffer shorter than other's data offset refuses it
  // (6112): the data copied stays, and the refusal is in the codes.
  static_cast<void>(setDataOffset(other.dataOffset_));
  return true;
}

bool KvoCac::clearMessage() { return setMessageLength(0); }

bool KvoCac::moreBytes(const unsigned int length) {
  if (length <= bufferLength_ - dataOffset_) {
    return true;
  }
  if (!automatic_) {
    setCodes(KVCC_FAILED, KVRC_BUFFER_TOO_SMALL);
    return false;
  }
  const std::uint64_t need = std::uint64_t(dataOffset_) + length;
  if (need > kMaxLength) {
    setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    return false;
  }
  const unsigned grown = grownLength(bufferLength_, need);
  return reallocate(grown, roomFor(grown));
}

bool KvoCac::makeRoomInFront(const unsigned int length) {
  const std::uint64_t need = std::uint64_t(length) + messageLength_;
  if (need <= bufferLength_) {
    if (length > 0 && automatic_ && length <= roomInFrontOf(buffer_, bufferLength_)) {
      // Into the room: the buffer starts length bytes earlier, its length
      // the same, and the data stays where it is.
      BufferPlace place = placeOf(buffer_, bufferLength_);
      buffer_ -= length;
      place.moved += length;
      setPlace(buffer_, bufferLength_, place);
    } else if (length > 0 && messageLength_ > 0) {
      std::memmove(buffer_ + length, buffer_, messageLength_);
    }
  } else {
    if (!automatic_) {
      setCodes(KVCC_FAILED, KVRC_BUFFER_TOO_SMALL);
      return false;
    }
    if (need > kMaxLength) {
      setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
      return false;
    }
    // Growing through resizeBuffer would copy the data to the front of the new
    // buffer and then move it again; placing it behind the room at once keeps
    // a grow to one pass over the data.
    const unsigned grown = prependedLength(bufferLength_, dataOffset_, length, need);
    char* fresh = allocateBuffer(grown, roomFor(grown));
    if (fresh == nullptr) {
      setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
      return false;
    }
    if (messageLength_ > 0) {
      std::memcpy(fresh + length, buffer_, messageLength_);
    }
    freeAutomaticBuffer();
    buffer_ = fresh;
    bufferLength_ = grown;
  }
  messageLength_ = static_cast<unsigned>(need);
  dataOffset_ = 0;
  return true;
}

bool KvoCac::read(const unsigned int length, char*& buffer) {
  if (length > dataLength()) {
    setCodes(KVCC_FAILED, KVRC_INSUFFICIENT_DATA);
    return false;
  }
  if (length == 0) {
    return true;
  }
  if (buffer == nullptr) {
    setCodes(KVCC_FAILED, KVRC_NULL_POINTER);
    return false;
  }
  if (!checkWritePointer(buffer, length)) {
    return false;
  }
  // The caller's storage may overlap an application buffer.
  std::memmove(buffer, dataPointer(), length);
  dataOffset_ += length;
  return true;
}

bool KvoCac::write(const unsigned int length, const char* source) {
  if (length > bufferLength_ - dataOffset_) {
    // A source inside this buffer (message data written again further on)
    // follows the data when the buffer grows, rather than pointing into the
    // storage that growing frees.
    const char* const oldBuffer = buffer_;
    const bool inside = source != nullptr && storageOf(*this).holds(source);
    const bool inMessage = inside && std::less_equal<const char*>()(buffer_, source) &&
                           static_cast<std::uint64_t>(source - buffer_) + length <= messageLength_;
    if (inside && automatic_ && !inMessage) {
      // Growing keeps the message, not the other bytes of its storage.
      return writeAside(length, source);
    }
    if (!moreBytes(length)) {
      return false;
    }
    if (inMessage) {
      source = buffer_ + (source - oldBuffer);
    }
  }
  if (length == 0) {
    return true;
  }
  if (source == nullptr) {
    setCodes(KVCC_FAILED, KVRC_NULL_POINTER);
    return false;
  }
  if (!checkReadPointer(source, length) || !checkWritePointer(dataPointer(), length)) {
    return false;
  }
  // The source may be this very buffer, or share storage with it when it
  // is the application's.
  std::memmove(dataPointer(), source, length);
  dataOffset_ += length;
  if (messageLength_ < dataOffset_) {
    messageLength_ = dataOffset_;
  }
  return true;
}

bool KvoCac::writeAside(const unsigned int length, const char* source) {
  char* const copy = new (std::nothrow) char[length];
  if (copy == nullptr) {
    setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    return false;
  }
  std::memcpy(copy, source, length);
  const bool written = write(length, copy);
  delete[] copy;
  return written;
}

bool KvoCac::resizeBuffer(const unsigned int length) { return reallocate(length, 0); }

bool KvoCac::reallocate(const unsigned int length, const unsigned int room) {
  if (!automatic_) {
    setCodes(KVCC_FAILED, KVRC_BUFFER_NOT_AUTOMATIC);
    return false;
  }
  if (length == bufferLength_) {
    return true;
  }
  if (length < messageLength_) {
    setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
  }
  if (length == 0) {
    freeAutomaticBuffer();
    bufferLength_ = messageLength_ = dataOffset_ = 0;
    return true;
  }
  char* fresh = allocateBuffer(length, room);
  if (fresh == nullptr) {
    setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    return false;
  }
  const bool hadBuffer = buffer_ != nullptr;
  const unsigned kept = smaller(messageLength_, length);
  if (kept > 0) {
    std::memcpy(fresh, buffer_, kept);
  }
  freeAutomaticBuffer();
  buffer_ = fresh;
  bufferLength_ = length;
  messageLength_ = kept;
  dataOffset_ = hadBuffer ? smaller(dataOffset_, length) : 0;
  return true;
}

bool KvoCac::keepRoomInFront(const unsigned int room) {
  if (roomInFrontOf(buffer_, bufferLength_) >= room) {
    return true;
  }
  // The new buffer keeps at least the room that growing gives it, and twice
  // the room asked for together with what the buffer had taken from its
  // room already (headers in front of the data), so that the next messages,
  // built the same way, find the room without another move, as doubling
  // does for the buffer's length.
  const std::uint64_t moved = placeOf(buffer_, bufferLength_).moved;
  const std::uint64_t wanted = (2 * (moved + room) + 15) & ~std::uint64_t(15);
  const unsigned usual = roomFor(bufferLength_);
  char* const fresh =
      wanted > kMaxLength
          ? nullptr
          : allocateBuffer(bufferLength_, wanted > usual ? static_cast<unsigned>(wanted) : usual);
  if (fresh == nullptr) {
    setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    return false;
  }
  if (messageLength_ > 0) {
    std::memcpy(fresh, buffer_, messageLength_);
  }
  freeAutomaticBuffer();
  buffer_ = fresh;
  return true;
}

bool KvoCac::setMessageLength(const unsigned int length) {
  if (length > bufferLength_ && !resizeBuffer(length)) {
    return false;
  }
  if (length == 0 && automatic_ && buffer_ != nullptr) {
    // No data to keep: the buffer goes back to its home, so that the next
    // headers find the whole room in front of it.
    BufferPlace place = placeOf(buffer_, bufferLength_);
    if (place.moved > 0) {
      buffer_ += place.moved;
      place.moved = 0;
      setPlace(buffer_, bufferLength_, place);
    }
  }
  messageLength_ = length;
  dataOffset_ = smaller(dataOffset_, length);
  return true;
}

bool KvoCac::setDataOffset(const unsigned int offset) {
  if (offset > messageLength_ && !setMessageLength(offset)) {
    return false;
  }
  dataOffset_ = offset;
  return true;
}

bool KvoCac::useEmptyBuffer(const char* buffer, const unsigned int length) {
  if (length > 0) {
    if (buffer == nullptr) {
      setCodes(KVCC_FAILED, KVRC_NULL_POINTER);
      return false;
    }
    if (!checkReadPointer(buffer, length)) {
      return false;
    }
    freeAutomaticBuffer();
    automatic_ = false;
    // The application hands over a writable buffer; the const in the
    // signature only says that this call itself does not write into it.
    buffer_ = const_cast<char*>(buffer);
    bufferLength_ = length;
  } else if (!automatic_) {
    buffer_ = nullptr;
    bufferLength_ = 0;
    automatic_ = true;
  }
  messageLength_ = dataOffset_ = 0;
  return true;
}

bool KvoCac::useFullBuffer(const char* buffer, const unsigned int length) {
  if (!useEmptyBuffer(buffer, length)) {
    return false;
  }
  return setMessageLength(length);
}
