#ifndef KVOI_KVOERR_HPP
#define KVOI_KVOERR_HPP

/// \file
/// KvoErr, the completion and reason codes, and their names.

#include "kvoexp.hpp"

/// Completion codes: KVOI_COMPLETION_CODES lists each constant with its value,
/// for the constants below and for kvoCompletionName.
#define KVOI_COMPLETION_CODES(X)                                                               \
  X(KVCC_OK, 0)                                                                                \
  X(KVCC_WARNING, 1)                                                                           \
  X(KVCC_FAILED, 2)

/// Reason codes: KVOI_REASON_CODES lists each constant with its value and what
/// it means in one line, for the constants below and for kvoReasonName and
/// kvoReasonText. The comment before each entry gives the completion code that
/// accompanies the reason.
#define KVOI_REASON_CODES(X)                                                                   \
  X(KVRC_NONE, 0, "no reason")                                                                 \
  /* 2 */ X(KVRC_EMPTY_LIST_ENTRY, 2010, "an entry of an exit-name list is empty")             \
  /* 2 (1 for string construction and concatenation) */                                        \
  X(KVRC_OUT_OF_STORAGE, 2071, "storage could not be obtained")                                \
  /* 2 */ X(KVRC_LOCK_FAILURE, 2195, "the library-wide lock failed")                           \
  /* 2 */ X(KVRC_TOO_MANY_USER_DATA, 2316,                                                     \
            "more exit user data entries are given than exits are defined")                    \
  /* 2 */ X(KVRC_ENCODING_NOT_NATIVE, 6106,                                                    \
            "the message's encoding is not the native encoding 546")                           \
  /* 2 */ X(KVRC_STRUCTURE_ID_MISMATCH, 6107,                                                  \
            "the data at this offset does not start with the item's structure identifier")     \
  /* 2 */ X(KVRC_NULL_POINTER, 6108, "a needed pointer is null")                               \
  /* 2 */ X(KVRC_NULL_OUTPUT_BUFFER, 6110, "a byte string was to be copied into a null buffer") \
  /* 2 */ X(KVRC_BINARY_LENGTH_MISMATCH, 6111,                                                 \
            "a byte string is neither empty nor as long as its field")                         \
  /* 2 */ X(KVRC_BUFFER_NOT_AUTOMATIC, 6112, "an application-supplied buffer cannot be resized") \
  /* 2 */ X(KVRC_BUFFER_TOO_SMALL, 6113,                                                       \
            "an application-supplied buffer has no room for the data")                         \
  /* 2 */ X(KVRC_INSUFFICIENT_DATA, 6114,                                                      \
            "fewer bytes remain after the data pointer than the item needs")                   \
  /* 1 */ X(KVRC_DATA_TRUNCATED, 6115, "data were cut to fit")                                 \
  /* 2 */ X(KVRC_FORMAT_MISMATCH, 6119, "the message's format is not the item's format name")  \
  /* 2 */ X(KVRC_HEADER_LENGTH_INCONSISTENT, 6123,                                             \
            "the header's length ends before the parts it describes do")                       \
  /* 2 */ X(KVRC_VERSION_NOT_SUPPORTED, 6128,                                                  \
            "the structure's version is not one the class supports")                           \
  /* The broker layer (kvoi_amqp), every one with completion 2. */                             \
  X(KVRC_AMQP_CONNECTION_FAILED, 7001,                                                         \
    "no address of the connection name could be reached")                                      \
  X(KVRC_AMQP_NOT_AUTHORIZED, 7002, "the broker refused the user identifier or password")      \
  X(KVRC_AMQP_CONNECTION_BROKEN, 7003,                                                         \
    "the connection to the broker broke: the next call reconnects")                            \
  X(KVRC_AMQP_NOT_CONNECTED, 7004, "the connection is not open")                               \
  X(KVRC_AMQP_BAD_CONNECTION_NAME, 7005,                                                       \
    "the connection name is not a list of host(port) entries")                                 \
  X(KVRC_AMQP_TLS_FAILED, 7006,                                                                \
    "the TLS session could not be set up or the broker's certificate was not accepted")        \
  X(KVRC_AMQP_QUEUE_NOT_FOUND, 7007, "the queue does not exist on the broker")                 \
  X(KVRC_AMQP_PUT_REFUSED, 7008, "the broker refused the message")                             \
  X(KVRC_AMQP_MESSAGE_TOO_LONG, 7009,                                                          \
    "the message data are longer than the maximum message length")                             \
  X(KVRC_AMQP_BUFFER_TOO_SMALL, 7010,                                                          \
    "the application buffer is too small: the message stays on the queue")                     \
  X(KVRC_AMQP_NO_MESSAGE, 7011, "no message arrived on the queue within the wait interval")    \
  X(KVRC_AMQP_BACKED_OUT, 7012,                                                                \
    "the unit of work was backed out because the connection broke before commit")              \
  X(KVRC_AMQP_QUEUE_NOT_OPEN, 7013, "the queue is not open")                                   \
  X(KVRC_AMQP_BAD_QUEUE_NAME, 7014, "the queue name is empty or longer than 255 characters")   \
  X(KVRC_AMQP_ACCESS_REFUSED, 7015, "the broker refused access to the queue")                  \
  X(KVRC_AMQP_BROKER_ERROR, 7016, "the broker reported an error")                              \
  X(KVRC_AMQP_BAD_WAIT_INTERVAL, 7017,                                                         \
    "the wait interval is neither 0, unlimited (-1) nor a number of milliseconds")

