#ifndef KVOI_KVOMSGROOM_HPP
#define KVOI_KVOMSGROOM_HPP

/// \file
/// KvoMsgRoom, a message whose storage has room in front for its headers.

#include "kvoexp.hpp"
#include "kvomsg.hpp"

namespace kvoi_internal {
class BufferAccess;
}

/// A message whose buffer is application storage with room in front of it,
/// into which its headers go without moving the data.
///
/// useStorageWithRoom adopts the application's storage: its first room bytes
/// are room in front, the rest the message's buffer (as useEmptyBuffer gives
/// it). A header written into the message (writeItem, or the header's
/// copyOut) with at least its length of room left takes it: the buffer start
/// moves back by the header's length, the buffer length and the message
/// length grow by it, and the data stays where it is. With less room it moves
/// the data as in any message. Either way the message bytes, the descriptor,
/// the data pointer and the codes are those of the same write into a KvoMsg;
/// only the buffer's start and length tell. The room belongs to the buffer
/// that useStorageWithRoom gave: once the message uses another buffer
/// (useEmptyBuffer, useFullBuffer, KvoMsgBytes::adopt, an assignment that
/// gives it an automatic one) it has none until useStorageWithRoom is called
/// again, which also gives back what headers took.
///
/// KvoMsgBytes::writeInFront writes the descriptor into the room, so that
/// the message's bytes stand whole in the storage. Copies are KvoMsg copies
/// without room.
class KVOI_EXPORT KvoMsgRoom : public KvoMsg {
public:
  /// A new message, without room.
  KvoMsgRoom();
  ///@{
  /// The message is copied as KvoMsg copies it; the copy has no room, and an
  /// assignment keeps the target's room only while its buffer stays the one
  /// the room lies in front of.
  KvoMsgRoom(const KvoMsgRoom& other);
  ~KvoMsgRoom() override;
  KvoMsgRoom& operator=(const KvoMsgRoom& other);
  ///@}
  ///@{
  /// The message is moved as KvoMsg moves it, and the room with its buffer:
  /// the other is left without room.
  KvoMsgRoom(KvoMsgRoom&& other) noexcept;
  KvoMsgRoom& operator=(KvoMsgRoom&& other) noexcept;
  ///@}

  /// Adopts the application's storage of length bytes: the first room bytes
  /// are room in front, the rest the buffer, holding no message data (and an
  /// automatic buffer is freed). A room that leaves no byte for the buffer
  /// (room >= length) fails with 6113, a null storage with a length above 0
  /// with 6108; on failure nothing changes. With length 0 the message gives the storage up for an
  /// empty automatic buffer, as useEmptyBuffer(storage, 0) does, and has no room. The storage must
  /// be writable and outlive its use.
  KVOI_NODISCARD bool useStorageWithRoom(const char* storage, const unsigned int length,
                                         const unsigned int room);
  /// The room now in front of the buffer: 0 without room, or once the buffer
  /// is no longer the one that the room lies in front of.
  unsigned roomInFront() const;

private:
  /// The header marshalling, which takes the room.
  friend class kvoi_internal::BufferAccess;

  /// The buffer start that the room lies directly in front of; the room is
  /// the roomLength_ bytes before it.
  const char* roomEnd_ = nullptr;
  unsigned roomLength_ = 0;
};

#endif
