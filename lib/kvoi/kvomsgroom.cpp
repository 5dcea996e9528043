#include "kvomsgroom.hpp"

#include <utility>

#include "kvowire.hpp"

KvoMsgRoom::KvoMsgRoom() = default;

// The virtual base is the most derived class's to build; KvoMsg's copy then
// copies the codes into it.
KvoMsgRoom::KvoMsgRoom(const KvoMsgRoom& other) : KvoErr(), KvoMsg(other) {}

KvoMsgRoom::~KvoMsgRoom() = default;

KvoMsgRoom& KvoMsgRoom::operator=(const KvoMsgRoom& other) {
  // The room stays with this message's storage; roomInFront tells whether the
  // buffer is still the one that it lies in front of.
  KvoMsg::operator=(other);
  return *this;
}

KvoMsgRoom::KvoMsgRoom(KvoMsgRoom&& other) noexcept
    : KvoErr(other), KvoMsg(std::move(other)), roomEnd_(other.roomEnd_),
      roomLength_(other.roomLength_) {
  other.roomEnd_ = nullptr;
  other.roomLength_ = 0;
}

KvoMsgRoom& KvoMsgRoom::operator=(KvoMsgRoom&& other) noexcept {
  if (this != &other) {
    KvoMsg::operator=(std::move(other));
    roomEnd_ = other.roomEnd_;
    roomLength_ = other.roomLength_;
    other.roomEnd_ = nullptr;
    other.roomLength_ = 0;
  }
  return *this;
}

bool KvoMsgRoom::useStorageWithRoom(const char* storage, const unsigned int length,
                                    const unsigned int room) {
  if (length == 0) {
    roomEnd_ = nullptr;
    roomLength_ = 0;
    return useEmptyBuffer(storage, 0);
  }
  if (storage == nullptr) {
    setCodes(KVCC_FAILED, KVRC_NULL_POINTER);
    return false;
  }
  // An application buffer has at least one byte; the room leaves it.
  if (room >= length) {
    setCodes(KVCC_FAILED, KVRC_BUFFER_TOO_SMALL);
    return false;
  }
  if (!useEmptyBuffer(storage + room, length - room)) {
    return false;
  }
  roomEnd_ = storage + room;
  roomLength_ = room;
  return true;
}

unsigned KvoMsgRoom::roomInFront() const {
  return !automaticBuffer() && roomEnd_ != nullptr && bufferPointer() == roomEnd_ ? roomLength_ : 0;
}
