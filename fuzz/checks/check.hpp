#ifndef KVOI_FUZZ_CHECKS_CHECK_HPP
#define KVOI_FUZZ_CHECKS_CHECK_HPP

// The assertion of the fuzz targets. A failed check prints what failed and
// aborts, which libFuzzer reports as a crash with the input that caused it.
// It is on in every build: a fuzz target exists to run these.

namespace kvoi_fuzz {

[[noreturn]] void fail(const char* what, const char* file, int line);

// Prints both integers, then fails.
[[noreturn]] void failEqual(long long actual, long long expected, const char* what,
                            const char* file, int line);

} // namespace kvoi_fuzz

#define KVOI_FUZZ_CHECK(condition)                                                       \
  ((condition) ? static_cast<void>(0) : ::kvoi_fuzz::fail(#condition, __FILE__, __LINE__))

// The same for two integers that must be equal, printing both.
#define KVOI_FUZZ_CHECK_EQ(actual, expected)                                             \
  do {                                                                                   \
    const long long kvoiActual = static_cast<long long>(actual);                         \
    const long long kvoiExpected = static_cast<long long>(expected);                     \
    if (kvoiActual != kvoiExpected) {                                                    \
      ::kvoi_fuzz::failEqual(kvoiActual, kvoiExpected, #actual " == " #expected,         \
                             __FILE__, __LINE__);                                        \
    }                                                                                    \
  } while (0)

#endif
