#ifndef KVOI_KVOERR_HPP
#define KVOI_KVOERR_HPP

#include "kvoexp.hpp"

// Completion codes.
constexpr long KVCC_OK = 0;
constexpr long KVCC_WARNING = 1;
constexpr long KVCC_FAILED = 2;

// Reason codes, with the completion code that accompanies each.
constexpr long KVRC_NONE = 0;
constexpr long KVRC_EMPTY_LIST_ENTRY = 2010;           // 2: an exit-name list entry is empty
constexpr long KVRC_OUT_OF_STORAGE = 2071;             // 2 (1 for string construction and concatenation)
constexpr long KVRC_LOCK_FAILURE = 2195;               // 2: the library-wide lock failed
constexpr long KVRC_TOO_MANY_USER_DATA = 2316;         // 2: more exit user data than exits
constexpr long KVRC_ENCODING_NOT_NATIVE = 6106;        // 2: message encoding is not 546
constexpr long KVRC_STRUCTURE_ID_MISMATCH = 6107;      // 2: structure identifier not at the data pointer
constexpr long KVRC_NULL_POINTER = 6108;               // 2: a needed pointer is null
constexpr long KVRC_NULL_OUTPUT_BUFFER = 6110;         // 2: byte string copied into a null buffer
constexpr long KVRC_BINARY_LENGTH_MISMATCH = 6111;     // 2: byte string neither empty nor of the field's width
constexpr long KVRC_BUFFER_NOT_AUTOMATIC = 6112;       // 2: resize of an application buffer
constexpr long KVRC_BUFFER_TOO_SMALL = 6113;           // 2: no room in an application buffer
constexpr long KVRC_INSUFFICIENT_DATA = 6114;          // 2: fewer bytes after the data pointer than needed
constexpr long KVRC_DATA_TRUNCATED = 6115;             // 1: data cut to fit
constexpr long KVRC_FORMAT_MISMATCH = 6119;            // 2: message format is not the item's
constexpr long KVRC_HEADER_LENGTH_INCONSISTENT = 6123; // 2: header length below its own extent
constexpr long KVRC_VERSION_NOT_SUPPORTED = 6128;      // 2: structure version not supported

// The completion and reason codes that every object of the library carries.
//
// An operation that fails sets the reason code, then the completion code, and
// returns false; a warning does the same with KVCC_WARNING and lets the operation
// succeed. Success never clears the codes: they hold the last failure or warning
// until clearErrorCodes(), assignment from another object, or a later failure.
class KVOI_EXPORT KvoErr {
public:
  KvoErr() = default;
  KvoErr(const KvoErr& other);
  virtual ~KvoErr();
  KvoErr& operator=(const KvoErr& other);

  void clearErrorCodes();

  // Hooks before reading from or writing into a caller's range. This platform
  // has no way to validate a range, so both accept everything and change no code.
  bool checkReadPointer(const void* pointer, const unsigned int length);
  bool checkWritePointer(const void* pointer, const unsigned int length);

  long completionCode() const { return completionCode_; }
  long reasonCode() const { return reasonCode_; }
  void setCompletionCode(long code) { completionCode_ = code; }
  void setReasonCode(long code) { reasonCode_ = code; }

  // Records a failure or warning: the reason first, then the completion code.
  void setCodes(long completion, long reason) {
    reasonCode_ = reason;
    completionCode_ = completion;
  }
  // Takes over another object's codes, reason first, after an operation on it failed.
  void takeCodes(const KvoErr& other) { setCodes(other.completionCode_, other.reasonCode_); }

private:
  long completionCode_ = KVCC_OK;
  long reasonCode_ = KVRC_NONE;
};

#endif
