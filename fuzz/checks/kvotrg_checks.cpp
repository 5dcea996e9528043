/*
 * Models reading a trigger message, a fixed record of sizeof(KVTM) bytes that is checked like a
 * header but leaves the message's description alone, as plain data does. Besides the getters,
 * exercise checks the conversion by copyOut into the character form KVTMC2, building each expected
 * field from the raw record. roundTrip then asks for the same bytes after one write and again
 * after a read and a second write.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "read_check.hpp"

namespace kvoi_fuzz {

template <>
struct Kind<KvoTrg> : DataItemKind {
  static constexpr const char* kFormat = KVFMT_TRIGGER;
  static Outcome outcome(const Position& at, const unsigned char* data, unsigned available) {
    return fixedHeaderOutcome(at, data, available, KVSID_TRIGGER, kFormat, sizeof(KVTM));
  }
  static void prepare(KvoTrg& trigger, const Input& input) {
    if (input.state & kReaderHasTexts) {
      trigger.setQueueName("PREVIOUS.QUEUE");
    }
    if (input.state & kReaderHasCodes) {
      trigger.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
    }
  }

  // A character field as the character form holds it: up to the first NUL,
  // trailing blanks removed, padded with blanks to the width.
  static std::string blankPadded(const char* field, unsigned width) {
    std::string value(field, width);
    value = value.substr(0, value.find('\0'));
    value.erase(value.find_last_not_of(' ') + 1);
    value.resize(width, ' ');
    return value;
  }

  static void exercise(KvoTrg& trigger, const unsigned char* wire, unsigned) {
    KVTM record;
    std::memcpy(&record, wire, sizeof record);
    text(trigger.queueName());
    text(trigger.processName());
    text(trigger.triggerData());
    text(trigger.applicationId());
    text(trigger.environmentData());
    text(trigger.userData());
    KVOI_FUZZ_CHECK(trigger.applicationType() == record.applicationType);

    KVTMC2 form;
    // The form starts as NULs so that a byte copyOut fails to write is found by the memchr below;
    // blanks would hide it.
    std::memset(&form, '\0', sizeof form);
    // Keeps the codes as they are now, since a successful copyOut must not change them. They may
    // be the warning set by prepare.
    const KvoErr before(trigger);
    KVOI_FUZZ_CHECK(trigger.copyOut(&form));
    KVOI_FUZZ_CHECK(sameCodes(trigger, before));
    const char* characters = reinterpret_cast<const char*>(&form);
    KVOI_FUZZ_CHECK(std::memchr(characters, '\0', sizeof form) == nullptr);
    KVOI_FUZZ_CHECK(std::memcmp(form.structureId, "TMC ", 4) == 0);
    KVOI_FUZZ_CHECK(std::memcmp(form.version, "   2", 4) == 0);
    KVOI_FUZZ_CHECK(std::string(form.queueName, 48) == blankPadded(record.queueName, 48));
    KVOI_FUZZ_CHECK(std::string(form.processName, 48) == blankPadded(record.processName, 48));
    KVOI_FUZZ_CHECK(std::string(form.triggerData, 64) == blankPadded(record.triggerData, 64));
    KVOI_FUZZ_CHECK(std::string(form.applicationId, 256) ==
                    blankPadded(record.applicationId, 256));
    KVOI_FUZZ_CHECK(std::string(form.environmentData, 128) ==
                    blankPadded(record.environmentData, 128));
    KVOI_FUZZ_CHECK(std::string(form.userData, 128) == blankPadded(record.userData, 128));
    char number[16];
    std::snprintf(number, sizeof number, "%ld", static_cast<long>(record.applicationType));
    std::string type(number);
    // The number is set to the right in four characters and a longer one keeps its first four: 11
    // becomes two blanks and "11", -5 two blanks and "-5", and 65536 becomes "6553".
    if (type.size() < 4) {
      type.insert(0, 4 - type.size(), ' ');
    }
    KVOI_FUZZ_CHECK(std::string(form.applicationType, 4) == type.substr(0, 4));
    // The queue manager name has no counterpart among the fields compared here and must come out
    // blank.
    KVOI_FUZZ_CHECK(std::string(form.queueManagerName, 48) == std::string(48, ' '));
  }

  // The whole record is written as it was read, version and all.
  static void roundTrip(const KvoTrg& trigger, const unsigned char* wire, unsigned length) {
    KvoTrg copy(trigger);
    KvoMsg message;
    KVOI_FUZZ_CHECK(message.writeItem(copy));
    const std::string first = messageBytes(message);
    KVOI_FUZZ_CHECK(first == std::string(reinterpret_cast<const char*>(wire), length));
    KVOI_FUZZ_CHECK(messageFormat(message) == kFormat);
    KVOI_FUZZ_CHECK(message.setDataOffset(0));
    KvoTrg again;
    KVOI_FUZZ_CHECK(message.readItem(again));
    // A fresh message keeps the second output apart from the first, so the two can be compared
    // whole.
    KvoMsg second;
    KVOI_FUZZ_CHECK(second.writeItem(again));
    KVOI_FUZZ_CHECK(messageBytes(second) == first);
  }
};

bool readChecked(KvoMsg& message, KvoTrg& item, const Input& input) {
  return readCheckedAs(message, item, input);
}

void checkChainRead(const BeforeRead& before, const KvoMsg& message, KvoTrg& item, bool read) {
  checkChainReadAs(before, message, item, read);
}

} // namespace kvoi_fuzz
