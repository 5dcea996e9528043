/*
 * Defines the special members, which only pass on KvoItm's state.
 */
#include "kvohdr.hpp"

KvoHdr::KvoHdr() = default;

KvoHdr::KvoHdr(const KvoHdr& other) = default;

KvoHdr::~KvoHdr() = default;

KvoHdr& KvoHdr::operator=(const KvoHdr& other) {
  KvoItm::operator=(other);
  return *this;
}
