#ifndef KVOI_INTERNAL_BYTES_HPP
#define KVOI_INTERNAL_BYTES_HPP

// Loads and stores of the records' 32-bit integers at any address.
//
// Records hold their integers as std::int32_t in the native encoding 546,
// least significant byte first. The library is built only for little-endian
// hosts, where that is the host's own order; these helpers are for reading and
// writing such integers where they may be unaligned, such as in message data.

#include <cstddef>
#include <cstdint>
#include <cstring>

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "kvoi records are little-endian; this host is not"
#endif

namespace kvoi_internal {

// The longest length, and the furthest offset, that the records' and the
// buffer's unsigned 32-bit lengths and offsets hold. Sizes are computed in 64
// bits and checked against it.
constexpr std::uint64_t kMaxLength = 0xFFFFFFFFu;

inline std::int32_t load32(const void* at) {
  std::int32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

inline void store32(void* at, std::int32_t value) { std::memcpy(at, &value, sizeof value); }

// The offset of the first NUL among length bytes, or length when there is
// none: a text's end within a field or a view. Eight bytes at a time and
// inline, as the fields it serves are short and a call would cost more than
// the scan.
#if defined(__GNUC__)
#define KVOI_INTERNAL_ALWAYS_INLINE __attribute__((always_inline))
#else
#define KVOI_INTERNAL_ALWAYS_INLINE
#endif

inline KVOI_INTERNAL_ALWAYS_INLINE std::size_t nulOffset(const char* bytes, std::size_t length) {
  std::size_t at = 0;
  for (; at + 8 <= length; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + at, sizeof word);
    // A bit in each byte that is zero, the lowest one exact (bytes above a
    // zero byte may be flagged as well, which does not matter here).
    const std::uint64_t zeros = (word - 0x0101010101010101ULL) & ~word & 0x8080808080808080ULL;
    if (zeros != 0) {
      return at + (static_cast<unsigned>(__builtin_ctzll(zeros)) >> 3);
    }
  }
  for (; at < length; ++at) {
    if (bytes[at] == '\0') {
      return at;
    }
  }
  return length;
}

} // namespace kvoi_internal

#endif
