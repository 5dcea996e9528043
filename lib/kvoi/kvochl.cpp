#include "kvochl.hpp"

#include <cstring>
#include <new>

#include "kvofield.hpp"

namespace {

// The record type under a name that needs no leading ::, which would join
// with a preceding type name (std::int32_t ::KVCD::*), and that KvoChl's
// accessor KVCD() does not hide inside its members.
using Record = ::KVCD;

// The record fields that make up one exit list.
struct ExitList {
  std::int32_t Record::*count;
  char* Record::*names;
  char* Record::*userData;
};

constexpr ExitList kReceiveList{&Record::receiveExitCount, &Record::receiveExitNameArray,
                                &Record::receiveUserDataArray};
constexpr ExitList kSendList{&Record::sendExitCount, &Record::sendExitNameArray,
                             &Record::sendUserDataArray};

bool outOfStorage(KvoErr& error) {
  error.setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
  return false;
}

void setInitialValues(Record& record) {
  // Zero leaves every character field empty and every other byte defined.
  std::memset(&record, 0, sizeof record);
  record.field20 = 6;
  record.field24 = 1;
  record.transportType = 1;
  record.field304 = 50;
  record.field308 = 6000;
  record.field312 = 10;
  record.field316 = 60;
  record.field320 = 999999999;
  record.field324 = 1200;
  record.field840 = 999999999;
  record.maximumMessageLength = 4194304;
  record.field848 = 1;
  record.field1020 = 1;
  record.field1472 = 10;
  record.field1476 = 1000;
  record.heartBeatInterval = 300;
  record.field1488 = 2;
  record.structureLength = static_cast<std::int32_t>(sizeof record);
  record.exitNameLength = 128;
  record.exitDataLength = 32;
  record.field1516 = nullptr;
  record.field1520 = nullptr;
  record.sendExitNameArray = nullptr;
  record.sendUserDataArray = nullptr;
  record.receiveExitNameArray = nullptr;
  record.receiveUserDataArray = nullptr;
  record.field1540 = nullptr;
  record.field1560 = nullptr;
  record.field1564 = nullptr;
}

// The entry widths come from the record, which the caller can write; a
// negative one is taken as 0 so that no entry address can run backwards.
unsigned entryWidth(std::int32_t width) { return width < 0 ? 0u : static_cast<unsigned>(width); }

// The byte sizes of a list's two arrays for count entries.
struct ListSizes {
  std::size_t names;
  std::size_t userData;
};

// Worked out in 64 bits: false when the count does not fit the record's
// count field or an array would exceed the 32-bit range.
bool listSizes(const Record& record, std::int64_t count, ListSizes& sizes) {
  constexpr std::int64_t kMaxCount = INT32_MAX;
  constexpr std::uint64_t kMaxSize = UINT32_MAX;
  if (count < 0 || count > kMaxCount) {
    return false;
  }
  const std::uint64_t names = std::uint64_t(count) * entryWidth(record.exitNameLength);
  const std::uint64_t userData = std::uint64_t(count) * entryWidth(record.exitDataLength);
  if (names > kMaxSize || userData > kMaxSize) {
    return false;
  }
  sizes = {static_cast<std::size_t>(names), static_cast<std::size_t>(userData)};
  return true;
}

// Entry i of an array whose entries are width bytes wide; i is below the
// list's count, so the offset lies inside the array.
char* entry(char* array, std::int64_t i, unsigned width) {
  return array + static_cast<std::size_t>(std::uint64_t(i) * width);
}

void releaseList(Record& record, const ExitList& list) {
  delete[] (record.*list.names);
  delete[] (record.*list.userData);
  record.*list.names = nullptr;
  record.*list.userData = nullptr;
  record.*list.count = 0;
}

// Gives an empty list arrays for count entries, their bytes unset. On
// failure the list stays empty and the result is false.
bool allocateList(Record& record, const ExitList& list, std::int64_t count, ListSizes& sizes) {
  if (!listSizes(record, count, sizes)) {
    return false;
  }
  char* names = new (std::nothrow) char[sizes.names];
  char* userData = names != nullptr ? new (std::nothrow) char[sizes.userData] : nullptr;
  if (userData == nullptr) {
    delete[] names;
    return false;
  }
  record.*list.names = names;
  record.*list.userData = userData;
  record.*list.count = static_cast<std::int32_t>(count);
  return true;
}

// After the whole source record was copied over record, the list still
// holds the source's arrays: gives it arrays of its own with the same
// entries. On failure the list is empty and the result is false.
bool copyList(Record& record, const Record& source, const ExitList& list) {
  const std::int64_t count = record.*list.count;
  record.*list.names = nullptr;
  record.*list.userData = nullptr;
  record.*list.count = 0;
  if (count == 0) {
    return true;
  }
  ListSizes sizes;
  if (!allocateList(record, list, count, sizes)) {
    return false;
  }
  std::memcpy(record.*list.names, source.*list.names, sizes.names);
  std::memcpy(record.*list.userData, source.*list.userData, sizes.userData);
  return true;
}

// The text of a list entry given as text or as a string object.
const char* entryText(const char* text) { return text; }
const char* entryText(const KvoStr* string) {
  return string != nullptr ? static_cast<const char*>(*string) : nullptr;
}

bool entryEmpty(const char* text) { return text[0] == '\0'; }
bool entryEmpty(const KvoStr* string) { return string->length() == 0; }

template <typename Entry>
bool setExitNames(KvoErr& error, Record* record, const ExitList& list, unsigned count,
                  const Entry* names) {
  if (record == nullptr) {
    return outOfStorage(error);
  }
  for (unsigned i = 0; i < count; ++i) {
    if (names == nullptr || names[i] == nullptr) {
      error.setCodes(KVCC_FAILED, KVRC_NULL_POINTER);
      return false;
    }
    if (entryEmpty(names[i])) {
      error.setCodes(KVCC_FAILED, KVRC_EMPTY_LIST_ENTRY);
      return false;
    }
  }
  if (std::int64_t(count) != record->*list.count) {
    releaseList(*record, list);
    ListSizes sizes;
    if (count > 0 && !allocateList(*record, list, count, sizes)) {
      return outOfStorage(error);
    }
  }
  const unsigned nameWidth = entryWidth(record->exitNameLength);
  const unsigned dataWidth = entryWidth(record->exitDataLength);
  bool written = true;
  for (unsigned i = 0; i < count; ++i) {
    written = KvoStr::copy(entry(record->*list.names, i, nameWidth), nameWidth,
                           entryText(names[i]), error, '\0') &&
              written;
    std::memset(entry(record->*list.userData, i, dataWidth), 0, dataWidth);
  }
  return written;
}

template <typename Entry>
bool setUserData(KvoErr& error, Record* record, const ExitList& list, unsigned count,
                 const Entry* values) {
  if (record == nullptr) {
    return outOfStorage(error);
  }
  const std::int64_t exits = record->*list.count;
  if (std::int64_t(count) > exits) {
    error.setCodes(KVCC_FAILED, KVRC_TOO_MANY_USER_DATA);
    return false;
  }
  const unsigned width = entryWidth(record->exitDataLength);
  bool written = true;
  for (std::int64_t i = 0; i < exits; ++i) {
    const char* value = i < count && values != nullptr ? entryText(values[i]) : nullptr;
    written = KvoStr::copy(entry(record->*list.userData, i, width), width, value, error, '\0') &&
              written;
  }
  return written;
}

// Sets strings[0..count) from the entries of one of the list's arrays.
bool readEntries(KvoErr& error, const Record* record, const ExitList& list,
                 char* Record::*array, std::int32_t Record::*widthField, unsigned count,
                 KvoStr** strings) {
  if (strings == nullptr) {
    return true;
  }
  const std::int64_t entries = record != nullptr ? record->*list.count : 0;
  const unsigned width = record != nullptr ? entryWidth(record->*widthField) : 0;
  bool result = true;
  for (unsigned i = 0; i < count; ++i) {
    KvoStr* string = strings[i];
    if (string == nullptr) {
      continue;
    }
    const bool set = i < entries ? string->set(entry(record->*array, i, width), width)
                                 : string->set(nullptr, 0);
    if (!set) {
      error.takeCodes(*string);
      result = false;
    }
  }
  return result;
}

KvoStr firstEntry(KvoErr& error, const Record* record, const ExitList& list,
                  char* Record::*array, std::int32_t Record::*widthField) {
  KvoStr first;
  KvoStr* strings[] = {&first};
  readEntries(error, record, list, array, widthField, 1, strings);
  return first;
}

KvoStr firstName(KvoErr& error, const Record* record, const ExitList& list) {
  return firstEntry(error, record, list, list.names, &Record::exitNameLength);
}

KvoStr firstUserData(KvoErr& error, const Record* record, const ExitList& list) {
  return firstEntry(error, record, list, list.userData, &Record::exitDataLength);
}

bool readNames(KvoErr& error, const Record* record, const ExitList& list, unsigned count,
               KvoStr** strings) {
  return readEntries(error, record, list, list.names, &Record::exitNameLength, count, strings);
}

bool readUserData(KvoErr& error, const Record* record, const ExitList& list, unsigned count,
                  KvoStr** strings) {
  return readEntries(error, record, list, list.userData, &Record::exitDataLength, count,
                     strings);
}

// A single name is a list of one, or the empty list.
bool setExitName(KvoErr& error, Record* record, const ExitList& list, const char* name) {
  const char* names[] = {name};
  const unsigned count = name != nullptr && name[0] != '\0' ? 1 : 0;
  return setExitNames(error, record, list, count, names);
}

template <std::size_t width>
KvoStr fieldText(const Record* record, char (Record::*field)[width]) {
  return record != nullptr ? kvoTrimmedText(record->*field) : KvoStr();
}

template <std::size_t width>
bool setFieldText(KvoErr& error, Record* record, char (Record::*field)[width], const char* text) {
  if (record == nullptr) {
    return outOfStorage(error);
  }
  return KvoStr::copy(record->*field, width, text, error, '\0');
}

long numberField(const Record* record, std::int32_t Record::*field) {
  return record != nullptr ? record->*field : 0;
}

bool setNumberField(KvoErr& error, Record* record, std::int32_t Record::*field, long value) {
  if (record == nullptr) {
    return outOfStorage(error);
  }
  record->*field = static_cast<std::int32_t>(value);
  return true;
}

} // namespace

