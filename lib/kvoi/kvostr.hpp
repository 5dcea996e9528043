#ifndef KVOI_KVOSTR_HPP
#define KVOI_KVOSTR_HPP

/// \file
/// KvoStr, the character string, with its comparisons and conversions.

#include <cstdint>
#include <string_view>

#include "kvoitm.hpp"

namespace kvoi_internal {
class FieldReader;
}

/// The library's character string: a text without NUL characters, kept
/// NUL-terminated in storage that the string owns.
///
/// The string either has no storage (storage() == 0, the text pointer is null)
/// or storage of at least length() + 1 bytes whose first NUL ends the text.
/// Construction, concatenation, substrings and set() size the storage exactly;
/// stripTrailing(), set() with a NUL among its bytes, assignment from such a
/// string and reading message data may leave spare bytes behind the terminator.
/// length() is counted on every call. Storage failures are reason 2071 with
/// KVCC_WARNING for construction from text or a character and for
/// concatenation, KVCC_FAILED elsewhere; the string concerned is then empty
/// without storage.
///
/// Operations that rebuild the string (the += operators, pasteIn of numbers,
/// stripLeading, cutOut) replace it, codes included, with a newly built string:
/// afterwards its codes are OK and 0, or those of the storage failure.
///
/// As message data a string travels without terminator under the format
/// "KVSTR   ".
class KVOI_EXPORT KvoStr : public KvoItm {
public:
  /// Empty, no storage.
  KvoStr();
  /// Codes copied, then assign().
  KvoStr(const KvoStr& other);
  /// Takes over the other string's storage and codes; the other is left empty.
  KvoStr(KvoStr&& other) noexcept;
  /// The one character in storage of 2; a NUL gives the empty text in storage of 2.
  KvoStr(const char character);
  /// A copy of the text in storage of its length + 1; null or empty text gives
  /// no storage.
  KvoStr(const char* text);
  /// The bytes appended as by pasteIn(const void*, const unsigned).
  KvoStr(const void* bytes, const unsigned count);
  /// Frees the string's storage.
  ~KvoStr() override;

  /// Codes copied, then assign().
  KvoStr& operator=(const KvoStr& other);
  /// Takes over the other string's storage and codes; the other is left empty.
  KvoStr& operator=(KvoStr&& other) noexcept;
  /// Storage of the other string's size holding all of its bytes, spare bytes
  /// included; the codes are not copied. On failure the string is empty (2071).
  KVOI_NODISCARD bool assign(const KvoStr& other);
  /// Storage of exactly size bytes (none for 0), the text carried over and cut
  /// to size - 1 characters if it does not fit. On failure the old storage is
  /// gone and the string is empty (2071, KVCC_FAILED).
  KVOI_NODISCARD bool setStorage(const unsigned size);
  /// The text from count bytes, ending early at a NUL among them: storage of
  /// count bytes with such a NUL, count + 1 without. count 0 releases the
  /// storage. A null pointer with a non-zero count fails with 6108 and changes
  /// nothing; a storage failure leaves the string empty (2071). The bytes may
  /// lie in this string's own storage.
  KVOI_NODISCARD bool set(const char* bytes, const unsigned count);

  /// The number of characters before the terminator; 0 without storage.
  unsigned length() const;
  /// The bytes of storage the string holds, terminator included; 0 without.
  unsigned storage() const { return storage_; }
  /// The text, or null while there is no storage.
  operator const char*() const { return text_; }

  /// count characters from offset; count 0 means up to the end. A range that
  /// runs past the end gives an empty string without storage (no clamping).
  KvoStr operator()(const unsigned offset, const unsigned count) const;
  /// The first text followed by the second, in storage of exactly their
  /// lengths + 1 (none when both are empty); this string is not used.
  KvoStr concatenate(const KvoStr& first, const KvoStr& second) const;
  ///@{
  /// This text followed by the other text (a null text counts as empty).
  KvoStr operator+(const KvoStr& other) const;
  KvoStr operator+(const char character) const;
  KvoStr operator+(const char* text) const;
  ///@}
  ///@{
  /// This text followed by the number as "%f" or "%ld" print it (see pasteIn).
  KvoStr operator+(const double number) const;
  KvoStr operator+(const long number) const;
  KvoStr operator+(const int number) const { return *this + static_cast<long>(number); }
  ///@}
  ///@{
  /// Appends by rebuilding: the string becomes the concatenation, codes included.
  KvoStr& operator+=(const KvoStr& other);
  KvoStr& operator+=(const char character);
  KvoStr& operator+=(const char* text);
  KvoStr& operator+=(const double number);
  KvoStr& operator+=(const long number);
  KvoStr& operator+=(const int number) { return *this += static_cast<long>(number); }
  ///@}

