#ifndef KVOI_KVOSTR_HPP
#define KVOI_KVOSTR_HPP

#include "kvoitm.hpp"

// The library's character string: a text without NUL characters, kept
// NUL-terminated in storage that the string owns.
//
// The string either has no storage (storage() == 0, the text pointer is null)
// or storage of at least length() + 1 bytes whose first NUL ends the text.
// Construction, concatenation, substrings and set() size the storage exactly;
// stripTrailing() and reading message data may leave spare bytes. length() is
// counted on every call. Storage failures are reason 2071 with KVCC_WARNING for
// construction from text or a character and for concatenation, KVCC_FAILED
// elsewhere; the string concerned is then empty.
//
// As message data a string travels without terminator under the format
// "KVSTR   ".
class KVOI_EXPORT KvoStr : public KvoItm {
public:
  KvoStr();
  KvoStr(const KvoStr& other);
  KvoStr(const char character);
  KvoStr(const char* text);
  // The bytes appended as by pasteIn(const void*, const unsigned).
  KvoStr(const void* bytes, const unsigned count);
  ~KvoStr() override;

  KvoStr& operator=(const KvoStr& other);
  // Copies the other string's storage; the codes are not copied.
  bool assign(const KvoStr& other);
  // Storage of exactly size bytes, the text carried over (cut to size - 1).
  bool setStorage(const unsigned size);
  // The text from count bytes, ending early at a NUL among them.
  bool set(const char* bytes, const unsigned count);

  unsigned length() const;
  unsigned storage() const { return storage_; }
  operator const char*() const { return text_; }

  // count characters from offset; count 0 means up to the end. A range that
  // runs past the end gives an empty string (no clamping).
  KvoStr operator()(const unsigned offset, const unsigned count) const;
  KvoStr concatenate(const KvoStr& first, const KvoStr& second) const;
  KvoStr operator+(const KvoStr& other) const;
  KvoStr operator+(const char character) const;
  KvoStr operator+(const char* text) const;
  KvoStr operator+(const double number) const;
  KvoStr operator+(const long number) const;
  KvoStr operator+(const int number) const;
  KvoStr& operator+=(const KvoStr& other);
  KvoStr& operator+=(const char character);
  KvoStr& operator+=(const char* text);
  KvoStr& operator+=(const double number);
  KvoStr& operator+=(const long number);
  KvoStr& operator+=(const int number);

  // Negative, zero or positive; an empty text sorts before any other.
  short compare(const KvoStr& other) const;
  bool find(const KvoStr& pattern) const;
  // Searches from offset; on a match offset becomes its position. Without a
  // match offset is left at length() - pattern.length() + 1, or unchanged when
  // the pattern cannot fit after it.
  bool find(const KvoStr& pattern, unsigned& offset) const;
  unsigned stripLeading(const char character);
  unsigned stripTrailing(const char character);
  KvoStr upperCase() const;

  // Tokens: the first run of characters after any leading separators.
  // copyOut returns the separators skipped plus the token's length (0 and the
  // token unchanged when there is none); cutOut also removes them from this
  // string and, for a separator other than a blank, the separators after it.
  unsigned copyOut(KvoStr& token, const char separator) const;
  unsigned cutOut(KvoStr& token, const char separator);

  // Numbers: the formatted value appended to the text.
  bool pasteIn(const double number, const char* format);
  bool pasteIn(const long number);
  // Appends count bytes, each NUL becoming '.'.
  bool pasteIn(const void* bytes, const unsigned count);
  // Reads blanks and tabs, an optional sign and decimal digits from the start
  // of the text; returns the characters taken, 0 (number unchanged) without digits.
  unsigned copyOut(long& number) const;
  unsigned cutOut(long& number);

  // Writes the text into a caller's fixed-width field, padded, under the
  // library-wide lock; the string's codes then report this copy alone.
  bool copyOut(char* buffer, const unsigned width, const char pad);

  bool copyOut(KvoMsg& message) override;
  bool pasteIn(KvoMsg& message) override;

  // Fixed-width field writers: the source's characters up to its terminator,
  // cut at width (warning 6115, result still true), the rest of the field set
  // to pad, never a terminator. A null source counts as empty; a null
  // destination with anything to write fails with 6108 and writes nothing.
  // The first reports into error, the second into the library-wide pair.
  static bool copy(char* destination, const unsigned width, const char* source, KvoErr& error,
                   const char pad);
  static bool copy(char* destination, const unsigned width, const char* source, const char pad);

private:
  char* text_ = nullptr;
  unsigned storage_ = 0;
};

// True for a blank and a horizontal tab.
KVOI_EXPORT bool WhiteSpace(const char character);

#endif
