/*
 * Carries one trigger record between the object, a message and a blank-padded character form.
 * Writing to a message clears it, reserves the record's length, labels the descriptor and then
 * sends the record as its raw bytes, while reading checks the label before it touches the record.
 * The character form is built from the object's own text getters, so both give the same trimmed
 * text. When a step fails, the function returns false with the failure's codes on the trigger.
 */
#include "kvotrg.hpp"

#include <cstring>

#include "internal/fields.hpp"
#include "internal/header_io.hpp"
#include "kvomsg.hpp"
#include "kvowire.hpp"

using namespace kvoi_internal;

namespace {
// The record travels as its memory image, so this size is also its length in message data. A
// member added to KVTM would change what is sent.
constexpr unsigned kRecordLength = sizeof(KVTM);

constexpr char kFormStructureId[] = "TMC ";
constexpr char kFormVersion[] = "   2";
constexpr unsigned kApplicationTypeWidth = sizeof(KVTMC2::applicationType);
} // namespace

// The value-initialised record already supplies the zeros, so just the identifier and version are
// set. The copy takes 4 characters and leaves the constant's terminating NUL behind, which would
// otherwise run into version.
KvoTrg::KvoTrg() {
  std::memcpy(record_.structureId, KVSID_TRIGGER, sizeof record_.structureId);
  record_.version = 1;
}

KvoTrg::KvoTrg(const KvoTrg& other) = default;

KvoTrg::~KvoTrg() = default;

KvoTrg& KvoTrg::operator=(const KvoTrg& other) = default;

// The form's copyOut calls this getter and the five other text getters through member pointers, so
// their signatures must stay alike.
KvoStr KvoTrg::queueName() const { return trimmedText(record_.queueName); }

bool KvoTrg::setQueueName(const char* text) { return setNulPaddedText(record_.queueName, text); }

KvoStr KvoTrg::processName() const { return trimmedText(record_.processName); }

bool KvoTrg::setProcessName(const char* text) {
  return setNulPaddedText(record_.processName, text);
}

KvoStr KvoTrg::triggerData() const { return trimmedText(record_.triggerData); }

bool KvoTrg::setTriggerData(const char* text) {
  return setNulPaddedText(record_.triggerData, text);
}

KvoStr KvoTrg::applicationId() const { return trimmedText(record_.applicationId); }

bool KvoTrg::setApplicationId(const char* text) {
  return setNulPaddedText(record_.applicationId, text);
}

KvoStr KvoTrg::environmentData() const { return trimmedText(record_.environmentData); }

bool KvoTrg::setEnvironmentData(const char* text) {
  return setNulPaddedText(record_.environmentData, text);
}

KvoStr KvoTrg::userData() const { return trimmedText(record_.userData); }

bool KvoTrg::setUserData(const char* text) { return setNulPaddedText(record_.userData, text); }

bool KvoTrg::copyOut(KvoMsg& message) {
  // Clearing comes first, so the room is requested for an empty message. If clearing fails, no
  // room is requested and the message's codes are taken as they stand.
  if (!message.clearMessage() || !message.moreBytes(kRecordLength)) {
    takeCodes(message);
    return false;
  }
  // Set once the room is there, so that a message without it is not labelled as a trigger.
  message.setEncoding(KVENC_NATIVE);
  message.setCharacterSet(0);
  message.setFormat(KVFMT_TRIGGER);
  if (!message.write(kRecordLength, reinterpret_cast<const char*>(&record_))) {
    takeCodes(message);
    return false;
  }
  return true;
}

bool KvoTrg::pasteIn(KvoMsg& message) {
  // The same checks, in the same order, as a header's: structure identifier,
  // native encoding, format name. The read then takes all 684 bytes or none.
  return checkHeader(*this, message, KVSID_TRIGGER, KVFMT_TRIGGER) &&
         readHeaderBytes(*this, message, &record_, kRecordLength);
}

bool KvoTrg::copyOut(KVTMC2* form) {
  if (form == nullptr) {
    setCodes(KVCC_FAILED, KVRC_NULL_POINTER);
    return false;
  }
  // Both constants hold 4 characters and a NUL. Copying by the field's size drops the NUL, as the
  // form contains none.
  std::memcpy(form->structureId, kFormStructureId, sizeof form->structureId);
  std::memcpy(form->version, kFormVersion, sizeof form->version);

  // Pairs a getter with its target field and width, so that one loop can apply the same two
  // failure checks to all six texts.
  struct TextField {
    KvoStr (KvoTrg::*text)() const;
    char* field;
    unsigned width;
  };
  const TextField fields[] = {
      {&KvoTrg::queueName, form->queueName, sizeof form->queueName},
      {&KvoTrg::processName, form->processName, sizeof form->processName},
      {&KvoTrg::triggerData, form->triggerData, sizeof form->triggerData},
      {&KvoTrg::applicationId, form->applicationId, sizeof form->applicationId},
      {&KvoTrg::environmentData, form->environmentData, sizeof form->environmentData},
      {&KvoTrg::userData, form->userData, sizeof form->userData},
  };
  for (const TextField& entry : fields) {
    KvoStr text = (this->*entry.text)();
    // A text whose storage could not be obtained comes back empty; writing it
    // would put blanks where the field's text belongs.
    if (text.completionCode() != KVCC_OK) {
      setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
      return false;
    }
    // The text fits its width, so the copy can only fail on the lock.
    if (!text.copyOut(entry.field, entry.width, ' ')) {
      takeCodes(text);
      return false;
    }
  }

  // The type is a binary integer in the record but four characters in the form, so it goes through
  // decimal text first.
  KvoStr digits;
  digits += static_cast<long>(record_.applicationType);
  if (digits.completionCode() != KVCC_OK) {
    setCodes(KVCC_FAILED, KVRC_OUT_OF_STORAGE);
    return false;
  }
  // Right-aligned with leading blanks; a number of more than four characters
  // keeps its first four.
  const unsigned length = digits.length();
  const char* text = digits;
  // Type 12 gives length 2, hence 2 blanks and then "12". Type 12345 gives length 5 and is cut to
  // "1234", and a minus sign takes one of the four places. Without this branch the unsigned
  // subtraction below would wrap for lengths above 4.
  if (length >= kApplicationTypeWidth) {
    std::memcpy(form->applicationType, text, kApplicationTypeWidth);
  } else {
    const unsigned blanks = kApplicationTypeWidth - length;
    std::memset(form->applicationType, ' ', blanks);
    std::memcpy(form->applicationType + blanks, text, length);
  }

  // KVTM has no queue manager name to copy, so the field is blanked to keep stale caller bytes out
  // of the form.
  std::memset(form->queueManagerName, ' ', sizeof form->queueManagerName);
  return true;
}