KvoChl::KvoChl() : KvoErr(), record_(new (std::nothrow)Record[1]) {
  if (record_ == nullptr) {
    outOfStorage(*this);
    return;
  }
  setInitialValues(*record_);
}

// Starts from the initial values, so both lists are empty and the record is
// defined even when the source has none to copy.
KvoChl::KvoChl(const KvoChl& other) : KvoChl() { *this = other; }

KvoChl::~KvoChl() {
  if (record_ != nullptr) {
    releaseList(*record_, kReceiveList);
    releaseList(*record_, kSendList);
  }
  delete[] record_;
}

KvoChl& KvoChl::operator=(const KvoChl& other) {
  if (this == &other) {
    return *this;
  }
  KvoErr::operator=(other);
  if (record_ == nullptr) {
    outOfStorage(*this);
    return *this;
  }
  if (other.record_ == nullptr) {
    return *this;
  }
  releaseList(*record_, kReceiveList);
  releaseList(*record_, kSendList);
  std::memcpy(record_, other.record_, sizeof *record_);
  if (!copyList(*record_, *other.record_, kReceiveList)) {
    outOfStorage(*this);
  }
  if (!copyList(*record_, *other.record_, kSendList)) {
    outOfStorage(*this);
  }
  return *this;
}

KvoStr KvoChl::channelName() const { return fieldText(record_, &Record::channelName); }

