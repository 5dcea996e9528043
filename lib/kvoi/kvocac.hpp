#ifndef KVOI_KVOCAC_HPP
#define KVOI_KVOCAC_HPP

/// \file
/// KvoCac, the message buffer.

#include "kvoerr.hpp"

namespace kvoi_internal {
class BufferAccess;
}

/// The data part of a message: a buffer, the message length (bytes of message
/// data counted from the buffer start) and the data offset at which the next read
/// or write happens (the data pointer is buffer + data offset).
///
/// After every operation: data offset <= message length <= buffer length, and
/// dataLength() == message length - data offset (0 while there is no buffer).
///
/// The buffer is automatic (allocated, grown by at least doubling, and freed by
/// this object) or the application's (adopted with useEmptyBuffer/useFullBuffer,
/// used in place, never grown or freed; it must be writable and outlive its use).
///
/// An automatic buffer that grows keeps room in front of it in its storage (as
/// much as its own length, up to 1 KiB). A header put in front of the
/// data goes there when it fits: bufferPointer() moves back by the header's
/// length, bufferLength() stays, and the data stays where it is instead of
/// moving behind the header. clearMessage() gives the buffer its whole room
/// again, so bufferPointer() may move back to where it was.
/// A failure sets the codes and leaves buffer, lengths and offset as they were.
class KVOI_EXPORT KvoCac : public virtual KvoErr {
public:
  /// No buffer: every length and the data offset 0, codes 0.
  KvoCac() = default;
  /// The copy owns a buffer exactly as long as the source's message length.
  KvoCac(const KvoCac& other);
  /// Takes over the other's buffer (its own or the application's), lengths,
  /// data offset and codes without copying a byte; the other is left empty:
  /// automatic, no buffer.
  KvoCac(KvoCac&& other) noexcept;
  /// Frees an automatic buffer; the application's buffer is left to it.
  ~KvoCac() override;
  /// Copies codes, message data and data offset. A target whose application
  /// buffer is too small keeps what fits and gets the warning 6115; one whose
  /// automatic buffer cannot grow keeps its own message and gets 2071. The two
  /// buffers may overlap (application buffers in the same storage).
  KvoCac& operator=(const KvoCac& other);
  /// Frees this object's automatic buffer, then as the move constructor.
  KvoCac& operator=(KvoCac&& other) noexcept;

  /// Sets the message length, and so the data offset, to 0; the buffer stays.
  bool clearMessage();
  /// The bytes from the data pointer to the end of the message data.
  unsigned dataLength() const { return bufferLength_ == 0 ? 0 : messageLength_ - dataOffset_; }
  /// Ensures room for length bytes after the data pointer.
  KVOI_NODISCARD bool moreBytes(const unsigned int length);
  /// Copies length bytes from the data pointer to where buffer points; advances.
  /// buffer may overlap this object's buffer.
  KVOI_NODISCARD bool read(const unsigned int length, char*& buffer);
  /// Copies length bytes from source to the data pointer; advances and extends
  /// the message length when writing past its end. source may point into this
  /// object's own buffer (its bytes within the message data are the ones
  /// written, also when the buffer grows) or overlap an application buffer.
  KVOI_NODISCARD bool write(const unsigned int length, const char* source);
  /// Reallocates an automatic buffer to exactly length bytes, keeping what fits.
  KVOI_NODISCARD bool resizeBuffer(const unsigned int length);
  /// Moves the data pointer to offset; an offset past the message length first
  /// extends the message to it, as setMessageLength(offset).
  KVOI_NODISCARD bool setDataOffset(const unsigned int offset);
  /// Makes the message length bytes long, growing an automatic buffer to it when
  /// needed (an application's buffer cannot grow: 6112); the data offset stays
  /// within the message.
  KVOI_NODISCARD bool setMessageLength(const unsigned int length);
  /// Adopts the application's buffer of length bytes, with no message data in
  /// it, and frees an automatic one; a null buffer with a non-zero length fails
  /// with 6108. With length 0 an application's buffer is given up for an empty
  /// automatic one, and an automatic buffer stays. Either way the message
  /// length and the data offset become 0.
  KVOI_NODISCARD bool useEmptyBuffer(const char* buffer, const unsigned int length);
  /// As useEmptyBuffer, then the whole buffer is message data.
  KVOI_NODISCARD bool useFullBuffer(const char* buffer, const unsigned int length);

  /// The buffer's start, null while there is none.
  char* bufferPointer() const { return buffer_; }
  /// Where the next read or write happens: buffer + data offset.
  char* dataPointer() const { return buffer_ + dataOffset_; }
  ///@{
  /// The buffer's length, the message length and the data offset, in bytes.
  unsigned bufferLength() const { return bufferLength_; }
  unsigned messageLength() const { return messageLength_; }
  unsigned dataOffset() const { return dataOffset_; }
  ///@}
  /// True while the buffer is this object's own, false for the application's.
  bool automaticBuffer() const { return automatic_; }

protected:
  /// The assignment above; false when none of other's message data was taken
  /// over because an automatic buffer could not grow (the 2071 case), so that
  /// a derived class can leave the rest of itself as it was too.
  KVOI_NODISCARD bool assign(const KvoCac& other);

private:
  /// The header marshalling and the message's bytes, the users of
  /// makeRoomInFront and keepRoomInFront.
  friend class kvoi_internal::BufferAccess;

  /// Makes length bytes of room at the front of the message data, for a
  /// header: the message length grows by length, the data pointer goes to the
  /// buffer start, and the room's bytes are undefined until written. An
  /// automatic buffer with as much room in front of it takes it from there
  /// (the buffer starts earlier, the data stays); otherwise the whole message
  /// data moves length bytes towards the buffer end in one copy. A buffer too
  /// small for both grows to the length that moreBytes(length) behind the
  /// data pointer and then the write of the data behind the room would reach
  /// (each step to twice the buffer length when that is more than needed and
  /// fits in 32 bits, else to what is needed), by one allocation that
  /// receives the data behind the room. Fails with 6113 for an application
  /// buffer without the room and 2071 for a total beyond 32 bits or refused
  /// storage, leaving buffer, lengths and offset as they were.
  KVOI_NODISCARD bool makeRoomInFront(const unsigned int length);
  /// write() of a source in this automatic buffer's storage but not wholly in
  /// its message data, whose bytes growing would not keep: written from a copy
  /// of its own (2071 when there is no storage for it).
  KVOI_NODISCARD bool writeAside(const unsigned int length, const char* source);
  /// resizeBuffer(length), the new buffer with room bytes in front of it (a
  /// multiple of 16).
  KVOI_NODISCARD bool reallocate(const unsigned int length, const unsigned int room);
  /// Makes sure that an automatic buffer (not null) has at least room bytes
  /// of room in front of it, moving the message data into new storage when
  /// it has less (then twice room and what the buffer had taken from its
  /// room before); lengths and offset stay. 2071 when no storage is
  /// found, leaving everything as it was.
  KVOI_NODISCARD bool keepRoomInFront(const unsigned int room);
  void freeAutomaticBuffer();

  char* buffer_ = nullptr;
  unsigned dataOffset_ = 0;
  unsigned bufferLength_ = 0;
  unsigned messageLength_ = 0;
  bool automatic_ = true;
};

#endif
