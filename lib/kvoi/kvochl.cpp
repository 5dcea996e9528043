#include "kvochl.hpp"

#include <cstring>
#include <new>
#include <utility>

#include "internal/bytes.hpp"
#include "internal/chl_record.hpp"
#include "internal/fields.hpp"

using namespace kvoi_internal;

namespace {

// The record type under a name that needs no leading ::, which would join
// with a preceding type name (std::int32_t ::KVCD::*), and that KvoChl's
// accessor KVCD() does not hide inside its members.
using Record = ::KVCD;

// The record fields that show one exit list.
struct ListFields {
  std::int32_t Record::*count;
  char* Record::*names;
  char* Record::*userData;
};

constexpr ListFields kReceiveFields{&Record::receiveExitCount, &Record::receiveExitNameArray,
                                    &Record::receiveUserDataArray};
constexpr ListFields kSendFields{&Record::sendExitCount, &Record::sendExitNameArray,
                                 &Record::sendUserDataArray};

bool outOfStorage(KvoErr& error) {
  error.setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  return false;
}

// Sets the table's values over a value-initialised record, whose zero leaves
// every character field empty, every address null and every other byte
// defined.
void setInitialValues(Record& record) {
  for (const ChlInitialValue& initial : kChlInitialValues) {
    record.*initial.field = initial.value;
  }
}

// The entry widths come from the record, which the caller can write; a
// negative one is taken as 0 so that no entry address can run backwards.
std::uint32_t entryWidth(std::int32_t width) {
  return width < 0 ? 0u : static_cast<std::uint32_t>(width);
}

// The byte size of an array of count entries of width bytes; a product
// beyond 32 bits does not fit the platform's arrays or the record.
bool arraySize(std::uint32_t count, std::uint32_t width, std::size_t& size) {
  const std::uint64_t bytes = std::uint64_t(count) * width;
  if (bytes > kMaxLength) {
    return false;
  }
  size = static_cast<std::size_t>(bytes);
  return true;
}

// Entry i of an array whose entries are width bytes wide; i is below the
// array's count, so the offset lies inside the array.
char* entry(char* array, std::uint32_t i, std::uint32_t width) {
  return array + static_cast<std::size_t>(std::uint64_t(i) * width);
}

// The text of a list entry given as text or as a string object.
const char* entryText(const char* text) { return text; }
const char* entryText(const KvoStr* string) {
  return string != nullptr ? static_cast<const char*>(*string) : nullptr;
}

bool entryEmpty(const char* text) { return text[0] == '\0'; }
bool entryEmpty(const KvoStr* string) { return string->length() == 0; }

} // namespace

class KvoChl::ExitList {
public:
  ExitList(KvoErr& codes, Record* record, const ListFields& fields, ExitArrays& arrays)
      : codes_(codes), record_(record), fields_(fields), arrays_(arrays) {}

  // Whether a record shows a list as its arrays were allocated.
  static bool shows(const Record& record, const ListFields& fields, const ExitArrays& arrays) {
    if (record.*fields.count != static_cast<std::int64_t>(arrays.count) ||
        record.*fields.names != arrays.names || record.*fields.userData != arrays.userData) {
      return false;
    }
    return arrays.count == 0 || (entryWidth(record.exitNameLength) == arrays.nameWidth &&
                                 entryWidth(record.exitDataLength) == arrays.dataWidth);
  }

  template <typename Entry>
  bool setNames(unsigned count, const Entry* names) {
    if (!requireRecord()) {
      return false;
    }
    for (unsigned i = 0; i < count; ++i) {
      if (names == nullptr || names[i] == nullptr) {
        return fail(KVRC_NULL_POINTER);
      }
      if (entryEmpty(names[i])) {
        return fail(KVRC_EMPTY_LIST_ENTRY);
      }
    }
    // A list the record no longer shows is rebuilt by the record's widths.
    if (count != arrays_.count || !shownByRecord()) {
      release();
      if (count > 0 && !allocate(count)) {
        return outOfStorage(codes_);
      }
    }
    bool written = true;
    for (unsigned i = 0; i < count; ++i) {
      written = KvoStr::copy(entry(arrays_.names, i, arrays_.nameWidth), arrays_.nameWidth,
                             entryText(names[i]), codes_, '\0') &&
                written;
      std::memset(entry(arrays_.userData, i, arrays_.dataWidth), 0, arrays_.dataWidth);
    }
    return written;
  }