bool KvoChl::setChannelName(const char* name) {
  return setFieldText(*this, record_, &Record::channelName, name);
}

KvoStr KvoChl::modeName() const { return fieldText(record_, &Record::modeName); }

bool KvoChl::setModeName(const char* name) {
  return setFieldText(*this, record_, &Record::modeName, name);
}

KvoStr KvoChl::transactionProgramName() const {
  return fieldText(record_, &Record::transactionProgramName);
}

bool KvoChl::setTransactionProgramName(const char* name) {
  return setFieldText(*this, record_, &Record::transactionProgramName, name);
}

KvoStr KvoChl::securityExitName() const { return fieldText(record_, &Record::securityExitName); }

bool KvoChl::setSecurityExitName(const char* name) {
  return setFieldText(*this, record_, &Record::securityExitName, name);
}

KvoStr KvoChl::securityUserData() const { return fieldText(record_, &Record::securityUserData); }

bool KvoChl::setSecurityUserData(const char* data) {
  return setFieldText(*this, record_, &Record::securityUserData, data);
}

KvoStr KvoChl::userId() const { return fieldText(record_, &Record::userId); }

bool KvoChl::setUserId(const char* id) { return setFieldText(*this, record_, &Record::userId, id); }

KvoStr KvoChl::password() const { return fieldText(record_, &Record::password); }