  /// Negative, zero or positive, byte by byte; an empty text sorts before any other.
  short compare(const KvoStr& other) const;
  /// Whether the text contains the pattern; an empty pattern is always found.
  bool find(const KvoStr& pattern) const;
  /// Searches from offset; on a match offset becomes its position. Without a
  /// match offset is left at length() - pattern.length() + 1, or unchanged when
  /// the pattern cannot fit after it. An empty pattern is found at once.
  bool find(const KvoStr& pattern, unsigned& offset) const;
  /// Removes the leading run of character by rebuilding the string (storage of
  /// the remaining length + 1, none when nothing remains); returns its length.
  /// A NUL character or a string without storage does nothing and returns 0.
  unsigned stripLeading(const char character);
  /// Ends the text before its trailing run of character, in place: storage and
  /// codes stay. Returns the run's length; 0 for a NUL or without storage.
  unsigned stripTrailing(const char character);
  /// A copy (codes included) with the letters a to z made A to Z.
  KvoStr upperCase() const;

  ///@{
  /// Tokens: the first run of characters after any leading separators.
  /// copyOut assigns it to token (codes included) and returns the separators
  /// skipped plus the token's length; it returns 0 and leaves the token as it
  /// was when there is no token, and returns 0 with the token empty (2071) when
  /// the token's storage cannot be obtained. cutOut also removes what was
  /// consumed from this string by rebuilding it and, for a separator other than
  /// a blank, the separators that follow, counting them in its result; when
  /// copyOut returns 0 the string is left as it was.
  unsigned copyOut(KvoStr& token, const char separator) const;
  unsigned cutOut(KvoStr& token, const char separator);
  ///@}

  /// Numbers: appends the number as the formatted printing of format makes it
  /// (format holds one conversion of a double), the whole text however long.
  /// When format makes no characters (an empty or null format), appends "***"
  /// and returns false without a code of its own. The string is rebuilt, so
  /// its codes become OK and 0; a storage failure leaves it empty with 2071
  /// and KVCC_WARNING and returns false.
  KVOI_NODISCARD bool pasteIn(const double number, const char* format);
  /// As above with "%ld".
  KVOI_NODISCARD bool pasteIn(const long number);
  /// Appends count bytes, each NUL becoming '.'. A null pointer with a non-zero
  /// count fails with 6108, and a size beyond 32 bits with 2071, changing
  /// nothing; a storage failure leaves the string empty (2071, KVCC_FAILED).
  /// The bytes may lie in this string's own storage.
  KVOI_NODISCARD bool pasteIn(const void* bytes, const unsigned count);
  /// Reads blanks and tabs, at most one sign and decimal digits from the start
  /// of the text; with at least one digit sets number to their value (clamped
  /// to the range of long) and returns the characters taken, otherwise returns
  /// 0 and leaves number as it was.
  unsigned copyOut(long& number) const;
  /// As copyOut(long&), then removes the characters taken by rebuilding the string.
  unsigned cutOut(long& number);

  /// Writes the text into a caller's fixed-width field as copy() does, under
  /// the library-wide lock; the string's codes then report this copy alone:
  /// OK and 0, 6115 with KVCC_WARNING, or 6108 with KVCC_FAILED. A string
  /// without storage fills the field with pad. A lock failure gives 2195; a
  /// thread for which the platform keeps no codes gives 2071 and nothing is
  /// written.
  KVOI_NODISCARD bool copyOut(char* buffer, const unsigned width, const char pad);

  /// Replaces the message data with the text, without terminator, and sets the
  /// message's encoding 546, character set 0 and format "KVSTR   ". A refusal
  /// by the message gives the string the message's codes.
  KVOI_NODISCARD bool copyOut(KvoMsg& message) override;
  /// Reads everything after the message's data pointer as the text (up to its
  /// first NUL), growing the storage when it is too small. A format other than
  /// "KVSTR   " fails with 6119; that and a storage failure (2071) leave the
  /// message and its data pointer as they were.
  KVOI_NODISCARD bool pasteIn(KvoMsg& message) override;

