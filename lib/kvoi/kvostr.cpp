#include "kvostr.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "internal/bytes.hpp"
#include "internal/entry_routine.hpp"
#include "kvomsg.hpp"
#include "kvosem.hpp"
#include "kvowire.hpp"

using namespace kvoi_internal;

namespace {
constexpr char kNoNumber[] = "***";

std::uint64_t textLength(const char* text) { return text == nullptr ? 0 : std::strlen(text); }

// Where the fixed-width writer without an error object reports: a pair per
// thread, kept by the platform code (setThreadCodes). The fixed-width
// setters of every class write it without taking the library-wide lock, and a
// pair per thread keeps those writes away from a copyOut(char*, ...) on
// another thread that has just cleared the pair and is about to read it.
// Within one thread the writes are sequenced.

// The library-wide lock: constructed by the first caller (function-local
// static initialisation runs once, other threads wait for it) in static storage
// and never destroyed, so that it stays usable until the library is unloaded.
KvoSem& libraryLock() {
  alignas(KvoSem) static unsigned char storage[sizeof(KvoSem)];
  static KvoSem* const lock = new (storage) KvoSem();
  return *lock;
}
} // namespace

bool WhiteSpace(const char character) { return character == ' ' || character == '\t'; }

KvoStr::KvoStr() = default;

// Construction and assignment leave a failure in the codes.
KvoStr::KvoStr(const KvoStr& other) : KvoItm(other) { static_cast<void>(assign(other)); }

KvoStr::KvoStr(KvoStr&& other) noexcept
    : KvoItm(other), text_(other.text_), storage_(other.storage_) {
  other.text_ = nullptr;
  other.storage_ = 0;
}

KvoStr::KvoStr(const char character) {
  char* fresh = allocate(2, KVCC_WARNING);
  if (fresh != nullptr) {
    fresh[0] = character;
    fresh[1] = '\0';
    adopt(fresh, 2);
  }
}

KvoStr::KvoStr(const char* text) {
  const std::uint64_t length = textLength(text);
  if (length == 0) {
    return;
  }
  char* fresh = allocate(length + 1, KVCC_WARNING);
  if (fresh != nullptr) {
    std::memcpy(fresh, text, length + 1);
    adopt(fresh, static_cast<unsigned>(length + 1));
  }
}

KvoStr::KvoStr(const void* bytes, const unsigned count) {
  static_cast<void>(pasteIn(bytes, count));
}

KvoStr::~KvoStr() { delete[] text_; }

KvoStr& KvoStr::operator=(const KvoStr& other) {
  if (this != &other) {
    KvoItm::operator=(other);
    static_cast<void>(assign(other));
  }
  return *this;
}

KvoStr& KvoStr::operator=(KvoStr&& other) noexcept {
  if (this != &other) {
    KvoItm::operator=(other);
    adopt(other.text_, other.storage_);
    other.text_ = nullptr;
    other.storage_ = 0;
  }
  return *this;
}

char* KvoStr::allocate(std::uint64_t size, long completion) {
  char* fresh =
      size <= kMaxLength ? new (std::nothrow) char[static_cast<std::size_t>(size)] : nullptr;
  if (fresh == nullptr) {
    adopt(nullptr, 0);
    setCodes(completion, KVRC_OUT_OF_STORAGE);
  }
  return fresh;
}

void KvoStr::adopt(char* storage, unsigned size) {
  delete[] text_;
  text_ = storage;
  storage_ = size;
}

bool KvoStr::assign(const KvoStr& other) {
  if (this == &other) {
    return true;
  }
  if (!setStorage(other.storage_)) {
    return false;
  }
  if (storage_ > 0) {
    std::memcpy(text_, other.text_, storage_);
  }
  return true;
}

