#ifndef KVOMSG_SUGGEST_HPP
#define KVOMSG_SUGGEST_HPP

#include <string>
#include <vector>

namespace kvomsg_tool {

// The candidate that the word most likely misspells, for "did you mean"
// hints: one that differs from it only in the case of its letters, the
// only candidate it is a prefix of, or the nearest by edits
// (insertions, deletions, substitutions and swaps of neighbours) when they
// are few for the word's length. Empty when none is near enough.
std::string closestMatch(const std::string& word, const std::vector<std::string>& candidates);

// "; did you mean "show"?" for the closest match, or empty when there is
// none.
std::string didYouMean(const std::string& word, const std::vector<std::string>& candidates);

} // namespace kvomsg_tool

#endif
