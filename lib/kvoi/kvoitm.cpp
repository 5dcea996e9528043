#include "kvoitm.hpp"

#include <cstring>

#include "kvomsg.hpp"
#include "kvowire.hpp"

KvoItm::KvoItm() = default;

KvoItm::KvoItm(const KvoItm& other) = default;

KvoItm::~KvoItm() = default;

KvoItm& KvoItm::operator=(const KvoItm& other) {
  KvoErr::operator=(other);
  return *this;
}

bool KvoItm::structureIdIs(const char* structureId, const KvoMsg& message) {
  if (structureId == nullptr || message.dataLength() < KVSID_LENGTH) {
    return false;
  }
  // strncmp rather than memcmp: an identifier shorter than 4 characters is
  // compared up to its terminator and never read beyond it. For the 4-character
  // identifiers that callers pass, both compare the same 4 bytes.
  return std::strncmp(message.dataPointer(), structureId, KVSID_LENGTH) == 0;
}
