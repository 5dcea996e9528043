#ifndef KVOI_KVOCHL_HPP
#define KVOI_KVOCHL_HPP

/// \file
/// KvoChl, the channel definition, and its record KVCD.

#include <cstddef>
#include <cstdint>

#include "kvoerr.hpp"
#include "kvostr.hpp"

/// The channel definition record that the higher layer hands to the queue
/// manager's interface. Integers are 32-bit, little-endian; character fields
/// have no terminator when full and are NUL-padded otherwise; address fields
/// are the platform's pointers.
///
/// Where addresses are 32 bits wide the record is 1648 bytes and every field
/// lies at the offset that the static_asserts below state (an unnamed field is
/// named after that offset). On a 64-bit platform the fields up to
/// receiveExitCount (offset 1512) keep their offsets; four alignment bytes
/// follow at 1516, and from there each field keeps its order but moves:
///
///   field                   32-bit  64-bit
///   field1516                 1516    1520
///   field1520                 1520    1528
///   sendExitNameArray         1524    1536
///   sendUserDataArray         1528    1544
///   receiveExitNameArray      1532    1552
///   receiveUserDataArray      1536    1560
///   field1540                 1540    1568
///   field1544                 1544    1576
///   field1548                 1548    1580
///   field1552                 1552    1584
///   field1556                 1556    1588
///   field1560                 1560    1592
///   field1564                 1564    1600
///   field1568 (40 bytes)      1568    1608
///   field1608 (40 bytes)      1608    1648
///
/// and the record is 1688 bytes. structureLength holds sizeof(KVCD) on either
/// platform. The fields named after their offset belong to the queue
/// manager's interface: this library only gives them their initial value and
/// copies them.
struct KVCD {
  ///@{
  /// A field of the record, in the order in which the record travels.
  char channelName[20];
  std::int32_t field20;
  std::int32_t field24;
  std::int32_t transportType;
  char field32[64];
  char field96[48];
  char field144[48];
  char shortConnectionName[20];
  char field212[20];
  char modeName[8];
  char transactionProgramName[64];
  std::int32_t field304;
  std::int32_t field308;
  std::int32_t field312;
  std::int32_t field316;
  std::int32_t field320;
  std::int32_t field324;
  char securityExitName[128];
  char field456[128];
  char field584[128];
  char field712[128];
  std::int32_t field840;
  std::int32_t maximumMessageLength;
  std::int32_t field848;
  std::int32_t field852;
  char securityUserData[32];
  char field888[32];
  char field920[32];
  char field952[32];
  char userId[12];
  char password[12];
  char field1008[12];
  std::int32_t field1020;
  char connectionName[264];
  char field1288[12];
  char field1300[12];
  char field1312[128];
  char field1440[32];
  std::int32_t field1472;
  std::int32_t field1476;
  std::int32_t heartBeatInterval;
  std::int32_t field1484;
  std::int32_t field1488;
  std::int32_t structureLength;
  std::int32_t exitNameLength;
  std::int32_t exitDataLength;
  std::int32_t field1504;
  std::int32_t sendExitCount;
  std::int32_t receiveExitCount;
#if UINTPTR_MAX > 0xFFFFFFFFu
  /// Aligns the addresses that follow; zero, copied with the record.
  char addressAlignment[4];
#endif
  void* field1516;
  void* field1520;
  char* sendExitNameArray;
  char* sendUserDataArray;
  char* receiveExitNameArray;
  char* receiveUserDataArray;
  void* field1540;
  std::int32_t field1544;
  std::int32_t field1548;
  std::int32_t field1552;
  std::int32_t field1556;
  void* field1560;
  void* field1564;
  unsigned char field1568[40];
  unsigned char field1608[40];
  ///@}
};

