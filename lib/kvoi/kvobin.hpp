#ifndef KVOI_KVOBIN_HPP
#define KVOI_KVOBIN_HPP

#include "kvoitm.hpp"

// A run of bytes of known length in storage of exactly that length (none when
// the length is 0). The bytes are opaque: zero bytes are data, there is no
// terminator. Copies are deep and carry the codes.
//
// As message data a byte string is the whole data under the blank format name.
class KVOI_EXPORT KvoBin : public KvoItm {
public:
  KvoBin();
  KvoBin(const KvoBin& other);
  KvoBin(const void* bytes, const unsigned length);
  ~KvoBin() override;

  KvoBin& operator=(const KvoBin& other);
  // Equal lengths and equal bytes; the codes are not compared.
  bool operator==(const KvoBin& other) const;
  bool operator!=(const KvoBin& other) const { return !(*this == other); }

  void clear();
  // True when empty or all bytes are zero.
  bool isNull() const;
  bool set(const void* bytes, const unsigned length);
  // A different length discards the content (new storage, bytes unset).
  bool setDataLength(const unsigned length);
  // Copies at most size bytes into buffer and pads the rest with pad.
  bool copyOut(void* buffer, const unsigned size, const char pad);

  bool copyOut(KvoMsg& message) override;
  bool pasteIn(KvoMsg& message) override;

  unsigned dataLength() const { return length_; }
  const unsigned char* dataPointer() const { return data_; }

private:
  unsigned char* data_ = nullptr;
  unsigned length_ = 0;
};

#endif
