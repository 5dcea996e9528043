/*
 * Reports a failed check on stderr, which is unbuffered, so the text is out before abort;
 * failEqual ends through fail.
 */
#include "check.hpp"

#include <cstdio>
#include <cstdlib>

namespace kvoi_fuzz {

void fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}

void failEqual(long long actual, long long expected, const char* what, const char* file,
               int line) {
  std::fprintf(stderr, "%lld, expected %lld\n", actual, expected);
  fail(what, file, line);
}

} // namespace kvoi_fuzz