static_assert(offsetof(KVCD, channelName) == 0 && offsetof(KVCD, field20) == 20 &&
                  offsetof(KVCD, field24) == 24 && offsetof(KVCD, transportType) == 28 &&
                  offsetof(KVCD, field32) == 32 && offsetof(KVCD, field96) == 96 &&
                  offsetof(KVCD, field144) == 144,
              "KVCD channel fields");
static_assert(offsetof(KVCD, shortConnectionName) == 192 && offsetof(KVCD, field212) == 212 &&
                  offsetof(KVCD, modeName) == 232 && offsetof(KVCD, transactionProgramName) == 240,
              "KVCD partner fields");
static_assert(offsetof(KVCD, field304) == 304 && offsetof(KVCD, field308) == 308 &&
                  offsetof(KVCD, field312) == 312 && offsetof(KVCD, field316) == 316 &&
                  offsetof(KVCD, field320) == 320 && offsetof(KVCD, field324) == 324,
              "KVCD first numeric fields");
static_assert(offsetof(KVCD, securityExitName) == 328 && offsetof(KVCD, field456) == 456 &&
                  offsetof(KVCD, field584) == 584 && offsetof(KVCD, field712) == 712,
              "KVCD exit name fields");
static_assert(offsetof(KVCD, field840) == 840 && offsetof(KVCD, maximumMessageLength) == 844 &&
                  offsetof(KVCD, field848) == 848 && offsetof(KVCD, field852) == 852,
              "KVCD second numeric fields");
static_assert(offsetof(KVCD, securityUserData) == 856 && offsetof(KVCD, field888) == 888 &&
                  offsetof(KVCD, field920) == 920 && offsetof(KVCD, field952) == 952,
              "KVCD exit data fields");
static_assert(offsetof(KVCD, userId) == 984 && offsetof(KVCD, password) == 996 &&
                  offsetof(KVCD, field1008) == 1008 && offsetof(KVCD, field1020) == 1020 &&
                  offsetof(KVCD, connectionName) == 1024,
              "KVCD user and connection fields");
static_assert(offsetof(KVCD, field1288) == 1288 && offsetof(KVCD, field1300) == 1300 &&
                  offsetof(KVCD, field1312) == 1312 && offsetof(KVCD, field1440) == 1440,
              "KVCD later character fields");
static_assert(offsetof(KVCD, field1472) == 1472 && offsetof(KVCD, field1476) == 1476 &&
                  offsetof(KVCD, heartBeatInterval) == 1480 && offsetof(KVCD, field1484) == 1484 &&
                  offsetof(KVCD, field1488) == 1488 && offsetof(KVCD, structureLength) == 1492,
              "KVCD later numeric fields");
static_assert(offsetof(KVCD, exitNameLength) == 1496 && offsetof(KVCD, exitDataLength) == 1500 &&
                  offsetof(KVCD, field1504) == 1504 && offsetof(KVCD, sendExitCount) == 1508 &&
                  offsetof(KVCD, receiveExitCount) == 1512,
              "KVCD exit list fields");

#if UINTPTR_MAX > 0xFFFFFFFFu
static_assert(sizeof(void*) == 8, "KVCD lays out 64-bit addresses");
static_assert(sizeof(KVCD) == 1688, "KVCD is 1688 bytes with 64-bit addresses");
static_assert(offsetof(KVCD, addressAlignment) == 1516 && offsetof(KVCD, field1516) == 1520 &&
                  offsetof(KVCD, field1520) == 1528 && offsetof(KVCD, sendExitNameArray) == 1536 &&
                  offsetof(KVCD, sendUserDataArray) == 1544 &&
                  offsetof(KVCD, receiveExitNameArray) == 1552 &&
                  offsetof(KVCD, receiveUserDataArray) == 1560 && offsetof(KVCD, field1540) == 1568,
              "KVCD exit arrays with 64-bit addresses");
