#ifndef KVOI_INTERNAL_BUFFER_ACCESS_HPP
#define KVOI_INTERNAL_BUFFER_ACCESS_HPP

// The buffer operations that only the header marshalling and the message's
// bytes use: room in front of the message data, taken from the room that a
// KvoMsgRoom or an automatic buffer keeps in front of it where there is as
// much. The header marshalling's are inline, as every header write makes
// them.

#include <typeinfo>

#include "../kvomsg.hpp"
#include "../kvomsgroom.hpp"
#include "buffer_storage.hpp"

class KvoErr;

namespace kvoi_internal {

class BufferAccess {
public:
  // Room for length bytes in front of the message data, made part of the
  // message: taken from the room in front of the buffer when it has as much,
  // the data staying where it is; else made by moving the data.
  static bool makeRoomInFront(KvoMsg& message, unsigned length) {
    KvoMsgRoom* const roomy = withRoom(message);
    if (roomy != nullptr && length > 0 && length <= roomy->roomInFront()) {
      KvoCac& buffer = message;
      buffer.buffer_ -= length;
      buffer.bufferLength_ += length;
      buffer.messageLength_ += length;
      buffer.dataOffset_ = 0;
      roomy->roomEnd_ -= length;
      roomy->roomLength_ -= length;
      return true;
    }
    return message.makeRoomInFront(length);
  }

  // Where length bytes can go right in front of the message data, leaving
  // the message as it is: the room of a KvoMsgRoom, or of an automatic
  // buffer, which gets as much (its data moved into new storage once) when
  // it has less. Null with the codes on failure: 6113 for a buffer of the
  // application's without the room, 2071 when no storage is found.
  static char* roomInFront(KvoMsg& message, unsigned length, KvoErr& failure);

  // The storage in which the message's buffer lies, its room in front
  // included.
  static BufferStorage storage(const KvoMsg& message) {
    BufferStorage storage = storageOf(message);
    const KvoMsgRoom* const roomy = withRoom(message);
    if (roomy != nullptr && storage.start != nullptr) {
      storage.start -= roomy->roomInFront();
    }
    return storage;
  }

private:
  // The message as a KvoMsgRoom, or null: its exact type, told by the one
  // type information object of the class (a class derived from it would be
  // a message of its own making). Should a program hold a type information
  // object of its own for it, the message only writes its headers as any
  // message does.
  static bool hasRoom(const KvoMsg& message) { return &typeid(message) == &typeid(KvoMsgRoom); }
  static KvoMsgRoom* withRoom(KvoMsg& message) {
    return hasRoom(message) ? static_cast<KvoMsgRoom*>(&message) : nullptr;
  }
  static const KvoMsgRoom* withRoom(const KvoMsg& message) {
    return hasRoom(message) ? static_cast<const KvoMsgRoom*>(&message) : nullptr;
  }
};

} // namespace kvoi_internal

#endif
