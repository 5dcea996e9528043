#ifndef KVOI_KVOHDR_HPP
#define KVOI_KVOHDR_HPP

#include "kvoitm.hpp"
#include "kvostr.hpp"

// A header: an item written in front of the message data. Its encoding,
// character set and format describe the data that follows it in the message,
// so that a chain of headers names one item after the other.
class KVOI_EXPORT KvoHdr : public KvoItm {
public:
  // Codes 0; copies and assignment carry the codes and nothing else.
  KvoHdr();
  KvoHdr(const KvoHdr& other);
  ~KvoHdr() override;
  KvoHdr& operator=(const KvoHdr& other);

  bool copyOut(KvoMsg& message) override = 0;
  bool pasteIn(KvoMsg& message) override = 0;
  virtual long characterSet() const = 0;
  virtual long encoding() const = 0;
  // The 8-character format name of the data after the header, blanks kept.
  virtual KvoStr format() const = 0;
  virtual long headerFlags() const = 0;
  virtual void setCharacterSet(const long characterSet) = 0;
  virtual void setEncoding(const long encoding) = 0;
  virtual bool setFormat(const char* format) = 0;
  virtual void setHeaderFlags(const long flags) = 0;
};

#endif