bool KvoStr::setStorage(const unsigned size) {
  if (size == storage_) {
    return true;
  }
  if (size == 0) {
    adopt(nullptr, 0);
    return true;
  }
  char* fresh = allocate(size, KVCC_FAILED);
  if (fresh == nullptr) {
    return false;
  }
  if (size <= storage_) {
    std::memcpy(fresh, text_, size);
    fresh[size - 1] = '\0';
  } else {
    if (storage_ > 0) {
      std::memcpy(fresh, text_, storage_);
    }
    // Zeroed rather than left undefined: assign() copies spare bytes too.
    std::memset(fresh + storage_, 0, size - storage_);
  }
  adopt(fresh, size);
  return true;
}

bool KvoStr::set(const char* bytes, const unsigned count) {
  if (count == 0) {
    return setStorage(0);
  }
  if (bytes == nullptr) {
    setCodes(KVCC_FAILED, KVRC_NULL_POINTER);
    return false;
  }
  if (!checkReadPointer(bytes, count)) {
    return false;
  }
  const bool hasNul = std::memchr(bytes, '\0', count) != nullptr;
  const std::uint64_t size = std::uint64_t(count) + (hasNul ? 0 : 1);
  // New storage is filled before the old is freed, so the bytes may come
  // from this string's own storage.
  char* target = text_;
  if (size != storage_) {
    target = allocate(size, KVCC_FAILED);
    if (target == nullptr) {
      return false;
    }
  }
  std::memmove(target, bytes, count);
  if (!hasNul) {
    target[count] = '\0';
  }
  if (target != text_) {
    adopt(target, static_cast<unsigned>(size));
  }
  return true;
}

unsigned KvoStr::length() const {
  return text_ == nullptr ? 0 : static_cast<unsigned>(std::strlen(text_));
}

KvoStr KvoStr::operator()(const unsigned offset, const unsigned count) const {
  const std::uint64_t length = this->length();
  std::uint64_t taken = count;
  if (taken == 0 && offset <= length) {
    taken = length - offset;
  }
  KvoStr result;
  if (taken > 0 && offset + taken <= length) {
    // A refusal of storage is in the result's codes.
    static_cast<void>(result.set(text_ + offset, static_cast<unsigned>(taken)));
  }
  return result;
}

KvoStr KvoStr::joined(const char* first, std::uint64_t firstLength, const char* second,
                      std::uint64_t secondLength) {
  KvoStr result;
  const std::uint64_t length = firstLength + secondLength;
  if (length == 0) {
    return result;
  }
  char* fresh = result.allocate(length + 1, KVCC_WARNING);
  if (fresh != nullptr) {
    if (firstLength > 0) {
      std::memcpy(fresh, first, static_cast<std::size_t>(firstLength));
    }
    if (secondLength > 0) {
      std::memcpy(fresh + firstLength, second, static_cast<std::size_t>(secondLength));
    }
    fresh[length] = '\0';
    result.adopt(fresh, static_cast<unsigned>(length + 1));
  }
  return result;
}

KvoStr KvoStr::concatenate(const KvoStr& first, const KvoStr& second) const {
  return joined(first.text_, first.length(), second.text_, second.length());
}

// The operators join the raw texts rather than first building a string from a
// character or text, so that the one storage request of the result is the
// only one that can fail, and a failure always shows in the result's codes.
KvoStr KvoStr::operator+(const KvoStr& other) const { return concatenate(*this, other); }

KvoStr KvoStr::operator+(const char character) const {
  return joined(text_, length(), &character, character == '\0' ? 0 : 1);
}

KvoStr KvoStr::operator+(const char* text) const {
  return joined(text_, length(), text, textLength(text));
}

KvoStr& KvoStr::operator+=(const KvoStr& other) { return *this = *this + other; }

KvoStr& KvoStr::operator+=(const char character) { return *this = *this + character; }

KvoStr& KvoStr::operator+=(const char* text) { return *this = *this + text; }

short KvoStr::compare(const KvoStr& other) const { return kvoCompareText(text_, other.text_); }

