#ifndef KVOI_KVOGMO_HPP
#define KVOI_KVOGMO_HPP

/// \file
/// KvoGmo, the get-message options, and their record KVGMO.

#include <cstddef>
#include <cstdint>

#include "kvoerr.hpp"
#include "kvostr.hpp"

/// The get-message options record that the higher layer hands to the queue
/// manager: 100 bytes in its version 3, of which version 2 is the first 80.
/// Integers are 32-bit, little-endian; character fields have no terminator.
///
/// This library reads and changes only options (the sync-point bits),
/// resolvedQueueName and, in version 3, messageToken. The fields named after
/// their offset belong to the higher layer: each object gives them their
/// initial value and copies them with the record, nothing more.
///
///   offset  field              initial value
///        0  structureId        "GMO "
///        4  version            the class's supported version
///        8  options            0
///   12..20  field12..field20   0
///       24  resolvedQueueName  48 NUL bytes
///       72  field72            3
///   76..79  field76..field79   blank each
///       80  messageToken       16 zero bytes    (version 3 only)
///       96  field96            -1               (version 3 only)
struct KVGMO {
  ///@{
  /// A field of the record, in the order in which the record travels.
  char structureId[4];
  std::int32_t version;
  std::int32_t options;
  std::int32_t field12;
  std::int32_t field16;
  std::int32_t field20;
  char resolvedQueueName[48];
  std::int32_t field72;
  char field76;
  char field77;
  char field78;
  char field79;
  unsigned char messageToken[16];
  std::int32_t field96;
  ///@}
};

static_assert(sizeof(KVGMO) == 100, "KVGMO is 100 bytes");
static_assert(offsetof(KVGMO, structureId) == 0 && offsetof(KVGMO, version) == 4 &&
                  offsetof(KVGMO, options) == 8 && offsetof(KVGMO, field12) == 12 &&
                  offsetof(KVGMO, field16) == 16 && offsetof(KVGMO, field20) == 20,
              "KVGMO header and option fields");
static_assert(offsetof(KVGMO, resolvedQueueName) == 24 && offsetof(KVGMO, field72) == 72 &&
                  offsetof(KVGMO, field76) == 76 && offsetof(KVGMO, field77) == 77 &&
                  offsetof(KVGMO, field78) == 78 && offsetof(KVGMO, field79) == 79,
              "KVGMO version 2 fields");
static_assert(offsetof(KVGMO, messageToken) == 80 && offsetof(KVGMO, field96) == 96,
              "KVGMO version 3 fields");

///@{
/// The bytes of a KVGMO that each version holds.
constexpr unsigned KVGMO_VERSION_2_LENGTH = offsetof(KVGMO, messageToken);
constexpr unsigned KVGMO_VERSION_3_LENGTH = sizeof(KVGMO);
///@}

/// Get-message options of version 2: the first 80 bytes of a KVGMO, held
/// inside the object.
///
/// A new object holds the initial values above with version set to the
/// class-wide supported version at that moment (2 unless setVersionSupported
/// changed it). Copies carry the codes and all 80 bytes, version included. No
/// operation sets a code: there is nothing here that can fail.
///
/// KVGMO() points at the object's 80 bytes, which end where messageToken
/// begins. Through it the higher layer may read and write every field up to
/// and including field79; messageToken and field96 are not part of this
/// object and must not be touched, and the record is copied as
/// KVGMO_VERSION_2_LENGTH bytes, never as a whole KVGMO.
class KVOI_EXPORT KvoGmo : public KvoErr {
public:
  /// The initial values, at the class-wide supported version.
  KvoGmo();
  /// Codes and all 80 bytes of the record equal the source's.
  KvoGmo(const KvoGmo& other);
  /// Nothing to free: the record is inside the object.
  ~KvoGmo() override;
  /// Codes, then all 80 bytes of the record; self-assignment does nothing.
  KvoGmo& operator=(const KvoGmo& other);

  ///@{
  /// The object's own record, valid for the object's life; see above for the
  /// bytes that belong to it.
  ::KVGMO* KVGMO() { return reinterpret_cast<::KVGMO*>(record_); }
  const ::KVGMO* KVGMO() const { return reinterpret_cast<const ::KVGMO*>(record_); }
  ///@}

  /// The resolved queue name up to its first NUL, trailing blanks removed.
  KvoStr resolvedQueueName() const;

  /// True when options holds 0x2 or 0x1000.
  bool syncPointParticipation() const;
  /// Any non-zero value means true. True sets 0x2 and clears 0x4 and 0x1000;
  /// false clears 0x2 and 0x1000 and sets 0x4. Other bits are kept.
  void setSyncPointParticipation(const unsigned char participation);

  /// The version that objects constructed from now on get (2 at load). Any
  /// value is accepted; existing objects keep theirs.
  static void setVersionSupported(const long version);

private:
  alignas(::KVGMO) unsigned char record_[KVGMO_VERSION_2_LENGTH];
};

#endif
