/*
 * Keeps a byte string in heap storage of exactly its length and moves it to and from plain buffers
 * and messages. The pointer is null exactly when the length is 0, and the methods that replace
 * storage go through clear() to keep the two in step. Copy assignment and pasteIn() first size the
 * storage with setDataLength() and then fill it, whereas set() fills new storage before giving up
 * the old. Failures are reported through the inherited codes, including those taken over from a
 * message.
 */
#include "kvobin.hpp"

#include <cstring>
#include <new>
#include <utility>

#include "kvomsg.hpp"
#include "kvowire.hpp"

KvoBin::KvoBin() = default;

KvoBin::KvoBin(const KvoBin& other) : KvoItm() { *this = other; }

// A failure stays in the new object's codes, where its contract leaves it.
KvoBin::KvoBin(const void* bytes, const unsigned length) {
  static_cast<void>(set(bytes, length));
}

KvoBin::~KvoBin() { clear(); }

// The exchange leaves the source with a null pointer and length 0, so its destructor does not free
// the storage taken over here.
KvoBin::KvoBin(KvoBin&& other) noexcept
    : KvoItm(other), data_(std::exchange(other.data_, nullptr)),
      length_(std::exchange(other.length_, 0u)) {}

KvoBin& KvoBin::operator=(KvoBin&& other) noexcept {
  if (this != &other) {
    KvoItm::operator=(other);
    clear();
    data_ = std::exchange(other.data_, nullptr);
    length_ = std::exchange(other.length_, 0u);
  }
  return *this;
}

KvoBin& KvoBin::operator=(const KvoBin& other) {
  if (this == &other) {
    return *this;
  }
  // The codes are copied first, so that a storage failure in setDataLength() overwrites them
  // instead of being lost.
  KvoItm::operator=(other);
  if (setDataLength(other.length_) && length_ > 0) {
    std::memcpy(data_, other.data_, length_);
  }
  return *this;
}

bool KvoBin::operator==(const KvoBin& other) const {
  return length_ == other.length_ &&
         (length_ == 0 || std::memcmp(data_, other.data_, length_) == 0);
}

void KvoBin::clear() {
  delete[] data_;
  data_ = nullptr;
  length_ = 0;
}

bool KvoBin::isNull() const {
  for (unsigned at = 0; at < length_; ++at) {
    if (data_[at] != 0) {
      return false;
    }
  }
  return true;
}

bool KvoBin::set(const void* bytes, const unsigned length) {
  // Tested before the pointer, so a null pointer with length 0 is a valid way to empty the string.
  if (length == 0) {
    clear();
    return true;
  }
  if (bytes == nullptr) {
    setCodes(KVCC_FAILED, KVRC_NULL_POINTER);
    return false;
  }
  if (!checkReadPointer(bytes, length)) {
    return false;
  }
  if (length == length_) {
    // The bytes may be this string's own.
    std::memmove(data_, bytes, length);
    return true;
  }
  // Filled before the old storage goes, so that bytes taken from this
  // string's own storage are still there to be copied.
  unsigned char* fresh = new (std::nothrow) unsigned char[length];
  if (fresh == nullptr) {
    clear();
    setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    return false;
  }
  std::memcpy(fresh, bytes, length);
  clear();
  data_ = fresh;
  length_ = length;
  return true;
}

bool KvoBin::setDataLength(const unsigned length) {
  if (length == length_) {
    return true;
  }
  // Clearing sets the length to 0 before the allocation, so a refused one leaves a consistent
  // empty string.
  clear();
  if (length == 0) {
    return true;
  }
  data_ = new (std::nothrow) unsigned char[length];
  if (data_ == nullptr) {
    setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    return false;
  }
  length_ = length;
  return true;
}

bool KvoBin::copyOut(void* buffer, const unsigned size, const char pad) {
  if (buffer != nullptr && size > 0 && !checkWritePointer(buffer, size)) {
    return false;
  }
  // Any size above 0 has bytes or pad characters to write.
  if (buffer == nullptr && size > 0) {
    setCodes(KVCC_FAILED, KVRC_NULL_OUTPUT_BUFFER);
    return false;
  }
  // With 5 bytes held, a size of 8 copies 5 and pads 3; a size of 3 copies 3 and pads none.
  const unsigned copied = size < length_ ? size : length_;
  unsigned char* into = static_cast<unsigned char*>(buffer);
  if (copied > 0) {
    std::memcpy(into, data_, copied);
  }
  if (size > copied) {
    std::memset(into + copied, static_cast<unsigned char>(pad), size - copied);
  }
  return true;
}

bool KvoBin::copyOut(KvoMsg& message) {
  message.clearMessage();
  // Room is secured before the message is described, so a refusal returns before the encoding,
  // character set and format are set here.
  if (!message.moreBytes(length_)) {
    takeCodes(message);
    return false;
  }
  message.setEncoding(KVENC_NATIVE);
  message.setCharacterSet(0);
  // Byte strings travel without a format name of their own.
  message.setFormat(KVFMT_NONE);
  if (!message.write(length_, reinterpret_cast<const char*>(data_))) {
    takeCodes(message);
    return false;
  }
  return true;
}

bool KvoBin::pasteIn(KvoMsg& message) {
  if (!message.formatIs(KVFMT_NONE)) {
    setCodes(KVCC_FAILED, KVRC_FORMAT_MISMATCH);
    return false;
  }
  const unsigned length = message.dataLength();
  if (!setDataLength(length)) {
    return false;
  }
  if (length > 0) {
    // read() takes its target pointer by reference, so it needs a named char pointer and not the
    // cast itself.
    char* into = reinterpret_cast<char*>(data_);
    if (!message.read(length, into)) {
      takeCodes(message);
      return false;
    }
  }
  return true;
}