short kvoCompareText(const char* first, const char* second) {
  const bool empty = first == nullptr || first[0] == '\0';
  const bool otherEmpty = second == nullptr || second[0] == '\0';
  if (empty || otherEmpty) {
    return static_cast<short>(otherEmpty - empty);
  }
  const int order = std::strcmp(first, second);
  return static_cast<short>((order > 0) - (order < 0));
}

bool KvoStr::find(const KvoStr& pattern) const {
  unsigned offset = 0;
  return find(pattern, offset);
}

bool KvoStr::find(const KvoStr& pattern, unsigned& offset) const {
  const std::uint64_t patternLength = pattern.length();
  if (patternLength == 0) {
    return true;
  }
  const std::uint64_t length = this->length();
  if (length < patternLength + offset) {
    return false;
  }
  const std::uint64_t last = length - patternLength;
  for (std::uint64_t at = offset; at <= last; ++at) {
    if (text_[at] == pattern.text_[0] &&
        std::memcmp(text_ + at, pattern.text_, static_cast<std::size_t>(patternLength)) == 0) {
      offset = static_cast<unsigned>(at);
      return true;
    }
  }
  offset = static_cast<unsigned>(last + 1);
  return false;
}

unsigned KvoStr::stripLeading(const char character) {
  if (character == '\0' || text_ == nullptr) {
    return 0;
  }
  unsigned count = 0;
  while (text_[count] == character) {
    ++count;
  }
  if (count > 0) {
    *this = (*this)(count, 0);
  }
  return count;
}

unsigned KvoStr::stripTrailing(const char character) {
  if (character == '\0' || text_ == nullptr) {
    return 0;
  }
  const unsigned length = this->length();
  unsigned kept = length;
  while (kept > 0 && text_[kept - 1] == character) {
    --kept;
  }
  text_[kept] = '\0';
  return length - kept;
}

KvoStr KvoStr::upperCase() const {
  KvoStr result(*this);
  for (unsigned at = 0; at < result.storage_ && result.text_[at] != '\0'; ++at) {
    const char c = result.text_[at];
    if (c >= 'a' && c <= 'z') {
      result.text_[at] = static_cast<char>(c - 'a' + 'A');
    }
  }
  return result;
}

unsigned KvoStr::copyOut(KvoStr& token, const char separator) const {
  if (text_ == nullptr) {
    return 0;
  }
  unsigned skipped = 0;
  while (text_[skipped] != '\0' && text_[skipped] == separator) {
    ++skipped;
  }
  unsigned taken = 0;
  while (text_[skipped + taken] != '\0' && text_[skipped + taken] != separator) {
    ++taken;
  }
  if (taken == 0) {
    return 0;
  }
  token = (*this)(skipped, taken);
  // A token without its text consumed nothing: cutOut must not drop it.
  return token.text_ == nullptr ? 0 : skipped + taken;
}

unsigned KvoStr::cutOut(KvoStr& token, const char separator) {
  unsigned consumed = copyOut(token, separator);
  if (consumed == 0) {
    return 0;
  }
  *this = (*this)(consumed, 0);
  if (separator != ' ') {
    consumed += stripLeading(separator);
  }
  return consumed;
}

bool KvoStr::copy(char* destination, const unsigned width, const char* source, KvoErr& error,
                  const char pad) {
  const std::uint64_t sourceLength = textLength(source);
  const unsigned copied = sourceLength < width ? static_cast<unsigned>(sourceLength) : width;
  if (destination == nullptr && width > 0) {
    error.setCodes(KVCC_FAILED, KVRC_NULL_POINTER);
    return false;
  }
  // The caller's field and text may be one storage (a field set from itself).
  if (copied > 0) {
    std::memmove(destination, source, copied);
  }
  if (width > copied) {
    std::memset(destination + copied, pad, width - copied);
  }
  if (sourceLength > width) {
    error.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
  }
  return true;
}

