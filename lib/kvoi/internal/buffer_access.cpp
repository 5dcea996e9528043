/*
 * Finds where bytes can go directly before a message's data, using room already there and growing
 * storage only for an automatic buffer.
 */
#include "buffer_access.hpp"

#include "../kvoerr.hpp"

namespace kvoi_internal {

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
    // Must come before the restore below: buffer is the message itself, so its failure codes would
    // be lost.
    failure.takeCodes(buffer);
    message.setCodes(completion, reason);
    return nullptr;
  }
  // Read the pointer afresh, as the data may now lie in new storage.
  return message.bufferPointer() - length;
}

} // namespace kvoi_internal