static_assert(offsetof(KVCD, field1544) == 1576 && offsetof(KVCD, field1548) == 1580 &&
                  offsetof(KVCD, field1552) == 1584 && offsetof(KVCD, field1556) == 1588 &&
                  offsetof(KVCD, field1560) == 1592 && offsetof(KVCD, field1564) == 1600 &&
                  offsetof(KVCD, field1568) == 1608 && offsetof(KVCD, field1608) == 1648,
              "KVCD tail with 64-bit addresses");
#else
static_assert(sizeof(void*) == 4, "KVCD lays out 32-bit addresses");
static_assert(sizeof(KVCD) == 1648, "KVCD is 1648 bytes with 32-bit addresses");
static_assert(offsetof(KVCD, field1516) == 1516 && offsetof(KVCD, field1520) == 1520 &&
                  offsetof(KVCD, sendExitNameArray) == 1524 &&
                  offsetof(KVCD, sendUserDataArray) == 1528 &&
                  offsetof(KVCD, receiveExitNameArray) == 1532 &&
                  offsetof(KVCD, receiveUserDataArray) == 1536 && offsetof(KVCD, field1540) == 1540,
              "KVCD exit arrays with 32-bit addresses");
static_assert(offsetof(KVCD, field1544) == 1544 && offsetof(KVCD, field1548) == 1548 &&
                  offsetof(KVCD, field1552) == 1552 && offsetof(KVCD, field1556) == 1556 &&
                  offsetof(KVCD, field1560) == 1560 && offsetof(KVCD, field1564) == 1564 &&
                  offsetof(KVCD, field1568) == 1568 && offsetof(KVCD, field1608) == 1608,
              "KVCD tail with 32-bit addresses");
#endif

/// A channel definition: one KVCD record in storage that the object allocates
/// in its constructors, owns and never moves, plus the arrays of its two exit
/// lists (send exits and receive exits).
///
/// A new record is all zero bytes (empty character fields, null addresses,
/// both exit counts 0) except for these fields:
///
///   offset  field                 initial value
///       20  field20               6
///       24  field24               1
///       28  transportType         1
///      304  field304              50
///      308  field308              6000
///      312  field312              10
///      316  field316              60
///      320  field320              999999999
///      324  field324              1200
///      840  field840              999999999
///      844  maximumMessageLength  4194304
///      848  field848              1
///     1020  field1020             1
///     1472  field1472             10
///     1476  field1476             1000
///     1480  heartBeatInterval     300
///     1488  field1488             2
///     1492  structureLength       sizeof(KVCD)
///     1496  exitNameLength        128
///     1500  exitDataLength        32
///
/// Exit lists: the record shows each list as its count and its two array
/// addresses. After every operation of this object a list with count 0 has
/// both addresses null, and a list with count n > 0 has a name array of n x
/// exitNameLength bytes and a user-data array of n x exitDataLength bytes,
/// both owned by this object and never shared with another; entry i starts at
/// i x its width and is a NUL-padded character field. An array that cannot be
/// obtained (also a size beyond 32 bits) leaves its list empty and the
/// operation reports 2071 with KVCC_FAILED. A negative entry width counts as 0.
///
/// The object also keeps, beside the record, the addresses, count and entry
/// widths that each list's arrays were allocated with, and touches no memory
/// beyond them. A caller that writes a list's count, its array addresses or
/// (while the list is not empty) an entry width through KVCD() makes the
/// record disagree with the list: setting the list's names then releases the
/// arrays it owns and allocates new ones by the record's current widths; every
/// other operation on that list (reading it, setting its user data, copying
/// the object) fails with KVCC_FAILED and 6114 (KVRC_INSUFFICIENT_DATA) and
/// changes nothing of that list. The destructor releases the arrays the object
/// owns whatever the record says.
///
/// Codes: a text longer than its field or entry is cut to the width with the
/// warning 6115 on this object, and the operation still succeeds. No
/// operation clears the codes; copies carry them.
///
/// When the record itself cannot be obtained the object has none (until
/// another is moved into it): its codes are 2071 with KVCC_FAILED from construction on,
/// KVCD() is null, getters return empty texts, 0 and empty lists, every
/// setter fails with 2071, and an assignment into it copies the source's
/// codes and then sets 2071 again. Assigning from such an object copies its
/// codes and leaves the target's record and lists as they were.
class KVOI_EXPORT KvoChl : public KvoErr {
public:
  /// A record of initial values (see above) with empty exit lists, or none and 2071.
  KvoChl();
  /// A record with empty exit lists, then as operator=.
  KvoChl(const KvoChl& other);
  /// Releases both exit lists, then the record.
  ~KvoChl() override;
  /// Codes copied; this object's exit lists released; the whole record
  /// copied; then each list of the source copied into new arrays of this
  /// object (receive list first). A source list that disagrees with its
  /// record is not copied: this object's list is left empty and the
  /// assignment reports 6114. The record's address does not change.
  /// Self-assignment does nothing.
  KvoChl& operator=(const KvoChl& other);
  ///@{
  /// Takes over the other's record, exit lists and codes (the target's are
  /// released); the other is left without a record, its codes as they were:
  /// getters give empty texts, 0 and empty lists, and every setter fails with
  /// 2071 until a channel definition is moved into it.
  KvoChl(KvoChl&& other) noexcept;
  KvoChl& operator=(KvoChl&& other) noexcept;
  ///@}

