#ifndef KVOI_INTERNAL_FIELDS_HPP
#define KVOI_INTERNAL_FIELDS_HPP

// The getters and setters of fixed-width record fields that every
// record-holding class shares.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "../kvobin.hpp"
#include "../kvoerr.hpp"
#include "../kvostr.hpp"
#include "bytes.hpp"

namespace kvoi_internal {

// Reads character fields into strings for the getters of every record.
class FieldReader {
public:
  // The field's text: up to its first NUL or its full width, with trailing
  // blanks removed when trimBlanks is set. The same string, storage and
  // codes as set(field, width) followed by stripTrailing(' '): storage of
  // width bytes when a NUL is among them, else width + 1; on a refusal of
  // storage an empty string with 2071. Built in one pass over the field,
  // without a second scan of the text just copied.
  static KvoStr text(const char* field, unsigned width, bool trimBlanks) {
    KvoStr text;
    if (width == 0) {
      return text;
    }
    if (field == nullptr) {
      text.setCodes(KVCC_FAILED, KVRC_NULL_POINTER);
      return text;
    }
    if (!text.checkReadPointer(field, width)) {
      return text;
    }
    const void* nul = std::memchr(field, '\0', width);
    const unsigned length =
        nul == nullptr ? width : static_cast<unsigned>(static_cast<const char*>(nul) - field);
    const std::uint64_t size = std::uint64_t(width) + (nul == nullptr ? 1 : 0);
    char* storage = text.allocate(size, KVCC_FAILED);
    if (storage == nullptr) {
      return text;
    }
    std::memcpy(storage, field, width);
    unsigned kept = length;
    if (trimBlanks) {
      while (kept > 0 && field[kept - 1] == ' ') {
        --kept;
      }
    }
    storage[kept] = '\0';
    text.adopt(storage, static_cast<unsigned>(size));
    return text;
  }
};

// A character field's text: up to its first NUL or its full width, with
// trailing blanks removed when trimBlanks is set.
inline KvoStr fieldText(const char* field, unsigned width, bool trimBlanks) {
  return FieldReader::text(field, width, trimBlanks);
}

// A character field written through the library-wide pair: cut to the width,
// padded; the caller's own codes do not change.
inline bool setFieldText(char* field, unsigned width, const char* text, char pad) {
  return KvoStr::copy(field, width, text, pad);
}

// The forms below take the field itself, a character or byte array of a
// record, and use its own width, so that a field and its width cannot
// disagree.

template <std::size_t Width>
KvoStr fieldText(const char (&field)[Width], bool trimBlanks) {
  return fieldText(field, Width, trimBlanks);
}

template <std::size_t Width>
bool setFieldText(char (&field)[Width], const char* text, char pad) {
  return setFieldText(field, Width, text, pad);
}

// The rule of most names and texts in records: written padded with NUL, read
// up to the first NUL without trailing blanks.
template <std::size_t Width>
KvoStr trimmedText(const char (&field)[Width]) {
  return fieldText(field, true);
}

template <std::size_t Width>
bool setNulPaddedText(char (&field)[Width], const char* text) {
  return setFieldText(field, text, '\0');
}

// A format name: 8 characters, written padded with blanks and read with its
// blanks kept, so that it compares equal to the blank-padded names.
inline KvoStr formatText(const char (&field)[8]) { return fieldText(field, false); }

inline bool setFormatText(char (&field)[8], const char* text) {
  return setFieldText(field, text, ' ');
}

// The copy-free forms of the text getters and setters: a field's text as a
// view of the field's own bytes, with the same characters as the getter's
// string, and a field set from a view with the same bytes as the setter
// writes from the equivalent text.
inline std::string_view fieldView(const char* field, unsigned width, bool trimBlanks) {
  std::size_t length = nulOffset(field, width);
  if (trimBlanks) {
    while (length > 0 && field[length - 1] == ' ') {
      --length;
    }
  }
  return std::string_view(field, length);
}

template <std::size_t Width> std::string_view trimmedView(const char (&field)[Width]) {
  return fieldView(field, Width, true);
}

inline std::string_view formatView(const char (&field)[8]) { return fieldView(field, 8, false); }

template <std::size_t Width> bool setNulPaddedView(char (&field)[Width], std::string_view text) {
  return KvoStr::copy(field, Width, text, '\0');
}

inline bool setFormatView(char (&field)[8], std::string_view text) {
  return KvoStr::copy(field, 8, text, ' ');
}

template <std::size_t Width>
std::string_view textView(const char (&field)[Width], bool trimBlanks) {
  return fieldView(field, Width, trimBlanks);
}

template <std::size_t Width>
bool setTextView(char (&field)[Width], std::string_view text, char pad) {
  return KvoStr::copy(field, Width, text, pad);
}

// A byte field from raw bytes: width bytes copied, zero bytes for null. The
// bytes may lie in the same record as the field (one identifier set from
// another that overlaps it).
inline void setFieldBytes(unsigned char* field, unsigned width, const unsigned char* bytes) {
  if (bytes != nullptr) {
    std::memmove(field, bytes, width);
  } else {
    std::memset(field, 0, width);
  }
}

// A byte field from a byte string of exactly the width, or empty for zero
// bytes; any other length fails with 6111 on error and leaves the field.
KVOI_NODISCARD inline bool setFieldBytes(unsigned char* field, unsigned width, const KvoBin& bytes,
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
inline KvoBin fieldBytes(const unsigned char* field, unsigned width) {
  return KvoBin(field, width);
}

template <std::size_t Width>
KvoBin fieldBytes(const unsigned char (&field)[Width]) {
  return fieldBytes(field, Width);
}

template <std::size_t Width>
void setFieldBytes(unsigned char (&field)[Width], const unsigned char* bytes) {
  setFieldBytes(field, Width, bytes);
}

template <std::size_t Width>
KVOI_NODISCARD bool setFieldBytes(unsigned char (&field)[Width], const KvoBin& bytes,
                                  KvoErr& error) {
  return setFieldBytes(field, Width, bytes, error);
}

} // namespace kvoi_internal

#endif
