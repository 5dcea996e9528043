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