bool KvoChl::setPassword(const char* password) {
  return setFieldText(*this, record_, &Record::password, password);
}

KvoStr KvoChl::connectionName() const { return fieldText(record_, &Record::connectionName); }

bool KvoChl::setConnectionName(const char* name) {
  return setFieldText(*this, record_, &Record::shortConnectionName, name) &&
         setFieldText(*this, record_, &Record::connectionName, name);
}

long KvoChl::transportType() const { return numberField(record_, &Record::transportType); }

bool KvoChl::setTransportType(const long type) {
  return setNumberField(*this, record_, &Record::transportType, type);
}

long KvoChl::maximumMessageLength() const {
  return numberField(record_, &Record::maximumMessageLength);
}

bool KvoChl::setMaximumMessageLength(const long length) {
  return setNumberField(*this, record_, &Record::maximumMessageLength, length);
}

long KvoChl::heartBeatInterval() const { return numberField(record_, &Record::heartBeatInterval); }

bool KvoChl::setHeartBeatInterval(const long interval) {
  return setNumberField(*this, record_, &Record::heartBeatInterval, interval);
}

long KvoChl::receiveExitCount() const { return numberField(record_, kReceiveList.count); }

KvoStr KvoChl::receiveExitName() { return firstName(*this, record_, kReceiveList); }

bool KvoChl::receiveExitNames(const unsigned int count, KvoStr** names) {
  return readNames(*this, record_, kReceiveList, count, names);
}

KvoStr KvoChl::receiveUserData() { return firstUserData(*this, record_, kReceiveList); }

bool KvoChl::receiveUserData(const unsigned int count, KvoStr** data) {
  return readUserData(*this, record_, kReceiveList, count, data);
}

bool KvoChl::setReceiveExitName(const char* name) {
  return setExitName(*this, record_, kReceiveList, name);
}

bool KvoChl::setReceiveExitNames(const unsigned int count, const char** names) {
  return setExitNames(*this, record_, kReceiveList, count, names);
}

bool KvoChl::setReceiveExitNames(const unsigned int count, const KvoStr** names) {
  return setExitNames(*this, record_, kReceiveList, count, names);
}

bool KvoChl::setReceiveUserData(const char* data) {
  const char* values[] = {data};
  return setUserData(*this, record_, kReceiveList, 1, values);
}

bool KvoChl::setReceiveUserData(const unsigned int count, const char** data) {
  return setUserData(*this, record_, kReceiveList, count, data);
}

bool KvoChl::setReceiveUserData(const unsigned int count, const KvoStr** data) {
  return setUserData(*this, record_, kReceiveList, count, data);
}

long KvoChl::sendExitCount() const { return numberField(record_, kSendList.count); }

KvoStr KvoChl::sendExitName() { return firstName(*this, record_, kSendList); }

bool KvoChl::sendExitNames(const unsigned int count, KvoStr** names) {
  return readNames(*this, record_, kSendList, count, names);
}

KvoStr KvoChl::sendUserData() { return firstUserData(*this, record_, kSendList); }

bool KvoChl::sendUserData(const unsigned int count, KvoStr** data) {
  return readUserData(*this, record_, kSendList, count, data);
}

bool KvoChl::setSendExitName(const char* name) {
  return setExitName(*this, record_, kSendList, name);
}

bool KvoChl::setSendExitNames(const unsigned int count, const char** names) {
  return setExitNames(*this, record_, kSendList, count, names);
}

bool KvoChl::setSendExitNames(const unsigned int count, const KvoStr** names) {
  return setExitNames(*this, record_, kSendList, count, names);
}

bool KvoChl::setSendUserData(const char* data) {
  const char* values[] = {data};
  return setUserData(*this, record_, kSendList, 1, values);
}

bool KvoChl::setSendUserData(const unsigned int count, const char** data) {
  return setUserData(*this, record_, kSendList, count, data);
}

bool KvoChl::setSendUserData(const unsigned int count, const KvoStr** data) {
  return setUserData(*this, record_, kSendList, count, data);
}
