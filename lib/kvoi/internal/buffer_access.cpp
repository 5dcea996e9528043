#include "buffer_access.hpp"

#include <typeinfo>

#include "../kvoerr.hpp"
#include "../kvomsg.hpp"
#include "../kvomsgroom.hpp"

namespace kvoi_internal {

bool BufferAccess::makeRoomInFront(KvoMsg& message, unsigned length) {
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

char* BufferAccess::roomInFront(KvoMsg& message, unsigned length, KvoErr& failure) {
  const KvoMsgRoom* const roomy = withRoom(message);
  if (roomy != nullptr && length <= roomy->roomInFront()) {
    return message.bufferPointer() - length;
  }
  if (roomy != nullptr || !message.automaticBuffer()) {
    failure.setCodes(KVCC_FAILED, KVRC_BUFFER_TOO_SMALL);
    return nullptr;
  }
  // The failure shows on the caller alone: the message keeps its codes.
  const long completion = message.completionCode();
  const long reason = message.reasonCode();
  KvoCac& buffer = message;
  if (!buffer.keepRoomInFront(length)) {
    failure.takeCodes(buffer);
    message.setCodes(completion, reason);
    return nullptr;
  }
  return message.bufferPointer() - length;
}

BufferStorage BufferAccess::storage(const KvoMsg& message) {
  BufferStorage storage = storageOf(message);
  const KvoMsgRoom* const roomy = withRoom(message);
  if (roomy != nullptr && storage.start != nullptr) {
    storage.start -= roomy->roomInFront();
  }
  return storage;
}

// The message as a KvoMsgRoom, or null: its exact type, told by the one type
// information object of the class (a class derived from it would be a
// message of its own making). Should a program hold a type information object
// of its own for it, the message only writes its headers as any message does.
KvoMsgRoom* BufferAccess::withRoom(KvoMsg& message) {
  return &typeid(message) == &typeid(KvoMsgRoom) ? static_cast<KvoMsgRoom*>(&message) : nullptr;
}

const KvoMsgRoom* BufferAccess::withRoom(const KvoMsg& message) {
  return &typeid(message) == &typeid(KvoMsgRoom) ? static_cast<const KvoMsgRoom*>(&message)
                                                 : nullptr;
}

} // namespace kvoi_internal