bool KvoStr::copy(char* destination, const unsigned width, const char* source, const char pad) {
  KvoErr outcome;
  const bool copied = copy(destination, width, source, outcome, pad);
  // Its callers ignore the pair, so a thread that has none loses nothing.
  if (outcome.completionCode() != KVCC_OK) {
    static_cast<void>(setThreadCodes(outcome.completionCode(), outcome.reasonCode()));
  }
  return copied;
}

std::string_view KvoStr::view() const {
  return text_ == nullptr ? std::string_view() : std::string_view(text_, std::strlen(text_));
}

bool KvoStr::copy(char* destination, const unsigned width, std::string_view source,
                  const char pad) {
  if (destination == nullptr && width > 0) {
    // As in the text variant: a thread without its pair loses nothing.
    static_cast<void>(setThreadCodes(KVCC_FAILED, KVRC_NULL_POINTER));
    return false;
  }
  // The text ends at a NUL within the view, as a terminated text would; only
  // the bytes that can reach the field are looked at.
  const std::size_t looked = source.size() < width ? source.size() : width;
  const std::size_t end = looked == 0 ? 0 : nulOffset(source.data(), looked);
  const bool nul = end < looked;
  const unsigned copied = static_cast<unsigned>(end);
  if (copied > 0) {
    std::memmove(destination, source.data(), copied);
  }
  if (width > copied) {
    std::memset(destination + copied, pad, width - copied);
  }
  if (!nul && source.size() > width && source[width] != '\0') {
    static_cast<void>(setThreadCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED));
  }
  return true;
}

bool KvoStr::copyOut(char* buffer, const unsigned width, const char pad) {
  KvoSem& lock = libraryLock();
  if (!lock.lock()) {
    setCodes(KVCC_FAILED, KVRC_LOCK_FAILURE);
    return false;
  }
  // Without its pair the thread cannot tell this copy's outcome.
  if (!setThreadCodes(KVCC_OK, KVRC_NONE)) {
    // Failing already: a failed unlock would add nothing.
    static_cast<void>(lock.unlock());
    setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    return false;
  }
  const bool copied = copy(buffer, width, text_, pad);
  long completion = KVCC_OK;
  long reason = KVRC_NONE;
  // The pair was set above, so it is there to read.
  static_cast<void>(threadCodes(completion, reason));
  setCodes(completion, reason);
  if (!lock.unlock()) {
    setCodes(KVCC_FAILED, KVRC_LOCK_FAILURE);
    return false;
  }
  return copied;
}

// Number text is measured first and printed straight into the result's exact
// storage, so no format, however long its output, can overrun a buffer.
template <typename Number>
bool KvoStr::withNumber(KvoStr& result, const char* format, Number number) const {
  const std::uint64_t length = this->length();
  const int measured = format == nullptr ? 0 : std::snprintf(nullptr, 0, format, number);
  if (measured <= 0) {
    result = joined(text_, length, kNoNumber, sizeof kNoNumber - 1);
    return false;
  }
  const std::uint64_t size = length + static_cast<unsigned>(measured) + 1;
  char* fresh = result.allocate(size, KVCC_WARNING);
  if (fresh == nullptr) {
    return false;
  }
  if (length > 0) {
    std::memcpy(fresh, text_, static_cast<std::size_t>(length));
  }
  std::snprintf(fresh + length, static_cast<std::size_t>(measured) + 1, format, number);
  result.adopt(fresh, static_cast<unsigned>(size));
  return true;
}

bool KvoStr::pasteIn(const double number, const char* format) {
  KvoStr result;
  const bool appended = withNumber(result, format, number);
  *this = std::move(result);
  return appended;
}

bool KvoStr::pasteIn(const long number) {
  KvoStr result;
  const bool appended = withNumber(result, "%ld", number);
  *this = std::move(result);
  return appended;
}

KvoStr KvoStr::operator+(const double number) const {
  KvoStr result;
  // The operators' results carry a failure in their codes.
  static_cast<void>(withNumber(result, "%f", number));
  return result;
}

KvoStr KvoStr::operator+(const long number) const {
  KvoStr result;
  static_cast<void>(withNumber(result, "%ld", number));
  return result;
}