  // A single name is a list of one, or the empty list.
  bool setName(const char* name) {
    const char* names[] = {name};
    return setNames(name != nullptr && name[0] != '\0' ? 1 : 0, names);
  }

  template <typename Entry>
  bool setUserData(unsigned count, const Entry* values) {
    if (!requireRecord()) {
      return false;
    }
    if (!shownByRecord()) {
      return fail(KVRC_INSUFFICIENT_DATA);
    }
    if (count > arrays_.count) {
      return fail(KVRC_TOO_MANY_USER_DATA);
    }
    bool written = true;
    for (std::uint32_t i = 0; i < arrays_.count; ++i) {
      const char* value = i < count && values != nullptr ? entryText(values[i]) : nullptr;
      written = KvoStr::copy(entry(arrays_.userData, i, arrays_.dataWidth), arrays_.dataWidth,
                             value, codes_, '\0') &&
                written;
    }
    return written;
  }

  bool setUserData(const char* value) {
    const char* values[] = {value};
    return setUserData(1, values);
  }

  bool readNames(unsigned count, KvoStr** strings) {
    return read(arrays_.names, arrays_.nameWidth, count, strings);
  }
  bool readUserData(unsigned count, KvoStr** strings) {
    return read(arrays_.userData, arrays_.dataWidth, count, strings);
  }
  KvoStr firstName() { return first(arrays_.names, arrays_.nameWidth); }
  KvoStr firstUserData() { return first(arrays_.userData, arrays_.dataWidth); }

  // Frees the arrays this object owns, whatever the record says, and shows
  // the list empty.
  void release() {
    delete[] arrays_.names;
    delete[] arrays_.userData;
    arrays_ = ExitArrays();
    if (hasRecord()) {
      show();
    }
  }

  // After the source's whole record was copied over this one, which so shows
  // the source's arrays: gives the list arrays of its own with the source's
  // entries. A source list that its record does not show is not copied. On
  // failure the list is empty and the result false.
  bool copyFrom(const Record& sourceRecord, const ExitArrays& source) {
    arrays_ = ExitArrays();
    show();
    if (!shows(sourceRecord, fields_, source)) {
      return fail(KVRC_INSUFFICIENT_DATA);
    }
    if (source.count == 0) {
      return true;
    }
    if (!allocate(source.count)) {
      return outOfStorage(codes_);
    }
    std::memcpy(arrays_.names, source.names,
                static_cast<std::size_t>(std::uint64_t(source.count) * source.nameWidth));
    std::memcpy(arrays_.userData, source.userData,
                static_cast<std::size_t>(std::uint64_t(source.count) * source.dataWidth));
    return true;
  }

private:
  bool fail(long reason) {
    codes_.setCodes(KVCC_FAILED, reason);
    return false;
  }

  // As KvoChl's: the list's channel has its record, and the guard that
  // reports 2071 when it has none.
  bool hasRecord() const { return record_ != nullptr; }
  bool requireRecord() { return hasRecord() || outOfStorage(codes_); }

  bool shownByRecord() const { return shows(*record_, fields_, arrays_); }

  // Writes the arrays' count and addresses into the record.
  void show() {
    record_->*fields_.count = static_cast<std::int32_t>(arrays_.count);
    record_->*fields_.names = arrays_.names;
    record_->*fields_.userData = arrays_.userData;
  }

  // Gives an empty list arrays for count entries of the record's widths,
  // their bytes unset. On failure the list stays empty and the result is
  // false.
  bool allocate(std::uint32_t count) {
    if (count > static_cast<std::uint32_t>(INT32_MAX)) {
      return false;
    }
    const std::uint32_t nameWidth = entryWidth(record_->exitNameLength);
    const std::uint32_t dataWidth = entryWidth(record_->exitDataLength);
    std::size_t namesSize = 0;
    std::size_t userDataSize = 0;
    if (!arraySize(count, nameWidth, namesSize) || !arraySize(count, dataWidth, userDataSize)) {
      return false;
    }
    char* names = new (std::nothrow) char[namesSize];
    char* userData = names != nullptr ? new (std::nothrow) char[userDataSize] : nullptr;
    if (userData == nullptr) {
      delete[] names;
      return false;
    }
    arrays_ = {names, userData, count, nameWidth, dataWidth};
    show();
    return true;
  }

