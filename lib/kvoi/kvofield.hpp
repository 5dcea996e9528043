#ifndef KVOI_KVOFIELD_HPP
#define KVOI_KVOFIELD_HPP

// Internal: the getters and setters of fixed-width record fields that every
// record-holding class shares.

#include <cstddef>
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

// The forms below take the field itself, a character or byte array of a
// record, and use its own width, so that a field and its width cannot
// disagree.

template <std::size_t Width>
KvoStr kvoFieldText(const char (&field)[Width], bool trimBlanks) {
  return kvoFieldText(field, Width, trimBlanks);
}

template <std::size_t Width>
bool kvoSetFieldText(char (&field)[Width], const char* text, char pad) {
  return kvoSetFieldText(field, Width, text, pad);
}

// The rule of most names and texts in records: written padded with NUL, read
// up to the first NUL without trailing blanks.
template <std::size_t Width>
KvoStr kvoTrimmedText(const char (&field)[Width]) {
  return kvoFieldText(field, true);
}

template <std::size_t Width>
bool kvoSetNulPaddedText(char (&field)[Width], const char* text) {
  return kvoSetFieldText(field, text, '\0');
}

// A format name: 8 characters, written padded with blanks and read with its
// blanks kept, so that it compares equal to the blank-padded names.
inline KvoStr kvoFormatText(const char (&field)[8]) { return kvoFieldText(field, false); }

inline bool kvoSetFormatText(char (&field)[8], const char* text) {
  return kvoSetFieldText(field, text, ' ');
}

// A byte field from raw bytes: width bytes copied, zero bytes for null. The
// bytes may lie in the same record as the field (one identifier set from
// another that overlaps it).
inline void kvoSetFieldBytes(unsigned char* field, unsigned width, const unsigned char* bytes) {
  if (bytes != nullptr) {
    std::memmove(field, bytes, width);
  } else {
    std::memset(field, 0, width);
  }
}

// A byte field from a byte string of exactly the width, or empty for zero
// bytes; any other length fails with 6111 on error and leaves the field.
inline bool kvoSetFieldBytes(unsigned char* field, unsigned width, const KvoBin& bytes,
                             KvoErr& error) {
  if (bytes.dataLength() == width) {
    std::memmove(field, bytes.dataPointer(), width);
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

template <std::size_t Width>
KvoBin kvoFieldBytes(const unsigned char (&field)[Width]) {
  return kvoFieldBytes(field, Width);
}

template <std::size_t Width>
void kvoSetFieldBytes(unsigned char (&field)[Width], const unsigned char* bytes) {
  kvoSetFieldBytes(field, Width, bytes);
}

template <std::size_t Width>
bool kvoSetFieldBytes(unsigned char (&field)[Width], const KvoBin& bytes, KvoErr& error) {
  return kvoSetFieldBytes(field, Width, bytes, error);
}

#endif
