#ifndef KVOI_KVOBIN_HPP
#define KVOI_KVOBIN_HPP

/// \file
/// KvoBin, the byte string.

#include "kvoitm.hpp"

/// A run of bytes of known length in storage of exactly that length (none when
/// the length is 0). The bytes are opaque: zero bytes are data, there is no
/// terminator. Copies are deep and carry the codes.
///
/// A storage failure (2071, KVCC_FAILED) always leaves the byte string empty.
/// Every operation returns false exactly when it set KVCC_FAILED.
///
/// As message data a byte string is the whole data under the blank format name
/// "        ", with encoding 546 and character set 0.
class KVOI_EXPORT KvoBin : public KvoItm {
public:
  /// An empty byte string, codes 0.
  KvoBin();
  /// The other's bytes and codes; a storage failure leaves the copy empty (2071).
  KvoBin(const KvoBin& other);
  /// Takes over the other's bytes and codes; the other is left empty.
  KvoBin(KvoBin&& other) noexcept;
  /// As set(bytes, length); a failure is left in the new object's codes.
  KvoBin(const void* bytes, const unsigned length);
  /// Frees the byte string's storage.
  ~KvoBin() override;

  /// Codes copied, then the bytes; storage of the same length is reused.
  KvoBin& operator=(const KvoBin& other);
  /// Frees this string's bytes, then takes over the other's bytes and codes;
  /// the other is left empty.
  KvoBin& operator=(KvoBin&& other) noexcept;
  ///@{
  /// Equal lengths and equal bytes; the codes are not compared.
  bool operator==(const KvoBin& other) const;
  bool operator!=(const KvoBin& other) const { return !(*this == other); }
  ///@}

  /// Frees the storage; the length becomes 0.
  void clear();
  /// True when empty or all bytes are zero.
  bool isNull() const;
  /// Replaces the content by a copy of length bytes (length 0 empties). A null
  /// pointer with a non-zero length fails with 6108 and changes nothing. The
  /// bytes may lie in this string's own storage.
  KVOI_NODISCARD bool set(const void* bytes, const unsigned length);
  /// The same length keeps the bytes; a different length discards them (new
  /// storage of exactly that length, bytes unset).
  KVOI_NODISCARD bool setDataLength(const unsigned length);
  /// Copies min(size, length) bytes to the start of buffer and sets the rest of
  /// its size bytes to pad; a longer byte string is cut without a warning. A
  /// null buffer with a size above 0 fails with 6110 and writes nothing.
  KVOI_NODISCARD bool copyOut(void* buffer, const unsigned size, const char pad);

  /// Replaces the message data with the bytes and describes them with encoding
  /// 546, character set 0 and the blank format. When the message cannot make
  /// room it stays cleared, and the byte string takes its codes.
  KVOI_NODISCARD bool copyOut(KvoMsg& message) override;
  /// Takes every byte after the message's data pointer and moves the pointer to
  /// the end. A format other than the blank one fails with 6119 and changes
  /// nothing; encoding and character set are neither tested nor changed.
  KVOI_NODISCARD bool pasteIn(KvoMsg& message) override;

  /// The number of bytes.
  unsigned dataLength() const { return length_; }
  /// The bytes, null when empty.
  const unsigned char* dataPointer() const { return data_; }

private:
  unsigned char* data_ = nullptr;
  unsigned length_ = 0;
};

#endif
