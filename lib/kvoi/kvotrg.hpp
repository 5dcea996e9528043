#ifndef KVOI_KVOTRG_HPP
#define KVOI_KVOTRG_HPP

/// \file
/// KvoTrg, the trigger message, and its records KVTM and KVTMC2.

#include <cstddef>
#include <cstdint>

#include "kvoitm.hpp"
#include "kvostr.hpp"

/// The trigger message record: 684 bytes as it travels in message data,
/// integers 32-bit little-endian, character fields without terminator when full
/// and otherwise followed by NUL bytes (or whatever the writer put there).
struct KVTM {
  ///@{
  /// A field of the record, in the order in which the record travels.
  char structureId[4];
  std::int32_t version;
  char queueName[48];
  char processName[48];
  char triggerData[64];
  std::int32_t applicationType;
  char applicationId[256];
  char environmentData[128];
  char userData[128];
  ///@}
};

static_assert(sizeof(KVTM) == 684, "KVTM is 684 bytes");
static_assert(offsetof(KVTM, structureId) == 0 && offsetof(KVTM, version) == 4 &&
                  offsetof(KVTM, queueName) == 8 && offsetof(KVTM, processName) == 56 &&
                  offsetof(KVTM, triggerData) == 104,
              "KVTM queue and process fields");
static_assert(offsetof(KVTM, applicationType) == 168 && offsetof(KVTM, applicationId) == 172 &&
                  offsetof(KVTM, environmentData) == 428 && offsetof(KVTM, userData) == 556,
              "KVTM application fields");

/// The character form of a trigger message: 732 bytes, every field text padded
/// with blanks, no NUL byte anywhere.
struct KVTMC2 {
  ///@{
  /// A field of the record, in the order in which the record travels.
  char structureId[4];
  char version[4];
  char queueName[48];
  char processName[48];
  char triggerData[64];
  char applicationType[4];
  char applicationId[256];
  char environmentData[128];
  char userData[128];
  char queueManagerName[48];
  ///@}
};

static_assert(sizeof(KVTMC2) == 732, "KVTMC2 is 732 bytes");
static_assert(offsetof(KVTMC2, structureId) == 0 && offsetof(KVTMC2, version) == 4 &&
                  offsetof(KVTMC2, queueName) == 8 && offsetof(KVTMC2, processName) == 56 &&
                  offsetof(KVTMC2, triggerData) == 104,
              "KVTMC2 queue and process fields");
static_assert(offsetof(KVTMC2, applicationType) == 168 &&
                  offsetof(KVTMC2, applicationId) == 172 &&
                  offsetof(KVTMC2, environmentData) == 428 && offsetof(KVTMC2, userData) == 556 &&
                  offsetof(KVTMC2, queueManagerName) == 684,
              "KVTMC2 application fields");

/// A trigger message: one KVTM record held inside the object, structure
/// identifier "TM  ". As message data it is the whole data under the format
/// "KVTRIG  ".
///
/// A new trigger has version 1, application type 0 and every character field
/// NUL, so every getter returns an empty text. Getters return a field's text up
/// to its first NUL (or the whole field) without trailing blanks. Setters write
/// the text cut to the field's width and padded with NUL; they never change the
/// trigger's codes. The record changes otherwise only through pasteIn,
/// setApplicationType and assignment. Copies carry the codes.
class KVOI_EXPORT KvoTrg : public KvoItm {
public:
  /// Version 1, application type 0, every character field NUL.
  KvoTrg();
  /// The other's codes and whole record.
  KvoTrg(const KvoTrg& other);
  /// Nothing to free: the record is inside the object.
  ~KvoTrg() override;
  /// Copies the codes and the whole record, version included.
  KvoTrg& operator=(const KvoTrg& other);

  ///@{
  /// The character fields, as the class comment says: queue name and process
  /// name 48 characters, trigger data 64, application identifier 256,
  /// environment data 128, user data 128.
  KvoStr queueName() const;
  bool setQueueName(const char* text);
  KvoStr processName() const;
  bool setProcessName(const char* text);
  KvoStr triggerData() const;
  bool setTriggerData(const char* text);
  KvoStr applicationId() const;
  bool setApplicationId(const char* text);
  KvoStr environmentData() const;
  bool setEnvironmentData(const char* text);
  KvoStr userData() const;
  bool setUserData(const char* text);
  ///@}

  /// The application type, 0 in a new trigger.
  long applicationType() const { return record_.applicationType; }
  /// For applications that build trigger messages themselves; the record holds
  /// 32 bits.
  void setApplicationType(const long type) {
    record_.applicationType = static_cast<std::int32_t>(type);
  }

  /// Replaces the message data with the 684-byte record: encoding 546,
  /// character set 0, format "KVTRIG  ", data pointer behind the record. A
  /// buffer that cannot take it leaves the message cleared and its codes here.
  KVOI_NODISCARD bool copyOut(KvoMsg& message) override;
  /// Reads a record at the message's data pointer, whatever version it holds,
  /// and moves the pointer behind it. Fails with 6107 unless the data there
  /// starts with "TM  ", then 6106 unless the encoding is 546, then 6119 unless
  /// the format is "KVTRIG  "; with fewer than 684 bytes left it takes the
  /// message's codes. A failure leaves the record and the message unchanged;
  /// the descriptor is never changed.
  KVOI_NODISCARD bool pasteIn(KvoMsg& message) override;
  /// Fills the caller's character form: "TMC ", version "   2", the six texts
  /// padded with blanks, the application type in decimal right-aligned in 4
  /// characters (longer numbers keep their first 4), 48 blanks as queue manager
  /// name. On success the codes are unchanged. A null record fails with 6108
  /// and writes nothing; a text that cannot be obtained or copied (2071, 2195)
  /// fails with its codes and leaves the form partly filled.
  KVOI_NODISCARD bool copyOut(KVTMC2* form);

private:
  KVTM record_{};
};

#endif
