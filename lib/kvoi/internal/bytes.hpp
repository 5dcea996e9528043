#ifndef KVOI_INTERNAL_BYTES_HPP
#define KVOI_INTERNAL_BYTES_HPP

// Loads and stores of the records' 32-bit integers at any address.
//
// Records hold their integers as std::int32_t in the native encoding 546,
// least significant byte first. The library is built only for little-endian
// hosts, where that is the host's own order; these helpers are for reading and
// writing such integers where they may be unaligned, such as in message data.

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

} // namespace kvoi_internal

#endif
