#ifndef KVOI_KVOGMO2_HPP
#define KVOI_KVOGMO2_HPP

/// \file
/// KvoGmo3, the get-message options of version 3.

#include "kvobin.hpp"
#include "kvoerr.hpp"
#include "kvogmo.hpp"
#include "kvostr.hpp"

/// Get-message options of version 3: a whole 100-byte KVGMO (see kvogmo.hpp)
/// in storage that the object allocates in its constructors and owns.
///
/// A new object holds the initial values of every field with version set to
/// the class-wide supported version at that moment (3 unless
/// setVersionSupported changed it). Copies carry the codes and all 100 bytes,
/// version included, into the copy's own storage. Only setMessageToken(const
/// KvoBin&) can fail.
///
/// When the storage cannot be obtained the object has no record (until
/// another is moved into it): its codes are 2071 with KVCC_FAILED from construction on,
/// KVGMO() is null, the getters return an empty name, false and an empty byte
/// string, every setter changes nothing but sets 2071 with KVCC_FAILED again
/// (setMessageToken(const KvoBin&) returns false), and an assignment into it
/// copies the source's codes and then sets 2071 again. Assigning from such an
/// object copies its codes and leaves the target's record as it was.
class KVOI_EXPORT KvoGmo3 : public KvoErr {
public:
  /// The initial values in storage of its own, or none and 2071.
  KvoGmo3();
  /// Own storage, then as operator=.
  KvoGmo3(const KvoGmo3& other);
  /// Frees the record.
  ~KvoGmo3() override;
  /// Codes, then all 100 bytes of the record; self-assignment does nothing.
  KvoGmo3& operator=(const KvoGmo3& other);
  ///@{
  /// Takes over the other's record and codes (the target's record is freed);
  /// the other is left without a record, its codes as they were: getters give
  /// empty values, and every setter fails with 2071 until another object is
  /// moved into it.
  KvoGmo3(KvoGmo3&& other) noexcept;
  KvoGmo3& operator=(KvoGmo3&& other) noexcept;
  ///@}

  ///@{
  /// The object's own record, the same address for the object's life (a move
  /// hands it to the target); null when its storage could not be obtained.
  /// The higher layer may read and write every field.
  ::KVGMO* KVGMO() { return record_; }
  const ::KVGMO* KVGMO() const { return record_; }
  ///@}

  /// The resolved queue name up to its first NUL, trailing blanks removed.
  KvoStr resolvedQueueName() const;

  ///@{
  /// As for KvoGmo: true when options holds 0x2 or 0x1000; any non-zero
  /// participation sets 0x2 and clears 0x4 and 0x1000, zero clears 0x2 and
  /// 0x1000 and sets 0x4; other bits are kept.
  bool syncPointParticipation() const;
  void setSyncPointParticipation(const unsigned char participation);
  ///@}

  /// The 16 bytes of the message token.
  KvoBin messageToken() const;
  /// Copies 16 bytes from token; null sets 16 zero bytes.
  void setMessageToken(const unsigned char* token);
  /// A 16-byte token is copied, an empty one sets zero bytes; any other
  /// length fails with 6111 and leaves the token as it was.
  KVOI_NODISCARD bool setMessageToken(const KvoBin& token);

  /// The version that objects constructed from now on get (3 at load). Any
  /// value is accepted; existing objects keep theirs.
  static void setVersionSupported(const long version);

private:
  /// Storage for the record with the initial values and the supported
  /// version; on failure no storage and 2071 with KVCC_FAILED.
  void allocateRecord();
  /// Whether the object holds its record (its storage was obtained).
  bool hasRecord() const { return record_ != nullptr; }
  /// The guard of the operations that need the record: false, with 2071 and
  /// KVCC_FAILED set again, when the object holds none.
  KVOI_NODISCARD bool requireRecord();

  /// The highest record version that the storage holds: 3, or 0 without storage.
  long storageVersion_ = 0;
  ::KVGMO* record_ = nullptr;
};

#endif