  // Sets strings[0..count) from the entries of one of the list's arrays. A
  // channel without a record has empty lists.
  bool read(char* array, std::uint32_t width, unsigned count, KvoStr** strings) {
    if (strings == nullptr) {
      return true;
    }
    if (hasRecord() && !shownByRecord()) {
      return fail(KVRC_INSUFFICIENT_DATA);
    }
    bool result = true;
    for (unsigned i = 0; i < count; ++i) {
      KvoStr* string = strings[i];
      if (string == nullptr) {
        continue;
      }
      const bool set = i < arrays_.count ? string->set(entry(array, i, width), width)
                                         : string->set(nullptr, 0);
      if (!set) {
        codes_.takeCodes(*string);
        result = false;
      }
    }
    return result;
  }

  KvoStr first(char* array, std::uint32_t width) {
    KvoStr firstEntry;
    KvoStr* strings[] = {&firstEntry};
    read(array, width, 1, strings);
    return firstEntry;
  }

  KvoErr& codes_;
  Record* record_;
  const ListFields& fields_;
  ExitArrays& arrays_;
};

bool KvoChl::requireRecord() { return hasRecord() || outOfStorage(*this); }

template <std::size_t Width>
KvoStr KvoChl::text(const char (Record::*field)[Width]) const {
  return hasRecord() ? trimmedText(record_->*field) : KvoStr();
}

template <std::size_t Width>
bool KvoChl::setText(char (Record::*field)[Width], const char* text) {
  return requireRecord() && KvoStr::copy(record_->*field, Width, text, *this, '\0');
}

bool KvoChl::setNumber(std::int32_t Record::*field, long value) {
  if (!requireRecord()) {
    return false;
  }
  record_->*field = static_cast<std::int32_t>(value);
  return true;
}

KvoChl::ExitList KvoChl::receiveList() {
  return ExitList(*this, record_, kReceiveFields, receiveArrays_);
}

KvoChl::ExitList KvoChl::sendList() { return ExitList(*this, record_, kSendFields, sendArrays_); }

KvoChl::KvoChl() : KvoErr(), record_(new (std::nothrow) Record[1]()) {
  if (!requireRecord()) {
    return;
  }
  setInitialValues(*record_);
}

// Starts from the initial values, so both lists are empty and the record is
// defined even when the source has none to copy.
KvoChl::KvoChl(const KvoChl& other) : KvoChl() { *this = other; }

KvoChl::KvoChl(KvoChl&& other) noexcept
    : KvoErr(other), record_(std::exchange(other.record_, nullptr)),
      receiveArrays_(std::exchange(other.receiveArrays_, ExitArrays())),
      sendArrays_(std::exchange(other.sendArrays_, ExitArrays())) {}

KvoChl& KvoChl::operator=(KvoChl&& other) noexcept {
  if (this != &other) {
    KvoErr::operator=(other);
    receiveList().release();
    sendList().release();
    delete[] record_;
    record_ = std::exchange(other.record_, nullptr);
    receiveArrays_ = std::exchange(other.receiveArrays_, ExitArrays());
    sendArrays_ = std::exchange(other.sendArrays_, ExitArrays());
  }
  return *this;
}

KvoChl::~KvoChl() {
  receiveList().release();
  sendList().release();
  delete[] record_;
}

KvoChl& KvoChl::operator=(const KvoChl& other) {
  if (this == &other) {
    return *this;
  }
  KvoErr::operator=(other);
  if (!requireRecord() || !other.hasRecord()) {
    return *this;
  }
  receiveList().release();
  sendList().release();
  std::memcpy(record_, other.record_, sizeof *record_);
  receiveList().copyFrom(*other.record_, other.receiveArrays_);
  sendList().copyFrom(*other.record_, other.sendArrays_);
  return *this;
}

KvoStr KvoChl::channelName() const { return text(&Record::channelName); }

bool KvoChl::setChannelName(const char* name) { return setText(&Record::channelName, name); }

KvoStr KvoChl::modeName() const { return text(&Record::modeName); }

