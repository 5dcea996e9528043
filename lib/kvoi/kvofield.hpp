#ifndef KVOI_KVOFIELD_HPP
#define KVOI_KVOFIELD_HPP

// Internal: the getters and setters of fixed-width record fields that every
// record-holding class shares.

#include <cstring>

#include "kvobin.hpp"
#include "kvoerr.hpp"
#include "kvostr.hpp"

// A character field's text: up to its first NUL or its full width, with
// trailing blanks removed when trimBlanks is set.
inline KvoStr kvoFieldText(const char* field, unsigned width, bool trimBlanks) {
  KvoStr text;
  text.set(field, width);
  if (trimBlanks) {
    text.stripTrailing(' ');
  }
  return text;
}

// A character field written through the library-wide pair: cut to the width,
// padded; the caller's own codes do not change.
inline bool kvoSetFieldText(char* field, unsigned width, const char* text, char pad) {
  return KvoStr::copy(field, width, text, pad);
}

// A byte field from raw bytes: width bytes copied, zero bytes for null.
inline void kvoSetFieldBytes(unsigned char* field, unsigned width, const unsigned char* bytes) {
  if (bytes != nullptr) {
    std::memcpy(field, bytes, width);
  } else {
    std::memset(field, 0, width);
  }
}

// A byte field from a byte string of exactly the width, or empty for zero
// bytes; any other length fails with 6111 on error and leaves the field.
inline bool kvoSetFieldBytes(unsigned char* field, unsigned width, const KvoBin& bytes,
                             KvoErr& error) {
  if (bytes.dataLength() == width) {
    std::memcpy(field, bytes.dataPointer(), width);
    return true;
  }
  if (bytes.dataLength() == 0) {
    std::memset(field, 0, width);
    return true;
  }
  error.setCodes(KVCC_FAILED, KVRC_BINARY_LENGTH_MISMATCH);
  return false;
}

// A byte field as a byte string of its full width.
inline KvoBin kvoFieldBytes(const unsigned char* field, unsigned width) {
  return KvoBin(field, width);
}

#endif