  /// The object's own record, the same address for the object's life (a move
  /// hands it to the target). The caller may read and write its fields; what
  /// writing a list's count, array addresses or entry widths does to the list
  /// is said above.
  ::KVCD* KVCD() const { return record_; }

  ///@{
  /// Text fields: getters return the field up to its first NUL with trailing
  /// blanks removed; setters write the text NUL-padded (null or empty leaves
  /// the field all NUL) and return true.
  KvoStr channelName() const;
  KVOI_NODISCARD bool setChannelName(const char* name);
  KvoStr modeName() const;
  KVOI_NODISCARD bool setModeName(const char* name);
  KvoStr transactionProgramName() const;
  KVOI_NODISCARD bool setTransactionProgramName(const char* name);
  KvoStr securityExitName() const;
  KVOI_NODISCARD bool setSecurityExitName(const char* name);
  KvoStr securityUserData() const;
  KVOI_NODISCARD bool setSecurityUserData(const char* data);
  KvoStr userId() const;
  KVOI_NODISCARD bool setUserId(const char* id);
  KvoStr password() const;
  KVOI_NODISCARD bool setPassword(const char* password);
  ///@}
  /// Reads connectionName alone.
  KvoStr connectionName() const;
  /// Writes shortConnectionName (20 characters), then connectionName (264):
  /// a name of 21 to 264 characters is kept whole in the second and cut in
  /// the first, which leaves the warning 6115.
  KVOI_NODISCARD bool setConnectionName(const char* name);

  ///@{
  /// Numeric fields: any value is stored (as 32 bits) without a check.
  long transportType() const;
  KVOI_NODISCARD bool setTransportType(const long type);
  long maximumMessageLength() const;
  KVOI_NODISCARD bool setMaximumMessageLength(const long length);
  long heartBeatInterval() const;
  KVOI_NODISCARD bool setHeartBeatInterval(const long interval);
  ///@}

