#ifndef KVOI_INTERNAL_BUFFER_STORAGE_HPP
#define KVOI_INTERNAL_BUFFER_STORAGE_HPP

// Where an automatic buffer lies in the storage allocated for it.
//
// An automatic buffer does not start its allocation: room lies in front of
// it, and behind it 8 bytes, the tag, say where the buffer lies:
//
//   [ room ................ ][ buffer: bufferLength bytes ][ tag ][ tail ]
//
// A header put in front of the data takes the room's bytes next to the
// buffer: the buffer starts that much earlier with its length unchanged, the
// data stays where it is, and the tag follows the buffer's end. The tail is
// what such a move leaves behind the tag. Clearing the message puts the
// buffer back at its home, where room and tail are whole again. Bytes in the
// room may be written (a header's, the descriptor's in front of the data);
// the tag and the tail are never message data.
//
// The buffer's home is at a multiple of 16 bytes from the allocation's start,
// so that a buffer at home is as aligned as the allocation.

#include <cstdint>
#include <cstring>
#include <functional>

#include "../kvocac.hpp"

namespace kvoi_internal {

struct BufferPlace {
  // The buffer's home: its offset from the allocation's start.
  std::uint32_t home;
  // How far in front of its home the buffer starts now.
  std::uint32_t moved;
};

constexpr unsigned kTagLength = sizeof(BufferPlace);

// The tag of the automatic buffer of length bytes at buffer.
inline BufferPlace placeOf(const char* buffer, unsigned length) {
  BufferPlace place;
  std::memcpy(&place, buffer + length, sizeof place);
  return place;
}

inline void setPlace(char* buffer, unsigned length, const BufferPlace& place) {
  std::memcpy(buffer + length, &place, sizeof place);
}

// The room in front of the automatic buffer of length bytes at buffer.
inline unsigned roomInFrontOf(const char* buffer, unsigned length) {
  const BufferPlace place = placeOf(buffer, length);
  return place.home - place.moved;
}

// The storage that a message buffer lies in: an automatic buffer's whole
// allocation, an application's buffer itself. Bytes in it may be
// overwritten or freed when the buffer changes.
struct BufferStorage {
  const char* start = nullptr;
  const char* end = nullptr;

  bool holds(const char* bytes) const {
    return start != nullptr && std::less_equal<const char*>()(start, bytes) &&
           std::less<const char*>()(bytes, end);
  }
  // Whether length bytes from bytes overlap it, in part or whole.
  bool overlaps(const char* bytes, std::uint64_t length) const {
    return start != nullptr && bytes != nullptr && length > 0 &&
           std::less<const char*>()(bytes, end) &&
           std::less<const char*>()(start, bytes + length);
  }
};

inline BufferStorage storageOf(const KvoCac& buffer) {
  const char* const start = buffer.bufferPointer();
  if (start == nullptr) {
    return {};
  }
  if (!buffer.automaticBuffer()) {
    return {start, start + buffer.bufferLength()};
  }
  const unsigned length = buffer.bufferLength();
  const BufferPlace place = placeOf(start, length);
  return {start + place.moved - place.home, start + place.moved + length + kTagLength};
}

} // namespace kvoi_internal

#endif