/// \cond
#define KVOI_COMPLETION_CONSTANT(name, value) constexpr long name = value;
#define KVOI_REASON_CONSTANT(name, value, text) constexpr long name = value;
/// \endcond
// The API reference lists each constant of these two lines with its text
// (docs/Doxyfile.in expands them for it).
KVOI_COMPLETION_CODES(KVOI_COMPLETION_CONSTANT)
KVOI_REASON_CODES(KVOI_REASON_CONSTANT)
/// \cond
#undef KVOI_COMPLETION_CONSTANT
#undef KVOI_REASON_CONSTANT
/// \endcond

/// The constant's name of a reason code: "KVRC_INSUFFICIENT_DATA" for 6114,
/// "KVRC_UNKNOWN" for a code that the library does not define. Never null.
KVOI_EXPORT const char* kvoReasonName(long reason);
/// What a reason code means, in one line: "the message's format is not the
/// item's format name" for 6119, "a reason code the library does not set" for a
/// code that it does not define. Never null.
KVOI_EXPORT const char* kvoReasonText(long reason);
/// The constant's name of a completion code: "KVCC_FAILED" for 2,
/// "KVCC_UNKNOWN" for a code that the library does not define. Never null.
KVOI_EXPORT const char* kvoCompletionName(long completion);

/// The completion and reason codes that every object of the library carries.
///
/// An operation that fails sets the reason code, then the completion code, and
/// returns false; a warning does the same with KVCC_WARNING and lets the operation
/// succeed. Success never clears the codes: they hold the last failure or warning
/// until clearErrorCodes(), assignment from another object, or a later failure.
class KVOI_EXPORT KvoErr {
public:
  /// Codes 0 (KVCC_OK, KVRC_NONE).
  KvoErr() = default;
  ///@{
  /// Takes the other object's codes.
  KvoErr(const KvoErr& other);
  virtual ~KvoErr();
  KvoErr& operator=(const KvoErr& other);
  ///@}

  /// Sets both codes back to 0.
  void clearErrorCodes();

  ///@{
  /// Hooks before reading from or writing into a caller's range. This platform
  /// has no way to validate a range, so both accept everything and change no code.
  KVOI_NODISCARD bool checkReadPointer(const void* pointer, const unsigned int length);
  KVOI_NODISCARD bool checkWritePointer(const void* pointer, const unsigned int length);
  ///@}

  ///@{
  /// The codes of the last failure or warning; 0 while there was none.
  long completionCode() const { return completionCode_; }
  long reasonCode() const { return reasonCode_; }
  ///@}
  ///@{
  /// Set one code as given, without a check; setCodes sets both in their order.
  void setCompletionCode(long code) { completionCode_ = code; }
  void setReasonCode(long code) { reasonCode_ = code; }
  ///@}

  /// Records a failure or warning: the reason first, then the completion code.
  void setCodes(long completion, long reason) {
    reasonCode_ = reason;
    completionCode_ = completion;
  }
  /// Takes over another object's codes, reason first, after an operation on it failed.
  void takeCodes(const KvoErr& other) { setCodes(other.completionCode_, other.reasonCode_); }

private:
  long completionCode_ = KVCC_OK;
  long reasonCode_ = KVRC_NONE;
};

#endif
