#ifndef KVOI_KVOMSGBYTES_HPP
#define KVOI_KVOMSGBYTES_HPP

/// \file
/// KvoMsgBytes, a message as one run of bytes.

#include "kvocac.hpp"
#include "kvoerr.hpp"
#include "kvowire.hpp"

class KvoMsg;
class KvoMsgRoom;

/// A whole message as one run of bytes, as a file or a transport keeps it: the
/// descriptor record (KVMD, KVMD_LENGTH bytes) exactly as the message holds it, then the
/// message data from the buffer start to the message length.
///
/// Writes a message into bytes of its own (an automatic buffer that grows as
/// needed and is reused by the next write) or into a caller's buffer, and reads
/// a message from bytes, copying them into the message or adopting the
/// caller's buffer in place. Bytes are read only when they hold at least a
/// descriptor whose structure identifier is "MD  " and whose version is 1 or
/// 2; a message whose descriptor is not so is not written either, so whatever
/// is written can be read back.
///
/// Failures are reported in this object's codes (reason first, then
/// KVCC_FAILED, result false), never in the message's: a failed read leaves
/// the target message exactly as it was, descriptor, data, data pointer and
/// codes included. The codes used: 6114 (fewer than 364 bytes), 6107 (not a
/// descriptor), 6128 (descriptor version other than 1 or 2), 6108 (null bytes
/// with a length), 6113 (a caller's buffer too small), 2071 (no storage, or
/// more than 32 bits of length).
class KVOI_EXPORT KvoMsgBytes : public KvoErr {
public:
  /// No bytes, codes 0.
  KvoMsgBytes();
  /// Frees the bytes of its own.
  ~KvoMsgBytes() override;
  ///@{
  /// The bytes and the codes are copied; a copy that cannot get storage for the
  /// bytes holds none and carries 2071.
  KvoMsgBytes(const KvoMsgBytes& other);
  KvoMsgBytes& operator=(const KvoMsgBytes& other);
  ///@}
  ///@{
  /// Takes over the other's bytes and codes; the other is left without bytes.
  KvoMsgBytes(KvoMsgBytes&& other) noexcept;
  KvoMsgBytes& operator=(KvoMsgBytes&& other) noexcept;
  ///@}

  /// Makes this object's bytes those of the message. On failure (2071, or a
  /// descriptor that is not written) it holds no bytes. The message's data may
  /// lie in this object's own bytes (a message that uses them as its
  /// application buffer): they are taken before the bytes grow or the
  /// descriptor is written over them; when the bytes must grow, the new ones
  /// are made in storage of their own, and a failure (2071) leaves no bytes.
  KVOI_NODISCARD bool write(const KvoMsg& message);
  /// Writes the message's bytes to the start of buffer and sets length to
  /// their number. When size is too small, fails with 6113, sets length to the
  /// number of bytes needed and writes nothing: write(message, nullptr, 0,
  /// length) asks for the length. A null buffer with a size above 0 fails with
  /// 6108; a message whose bytes would exceed 32 bits fails with 2071 and
  /// length 0.
  /// The buffer may hold the message's own data. Where that data already
  /// stands at buffer + KVMD_LENGTH (the message uses the buffer from there on
  /// as its application buffer, written with room for the descriptor in
  /// front), only the descriptor is written: the bytes are whole without a
  /// copy of the data.
  KVOI_NODISCARD bool write(const KvoMsg& message, char* buffer, const unsigned size,
                            unsigned& length);

  /// Writes the descriptor into the room in front of the message's buffer
  /// (KvoMsgRoom::roomInFront), so that the message's bytes stand whole in
  /// its storage without a copy of the data: bytes is set to their start and
  /// length to their number, the same bytes as write(message) gives. The
  /// message's data, lengths, room and codes do not change (a header written
  /// afterwards may write over the descriptor); the bytes stay valid until
  /// the message or its buffer next changes. Fails with 6113 when the room is
  /// less than KVMD_LENGTH, and as write(message) for a descriptor that is not
  /// written or a length beyond 32 bits; bytes is then null and length 0.
  KVOI_NODISCARD bool writeInFront(KvoMsgRoom& message, const char*& bytes, unsigned& length);
  /// The same for any message. A KvoMsgRoom is written as above. An automatic
  /// buffer has room in front of it once it has grown (KvoCac); one with less
  /// than KVMD_LENGTH of room first gets as much, its data moved into new
  /// storage once (2071 when none is found, the message unchanged), and
  /// keeps it for the next messages. A message without a buffer has its
  /// bytes written into this object as write(message) writes them, and
  /// bytes() gives them. A buffer of the application's fails with 6113.
  KVOI_NODISCARD bool writeInFront(KvoMsg& message, const char*& bytes, unsigned& length);

  ///@{
  /// The bytes of the last successful write(message); null and 0 when there
  /// are none. They stay valid until this object next changes.
  const char* bytes() const { return length() == 0 ? nullptr : bytes_.bufferPointer(); }
  unsigned length() const { return bytes_.messageLength(); }
  ///@}

  /// Reads a message from length bytes: the descriptor becomes the message's,
  /// the data are copied into the message's buffer (an automatic one grows, an
  /// application buffer must hold them: else 6113), and the data pointer goes
  /// to 0. The message's codes and auxiliary value are not changed.
  KVOI_NODISCARD bool read(const char* bytes, const unsigned length, KvoMsg& message);
  /// The same, except that the message adopts the data in place as its
  /// application buffer (KvoCac::useFullBuffer), without a copy: the bytes
  /// must outlive the message's use of them, and be writable if items are
  /// written into the message. Only the descriptor is copied. With exactly 364
  /// bytes there are no data to adopt: the message length becomes 0, an
  /// automatic buffer is kept and an application buffer given up for an empty
  /// automatic one. Bytes that lie in the message's own automatic buffer are
  /// moved into place in it, as read() does, since adopting them would free
  /// them.
  KVOI_NODISCARD bool adopt(const char* bytes, const unsigned length, KvoMsg& message);

private:
  /// The checks of bytes to be read, in this order: 6108, 6114, 6107, 6128.
  KVOI_NODISCARD bool checkBytes(const char* bytes, const unsigned length);
  /// The checks of a descriptor to be written or read: 6107, 6128.
  KVOI_NODISCARD bool checkDescriptor(const char* descriptor);
  /// The checks of a message to be written: its descriptor, then 2071 when its
  /// bytes would exceed 32 bits; sets total to their length.
  KVOI_NODISCARD bool checkMessage(const KvoMsg& message, unsigned& total);

  KvoCac bytes_;
};

#endif
