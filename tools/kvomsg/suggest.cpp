#include "suggest.hpp"

#include <algorithm>
#include <cctype>

namespace kvomsg_tool {

namespace {

// Optimal string alignment distance: Levenshtein with swaps of neighbours,
// so that "shwo" is one edit from "show".
std::size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) {
    d[i][0] = i;
  }
  for (std::size_t j = 0; j <= b.size(); ++j) {
    d[0][j] = j;
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

} // namespace

std::string closestMatch(const std::string& word, const std::vector<std::string>& candidates) {
  if (word.empty()) {
    return "";
  }
  // A letter in the wrong case ("-v" for "-V") is the likeliest slip.
  for (const std::string& candidate : candidates) {
    if (candidate.size() == word.size() &&
        std::equal(word.begin(), word.end(), candidate.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        })) {
      return candidate;
    }
  }
  std::string prefixOf;
  std::size_t prefixes = 0;
  for (const std::string& candidate : candidates) {
    if (candidate.size() > word.size() && candidate.compare(0, word.size(), word) == 0) {
      prefixOf = candidate;
      ++prefixes;
    }
  }
  if (prefixes == 1) {
    return prefixOf;
  }
  // A third of the word may be wrong, and at least one character.
  const std::size_t allowed = std::max<std::size_t>(1, word.size() / 3);
  std::string best;
  std::size_t bestDistance = allowed + 1;
  for (const std::string& candidate : candidates) {
    const std::size_t distance = editDistance(word, candidate);
    if (distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

std::string didYouMean(const std::string& word, const std::vector<std::string>& candidates) {
  const std::string match = closestMatch(word, candidates);
  return match.empty() ? "" : "; did you mean \"" + match + "\"?";
}

} // namespace kvomsg_tool
