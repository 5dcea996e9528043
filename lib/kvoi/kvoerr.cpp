/*
 * Implements the out-of-line part of the code-carrying base class and turns codes into names and
 * texts. The lookups are generated from the header's two lists, so an entry added there appears
 * here without further edits. They return string literals, which callers must not free.
 */
#include "kvoerr.hpp"

KvoErr::KvoErr(const KvoErr& other)
    : completionCode_(other.completionCode_), reasonCode_(other.reasonCode_) {}

KvoErr::~KvoErr() = default;

KvoErr& KvoErr::operator=(const KvoErr& other) {
  if (this != &other) {
    takeCodes(other);
  }
  return *this;
}

void KvoErr::clearErrorCodes() { setCodes(KVCC_OK, KVRC_NONE); }

bool KvoErr::checkReadPointer(const void*, const unsigned int) { return true; }

bool KvoErr::checkWritePointer(const void*, const unsigned int) { return true; }

namespace {
struct Reason {
  long code;
  const char* name;
  const char* text;
};

// Puts the value first to suit Reason's member order: the first entry becomes {0, "KVRC_NONE", "no
// reason"}.
#define KVOI_REASON_ENTRY(name, value, text) {value, #name, text},
constexpr Reason kReasons[] = {KVOI_REASON_CODES(KVOI_REASON_ENTRY)};
#undef KVOI_REASON_ENTRY

// Scans in list order, so the first of two entries sharing a value would win; null means unlisted.
const Reason* findReason(long code) {
  for (const Reason& reason : kReasons) {
    if (reason.code == code) {
      return &reason;
    }
  }
  return nullptr;
}
} // namespace

const char* kvoReasonName(long reason) {
  const Reason* found = findReason(reason);
  return found != nullptr ? found->name : "KVRC_UNKNOWN";
}

const char* kvoReasonText(long reason) {
  const Reason* found = findReason(reason);
  return found != nullptr ? found->text : "a reason code the library does not set";
}

// Two completion codes with equal values would fail to compile here as duplicate case labels.
const char* kvoCompletionName(long completion) {
  switch (completion) {
#define KVOI_COMPLETION_CASE(name, value)                                                      \
  case value:                                                                                  \
    return #name;
    KVOI_COMPLETION_CODES(KVOI_COMPLETION_CASE)
#undef KVOI_COMPLETION_CASE
  default:
    return "KVCC_UNKNOWN";
  }
}
