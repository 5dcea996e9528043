#include "reasons.hpp"

namespace kvomsg_tool {

namespace {

struct Reason {
  long code;
  const char* name;
  const char* explanation;
};

const Reason kReasons[] = {
    {KVRC_NONE, "KVRC_NONE", "no reason"},
    {KVRC_EMPTY_LIST_ENTRY, "KVRC_EMPTY_LIST_ENTRY", "an entry of an exit-name list is empty"},
    {KVRC_OUT_OF_STORAGE, "KVRC_OUT_OF_STORAGE", "storage could not be obtained"},
    {KVRC_LOCK_FAILURE, "KVRC_LOCK_FAILURE", "the library-wide lock failed"},
    {KVRC_TOO_MANY_USER_DATA, "KVRC_TOO_MANY_USER_DATA",
     "more exit user data entries are given than exits are defined"},
    {KVRC_ENCODING_NOT_NATIVE, "KVRC_ENCODING_NOT_NATIVE",
     "the message's encoding is not the native encoding 546"},
    {KVRC_STRUCTURE_ID_MISMATCH, "KVRC_STRUCTURE_ID_MISMATCH",
     "the data at this offset does not start with the item's structure identifier"},
    {KVRC_NULL_POINTER, "KVRC_NULL_POINTER", "a needed pointer is null"},
    {KVRC_NULL_OUTPUT_BUFFER, "KVRC_NULL_OUTPUT_BUFFER",
     "a byte string was to be copied into a null buffer"},
    {KVRC_BINARY_LENGTH_MISMATCH, "KVRC_BINARY_LENGTH_MISMATCH",
     "a byte string is neither empty nor as long as its field"},
    {KVRC_BUFFER_NOT_AUTOMATIC, "KVRC_BUFFER_NOT_AUTOMATIC",
     "an application-supplied buffer cannot be resized"},
    {KVRC_BUFFER_TOO_SMALL, "KVRC_BUFFER_TOO_SMALL",
     "an application-supplied buffer has no room for the data"},
    {KVRC_INSUFFICIENT_DATA, "KVRC_INSUFFICIENT_DATA",
     "fewer bytes remain after the data pointer than the item needs"},
    {KVRC_DATA_TRUNCATED, "KVRC_DATA_TRUNCATED", "data were cut to fit"},
    {KVRC_FORMAT_MISMATCH, "KVRC_FORMAT_MISMATCH",
     "the message's format is not the item's format name"},
    {KVRC_HEADER_LENGTH_INCONSISTENT, "KVRC_HEADER_LENGTH_INCONSISTENT",
     "the header's length ends before the parts it describes do"},
    {KVRC_VERSION_NOT_SUPPORTED, "KVRC_VERSION_NOT_SUPPORTED",
     "the structure's version is not one the class supports"},
};

const Reason* findReason(long code) {
  for (const Reason& reason : kReasons) {
    if (reason.code == code) {
      return &reason;
    }
  }
  return nullptr;
}

} // namespace

const char* reasonName(long reason) {
  const Reason* found = findReason(reason);
  return found == nullptr ? "KVRC_UNKNOWN" : found->name;
}

const char* reasonExplanation(long reason) {
  const Reason* found = findReason(reason);
  return found == nullptr ? "a reason code the library does not set" : found->explanation;
}

std::string describeCodes(const KvoErr& codes) {
  return "reason " + std::to_string(codes.reasonCode()) + " " + reasonName(codes.reasonCode()) +
         " (completion " + std::to_string(codes.completionCode()) +
         "): " + reasonExplanation(codes.reasonCode());
}

} // namespace kvomsg_tool
