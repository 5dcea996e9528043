#ifndef KVOI_INTERNAL_BUFFER_ACCESS_HPP
#define KVOI_INTERNAL_BUFFER_ACCESS_HPP

// The buffer operations that only the header marshalling and the message's
// bytes use: room in front of the message data, taken from the room that a
// KvoMsgRoom or an automatic buffer keeps in front of it where there is as
// much.

#include "buffer_storage.hpp"

class KvoErr;
class KvoMsg;
class KvoMsgRoom;

namespace kvoi_internal {

class BufferAccess {
public:
  // Room for length bytes in front of the message data, made part of the
  // message: taken from the room in front of the buffer when it has as much,
  // the data staying where it is; else made by moving the data.
  static bool makeRoomInFront(KvoMsg& message, unsigned length);

  // Where length bytes can go right in front of the message data, leaving
  // the message as it is: the room of a KvoMsgRoom, or of an automatic
  // buffer, which gets as much (its data moved into new storage once) when
  // it has less. Null with the codes on failure: 6113 for a buffer of the
  // application's without the room, 2071 when no storage is found.
  static char* roomInFront(KvoMsg& message, unsigned length, KvoErr& failure);

  // The storage in which the message's buffer lies, its room in front
  // included.
  static BufferStorage storage(const KvoMsg& message);

private:
  static KvoMsgRoom* withRoom(KvoMsg& message);
  static const KvoMsgRoom* withRoom(const KvoMsg& message);
};

} // namespace kvoi_internal

#endif