  ///@{
  /// Fixed-width field writers: the source's characters up to its terminator,
  /// cut at width (warning 6115, result still true), the rest of the field set
  /// to pad, never a terminator. A null source counts as empty; a null
  /// destination with a non-zero width fails with 6108 and writes nothing.
  /// Codes are written only on truncation or failure.
  /// The first reports into error; the second into the library-wide pair,
  /// which only copyOut(char*, ...) reads, so its callers' codes never change.
  KVOI_NODISCARD static bool copy(char* destination, const unsigned width, const char* source,
                                  KvoErr& error, const char pad);
  KVOI_NODISCARD static bool copy(char* destination, const unsigned width, const char* source,
                                  const char pad);
  ///@}

  ///@{
  /// Access without storage of its own, for the copy-free path.
  ///
  /// The text as a view of this string's storage: its characters up to the
  /// terminator, an empty view without storage. Valid until the string
  /// next changes.
  std::string_view view() const;
  /// The fixed-width writer of a view: the same bytes, codes and result as
  /// copy(destination, width, source, pad) with the view's characters as a
  /// terminated text (up to its first NUL, if it holds one), without a scan
  /// for a terminator. Reports into the library-wide pair.
  KVOI_NODISCARD static bool copy(char* destination, const unsigned width, std::string_view source,
                                  const char pad);
  ///@}

private:
  /// The record getters' reader of fixed-width fields, which builds a field's
  /// text in one pass.
  friend class kvoi_internal::FieldReader;

  /// Storage of exactly size bytes, uninitialised. On failure (also for a size
  /// beyond 32 bits) the string's storage is released, reason 2071 with the
  /// given completion code is set, and the result is null.
  char* allocate(std::uint64_t size, long completion);
  /// Frees the storage and installs the given one.
  void adopt(char* storage, unsigned size);
  /// A new string holding the two texts, sized exactly; no storage when both
  /// are empty; empty with 2071 and KVCC_WARNING when storage fails.
  static KvoStr joined(const char* first, std::uint64_t firstLength, const char* second,
                       std::uint64_t secondLength);
  ///@{
  /// This text followed by the formatted number into result; see pasteIn.
  template <typename Number>
  KVOI_NODISCARD bool withNumber(KvoStr& result, const char* format, Number number) const;
  ///@}

  char* text_ = nullptr;
  unsigned storage_ = 0;
};

/// True for a blank and a horizontal tab.
KVOI_EXPORT bool WhiteSpace(const char character);

/// Negative, zero or positive as KvoStr::compare orders the two texts: byte by
/// byte, a null text equal to an empty one and before any other.
KVOI_EXPORT short kvoCompareText(const char* first, const char* second);

///@{
/// Comparisons by content, as kvoCompareText orders. Either side may be a plain
/// text, so that string == "x" and "x" == string compare characters, never
/// pointers, whichever side is written first.
inline bool operator==(const KvoStr& first, const KvoStr& second) {
  return kvoCompareText(first, second) == 0;
}
inline bool operator==(const KvoStr& first, const char* second) {
  return kvoCompareText(first, second) == 0;
}
inline bool operator==(const char* first, const KvoStr& second) {
  return kvoCompareText(first, second) == 0;
}
inline bool operator!=(const KvoStr& first, const KvoStr& second) { return !(first == second); }
inline bool operator!=(const KvoStr& first, const char* second) { return !(first == second); }
inline bool operator!=(const char* first, const KvoStr& second) { return !(first == second); }
inline bool operator<(const KvoStr& first, const KvoStr& second) {
  return kvoCompareText(first, second) < 0;
}
inline bool operator<(const KvoStr& first, const char* second) {
  return kvoCompareText(first, second) < 0;
}
inline bool operator<(const char* first, const KvoStr& second) {
  return kvoCompareText(first, second) < 0;
}
///@}
///@{
/// The other orderings, so that none of them falls back to comparing the
/// texts' addresses.
inline bool operator>(const KvoStr& first, const KvoStr& second) { return second < first; }
inline bool operator>(const KvoStr& first, const char* second) { return second < first; }
inline bool operator>(const char* first, const KvoStr& second) { return second < first; }
inline bool operator<=(const KvoStr& first, const KvoStr& second) { return !(second < first); }
inline bool operator<=(const KvoStr& first, const char* second) { return !(second < first); }
inline bool operator<=(const char* first, const KvoStr& second) { return !(second < first); }
inline bool operator>=(const KvoStr& first, const KvoStr& second) { return !(first < second); }
inline bool operator>=(const KvoStr& first, const char* second) { return !(first < second); }
inline bool operator>=(const char* first, const KvoStr& second) { return !(first < second); }
///@}

#endif