KvoStr& KvoStr::operator+=(const double number) {
  static_cast<void>(pasteIn(number, "%f"));
  return *this;
}

KvoStr& KvoStr::operator+=(const long number) {
  static_cast<void>(pasteIn(number));
  return *this;
}

bool KvoStr::pasteIn(const void* bytes, const unsigned count) {
  if (count == 0) {
    return true;
  }
  if (bytes == nullptr) {
    setCodes(KVCC_FAILED, KVRC_NULL_POINTER);
    return false;
  }
  if (!checkReadPointer(bytes, count)) {
    return false;
  }
  const std::uint64_t length = this->length();
  const std::uint64_t size = length + count + 1;
  if (size > kMaxLength) {
    setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    return false;
  }
  // As in set(): the old storage goes only after the bytes have been copied.
  char* target = text_;
  if (size != storage_) {
    target = allocate(size, KVCC_FAILED);
    if (target == nullptr) {
      return false;
    }
    if (length > 0) {
      std::memcpy(target, text_, static_cast<std::size_t>(length));
    }
  }
  char* appended = target + length;
  std::memmove(appended, bytes, count);
  for (unsigned at = 0; at < count; ++at) {
    if (appended[at] == '\0') {
      appended[at] = '.';
    }
  }
  appended[count] = '\0';
  if (target != text_) {
    adopt(target, static_cast<unsigned>(size));
  }
  return true;
}

unsigned KvoStr::copyOut(long& number) const {
  if (text_ == nullptr) {
    return 0;
  }
  unsigned scanned = 0;
  while (WhiteSpace(text_[scanned])) {
    ++scanned;
  }
  if (text_[scanned] == '-' || text_[scanned] == '+') {
    ++scanned;
  }
  const unsigned digitsFrom = scanned;
  while (text_[scanned] >= '0' && text_[scanned] <= '9') {
    ++scanned;
  }
  if (scanned == digitsFrom) {
    return 0;
  }
  // strtol reads what atol reads but, unlike atol, has a defined result for
  // digits beyond the range of long: the nearest end of that range.
  number = std::strtol(text_, nullptr, 10);
  return scanned;
}

unsigned KvoStr::cutOut(long& number) {
  const unsigned scanned = copyOut(number);
  if (scanned > 0) {
    *this = (*this)(scanned, 0);
  }
  return scanned;
}

bool KvoStr::copyOut(KvoMsg& message) {
  const unsigned length = this->length();
  if (!message.clearMessage() || !message.moreBytes(length)) {
    takeCodes(message);
    return false;
  }
  message.setEncoding(KVENC_NATIVE);
  message.setCharacterSet(0);
  message.setFormat(KVFMT_STRING);
  if (!message.write(length, text_)) {
    takeCodes(message);
    return false;
  }
  return true;
}

bool KvoStr::pasteIn(KvoMsg& message) {
  if (!message.formatIs(KVFMT_STRING)) {
    setCodes(KVCC_FAILED, KVRC_FORMAT_MISMATCH);
    return false;
  }
  const std::uint64_t count = message.dataLength();
  if (count == 0) {
    return true;
  }
  // Sized before reading, from the last byte in place, so that a storage
  // failure leaves the data where it was rather than consumed and lost.
  const bool endsWithNul = message.dataPointer()[count - 1] == '\0';
  const std::uint64_t needed = count + (endsWithNul ? 0 : 1);
  if (needed > storage_) {
    // The old text is about to be overwritten: nothing to carry over.
    char* fresh = allocate(needed, KVCC_FAILED);
    if (fresh == nullptr) {
      return false;
    }
    fresh[0] = '\0';
    adopt(fresh, static_cast<unsigned>(needed));
  }
  char* into = text_;
  if (!message.read(static_cast<unsigned>(count), into)) {
    takeCodes(message);
    return false;
  }
  if (!endsWithNul) {
    text_[count] = '\0';
  }
  return true;
}