  ///@{
  /// The exit lists. The two lists offer the same operations.
  ///
  /// Counts: the record's count.
  ///
  /// exitName() / userData(): the first entry up to its first NUL (trailing
  /// blanks kept), empty when the list is empty; as the array getter with one
  /// element.
  ///
  /// exitNames(n, strings) / userData(n, strings): each non-null strings[i]
  /// for i below n is set from entry i, or empty where i is not below the
  /// count. A null strings does nothing. A string that cannot be set gives
  /// this object its codes and the result false; the others are still set.
  ///
  /// setExitName(name): null or empty empties the list, any other name makes
  /// it a list of that one exit; as setExitNames with 0 or 1 names.
  ///
  /// setExitNames(n, names): names is checked first, entry by entry: a null
  /// array with n > 0 or a null entry fails with 6108, an empty entry with
  /// 2010, and a failed check changes nothing. The arrays are replaced only
  /// when n differs from the count (n = 0 leaves the list empty); then every
  /// name is written and every user-data entry cleared.
  ///
  /// setUserData(value): as setUserData with the one value.
  ///
  /// setUserData(n, values): n above the count fails with 2316 and changes
  /// nothing. Otherwise entry i of every exit gets values[i] when i is below n
  /// and values and values[i] are not null, and is cleared when it does not.
  long receiveExitCount() const;
  KvoStr receiveExitName();
  KVOI_NODISCARD bool receiveExitNames(const unsigned int count, KvoStr** names);
  KvoStr receiveUserData();
  KVOI_NODISCARD bool receiveUserData(const unsigned int count, KvoStr** data);
  KVOI_NODISCARD bool setReceiveExitName(const char* name);
  KVOI_NODISCARD bool setReceiveExitNames(const unsigned int count, const char** names);
  KVOI_NODISCARD bool setReceiveExitNames(const unsigned int count, const KvoStr** names);
  KVOI_NODISCARD bool setReceiveUserData(const char* data);
  KVOI_NODISCARD bool setReceiveUserData(const unsigned int count, const char** data);
  KVOI_NODISCARD bool setReceiveUserData(const unsigned int count, const KvoStr** data);

  long sendExitCount() const;
  KvoStr sendExitName();
  KVOI_NODISCARD bool sendExitNames(const unsigned int count, KvoStr** names);
  KvoStr sendUserData();
  KVOI_NODISCARD bool sendUserData(const unsigned int count, KvoStr** data);
  KVOI_NODISCARD bool setSendExitName(const char* name);
  KVOI_NODISCARD bool setSendExitNames(const unsigned int count, const char** names);
  KVOI_NODISCARD bool setSendExitNames(const unsigned int count, const KvoStr** names);
  KVOI_NODISCARD bool setSendUserData(const char* data);
  KVOI_NODISCARD bool setSendUserData(const unsigned int count, const char** data);
  KVOI_NODISCARD bool setSendUserData(const unsigned int count, const KvoStr** data);
  ///@}

private:
  /// What one exit list's arrays were allocated with: the values the record
  /// shows until a caller overwrites them there.
  struct ExitArrays {
    char* names = nullptr;
    char* userData = nullptr;
    std::uint32_t count = 0;
    std::uint32_t nameWidth = 0;
    std::uint32_t dataWidth = 0;
  };
  /// The operations on one list: this object's codes, its record and the
  /// list's fields and arrays, bound together (kvochl.cpp).
  class ExitList;
  ExitList receiveList();
  ExitList sendList();

  // Whether the object holds its record (its storage was obtained).
  bool hasRecord() const { return record_ != nullptr; }
  // The guard of the operations that need the record: false, with 2071 and
  // KVCC_FAILED, when the object holds none.
  KVOI_NODISCARD bool requireRecord();
  // A text field up to its first NUL without trailing blanks; empty without a
  // record.
  template <std::size_t Width>
  KvoStr text(const char (::KVCD::*field)[Width]) const;
  // Writes a NUL-padded text field, cut to its width with 6115.
  template <std::size_t Width>
  KVOI_NODISCARD bool setText(char (::KVCD::*field)[Width], const char* text);
  // A number field; 0 without a record.
  long number(std::int32_t(::KVCD::*field)) const { return hasRecord() ? record_->*field : 0; }
  KVOI_NODISCARD bool setNumber(std::int32_t(::KVCD::*field), long value);

  ::KVCD* record_ = nullptr;
  ExitArrays receiveArrays_;
  ExitArrays sendArrays_;
};

#endif
