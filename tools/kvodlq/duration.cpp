/*
 * Turns text such as 2m into milliseconds and back, both ways through one table of units. Parsing
 * refuses anything above the limit, and formatting searches the same table from its far end.
 */
#include "duration.hpp"

#include <cstdint>

namespace kvodlq {

namespace {
struct Unit {
  const char* name;
  std::int64_t milliseconds;
};
// Ordered from smallest to largest, because formatDuration walks it backwards to find the largest
// unit that fits.
constexpr Unit kUnits[] = {{"ms", 1}, {"s", 1000}, {"m", 60 * 1000}, {"h", 3600 * 1000}};
} // namespace

bool parseDuration(const std::string& text, std::chrono::milliseconds& duration, std::string& error) {
  std::size_t i = 0;
  std::int64_t number = 0;
  const std::int64_t limit = kLongestDuration.count();
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    number = number * 10 + (text[i] - '0');
    // Kept below the limit digit by digit, so that the product never overflows.
    if (number > limit) {
      error = "the duration is longer than a week";
      return false;
    }
    ++i;
  }
  if (i == 0) {
    error = "a duration is a whole number followed by ms, s, m or h";
    return false;
  }
  // All that follows the digits must be one unit, so 1h30m is refused for its unit h30m.
  const std::string unit = text.substr(i);
  for (const Unit& u : kUnits) {
    if (unit == u.name) {
      // The limit counted in this unit: 604800000 / 3600000 is 168, so 168h passes and 169h fails.
      if (number > limit / u.milliseconds) {
        error = "the duration is longer than a week";
        return false;
      }
      duration = std::chrono::milliseconds(number * u.milliseconds);
      return true;
    }
  }
  error = unit.empty() ? "the duration has no unit (ms, s, m or h)"
                       : "unknown unit '" + unit + "' (ms, s, m or h)";
  return false;
}

std::string formatDuration(const std::chrono::milliseconds duration) {
  const std::int64_t ms = duration.count();
  for (auto it = std::rbegin(kUnits); it != std::rend(kUnits); ++it) {
    // 90000 is no whole number of hours or minutes and gives 90s. Zero would divide by any unit
    // and takes the ms form below.
    if (ms != 0 && ms % it->milliseconds == 0) return std::to_string(ms / it->milliseconds) + it->name;
  }
  return std::to_string(ms) + "ms";
}

} // namespace kvodlq