bool KvoChl::setModeName(const char* name) { return setText(&Record::modeName, name); }

KvoStr KvoChl::transactionProgramName() const { return text(&Record::transactionProgramName); }

bool KvoChl::setTransactionProgramName(const char* name) {
  return setText(&Record::transactionProgramName, name);
}

KvoStr KvoChl::securityExitName() const { return text(&Record::securityExitName); }

bool KvoChl::setSecurityExitName(const char* name) {
  return setText(&Record::securityExitName, name);
}

KvoStr KvoChl::securityUserData() const { return text(&Record::securityUserData); }

bool KvoChl::setSecurityUserData(const char* data) {
  return setText(&Record::securityUserData, data);
}

KvoStr KvoChl::userId() const { return text(&Record::userId); }

bool KvoChl::setUserId(const char* id) { return setText(&Record::userId, id); }

KvoStr KvoChl::password() const { return text(&Record::password); }

bool KvoChl::setPassword(const char* password) { return setText(&Record::password, password); }

KvoStr KvoChl::connectionName() const { return text(&Record::connectionName); }

bool KvoChl::setConnectionName(const char* name) {
  return setText(&Record::shortConnectionName, name) && setText(&Record::connectionName, name);
}

long KvoChl::transportType() const { return number(&Record::transportType); }

bool KvoChl::setTransportType(const long type) { return setNumber(&Record::transportType, type); }

long KvoChl::maximumMessageLength() const { return number(&Record::maximumMessageLength); }

bool KvoChl::setMaximumMessageLength(const long length) {
  return setNumber(&Record::maximumMessageLength, length);
}

long KvoChl::heartBeatInterval() const { return number(&Record::heartBeatInterval); }

bool KvoChl::setHeartBeatInterval(const long interval) {
  return setNumber(&Record::heartBeatInterval, interval);
}

long KvoChl::receiveExitCount() const { return number(kReceiveFields.count); }

KvoStr KvoChl::receiveExitName() { return receiveList().firstName(); }

bool KvoChl::receiveExitNames(const unsigned int count, KvoStr** names) {
  return receiveList().readNames(count, names);
}

KvoStr KvoChl::receiveUserData() { return receiveList().firstUserData(); }

bool KvoChl::receiveUserData(const unsigned int count, KvoStr** data) {
  return receiveList().readUserData(count, data);
}

bool KvoChl::setReceiveExitName(const char* name) { return receiveList().setName(name); }

bool KvoChl::setReceiveExitNames(const unsigned int count, const char** names) {
  return receiveList().setNames(count, names);
}

bool KvoChl::setReceiveExitNames(const unsigned int count, const KvoStr** names) {
  return receiveList().setNames(count, names);
}

bool KvoChl::setReceiveUserData(const char* data) { return receiveList().setUserData(data); }

bool KvoChl::setReceiveUserData(const unsigned int count, const char** data) {
  return receiveList().setUserData(count, data);
}

bool KvoChl::setReceiveUserData(const unsigned int count, const KvoStr** data) {
  return receiveList().setUserData(count, data);
}

long KvoChl::sendExitCount() const { return number(kSendFields.count); }

KvoStr KvoChl::sendExitName() { return sendList().firstName(); }

bool KvoChl::sendExitNames(const unsigned int count, KvoStr** names) {
  return sendList().readNames(count, names);
}

KvoStr KvoChl::sendUserData() { return sendList().firstUserData(); }

bool KvoChl::sendUserData(const unsigned int count, KvoStr** data) {
  return sendList().readUserData(count, data);
}

bool KvoChl::setSendExitName(const char* name) { return sendList().setName(name); }

bool KvoChl::setSendExitNames(const unsigned int count, const char** names) {
  return sendList().setNames(count, names);
}

bool KvoChl::setSendExitNames(const unsigned int count, const KvoStr** names) {
  return sendList().setNames(count, names);
}

bool KvoChl::setSendUserData(const char* data) { return sendList().setUserData(data); }

bool KvoChl::setSendUserData(const unsigned int count, const char** data) {
  return sendList().setUserData(count, data);
}

bool KvoChl::setSendUserData(const unsigned int count, const KvoStr** data) {
  return sendList().setUserData(count, data);
}
