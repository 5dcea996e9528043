#ifndef KVODLQ_DURATION_HPP
#define KVODLQ_DURATION_HPP

#include <chrono>
#include <string>

namespace kvodlq {

// The longest duration a rule may name: a week. Longer waits are a mistake in
// the file far more often than an intent, and the bound keeps every sum of
// durations and clock readings far from overflow.
constexpr std::chrono::milliseconds kLongestDuration{7LL * 24 * 3600 * 1000};

// Reads a duration written as a whole number followed by its unit: `500ms`,
// `5s`, `2m`, `1h`. On failure returns false, leaves duration as it was and
// says why in error.
bool parseDuration(const std::string& text, std::chrono::milliseconds& duration, std::string& error);

// The duration in the shortest exact form that parseDuration reads back.
std::string formatDuration(std::chrono::milliseconds duration);

} // namespace kvodlq

#endif
