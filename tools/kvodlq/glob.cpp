/*
 * Compiles a glob into a list of tokens once and then matches names against that list. compile()
 * works on a local list and swaps it in only after the whole pattern has been read, which is how a
 * failure leaves the former pattern in force. matches() walks the tokens and the name side by
 * side, asks matchesOne() about single characters and deals with stars itself.
 */
#include "glob.hpp"

namespace kvodlq {

bool Glob::compile(const std::string& pattern, std::string& error, std::size_t& errorAt) {
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '*') {
      // A run of stars matches what one star matches.
      if (tokens.empty() || tokens.back().kind != Kind::AnyRun) tokens.push_back({Kind::AnyRun, 0, false, {}});
    } else if (c == '?') {
      tokens.push_back({Kind::AnyOne, 0, false, {}});
    } else if (c == '\\') {
      if (i + 1 == pattern.size()) {
        error = "a backslash ends the pattern";
        errorAt = i;
        return false;
      }
      // Pushed as a literal whatever it is, so \* matches only a star. The ++i keeps the loop from
      // reading the character a second time.
      tokens.push_back({Kind::Literal, pattern[++i], false, {}});
    } else if (c == '[') {
      const std::size_t open = i;
      Token set{Kind::Set, 0, false, {}};
      std::size_t j = i + 1;
      // The sign negates only in first place: [a!] is the set of a and the exclamation mark.
      if (j < pattern.size() && (pattern[j] == '!' || pattern[j] == '^')) {
        set.negated = true;
        ++j;
      }
      bool closed = false;
      for (; j < pattern.size(); ++j) {
        char first = pattern[j];
        // A bracket closes the set even in first place, so [] is an empty set and an error; \]
        // puts the bracket itself into a set.
        if (first == ']') {
          closed = true;
          break;
        }
        if (first == '\\' && j + 1 < pattern.size()) first = pattern[++j];
        char last = first;
        // A dash makes a range only with a character after it that is not the closing bracket:
        // [a-z] stores the pair az, while [a-] stores the pairs aa and --.
        if (j + 2 < pattern.size() && pattern[j + 1] == '-' && pattern[j + 2] != ']') {
          j += 2;
          last = pattern[j];
          if (last == '\\' && j + 1 < pattern.size()) last = pattern[++j];
          if (static_cast<unsigned char>(last) < static_cast<unsigned char>(first)) {
            error = "the range ends before it starts";
            errorAt = j;
            return false;
          }
        }
        set.ranges += first;
        set.ranges += last;
      }
      if (!closed) {
        error = "a '[' is not closed by ']'";
        errorAt = open;
        return false;
      }
      if (set.ranges.empty()) {
        error = "the character set is empty";
        errorAt = open;
        return false;
      }
      tokens.push_back(set);
      // j stands on the closing bracket, and the loop's own ++i steps past it.
      i = j;
    } else {
      tokens.push_back({Kind::Literal, c, false, {}});
    }
  }
  pattern_ = pattern;
  tokens_.swap(tokens);
  return true;
}

bool Glob::matchesOne(const Token& token, const char c) const {
  switch (token.kind) {
  case Kind::Literal:
    return token.literal == c;
  case Kind::AnyOne:
    return true;
  case Kind::Set: {
    const auto u = static_cast<unsigned char>(c);
    bool in = false;
    for (std::size_t k = 0; k + 1 < token.ranges.size() && !in; k += 2) {
      in = static_cast<unsigned char>(token.ranges[k]) <= u &&
           u <= static_cast<unsigned char>(token.ranges[k + 1]);
    }
    // Negation flips the answer: for [!a-z] the character 5 is not in the range, false differs
    // from true, and it matches.
    return in != token.negated;
  }
  case Kind::AnyRun:
    break;
  }
  return false;
}

// Linear backtracking: on a mismatch only the last star grows by one
// character, which is enough because a later star can take over anything an
// earlier one would.
bool Glob::matches(const std::string& name) const {
  std::size_t t = 0;
  std::size_t n = 0;
  std::size_t starToken = std::string::npos;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (t < tokens_.size() && tokens_[t].kind == Kind::AnyRun) {
      // The star takes no characters at first; its place and the start of its run are kept for a
      // later return.
      starToken = t++;
      starName = n;
    } else if (t < tokens_.size() && matchesOne(tokens_[t], name[n])) {
      ++t;
      ++n;
    } else if (starToken != std::string::npos) {
      t = starToken + 1;
      // The star swallows one more character and the tokens after it start over. With *ab on aab,
      // b fails against the second a, so starName goes from 0 to 1 and ab then matches from there.
      n = ++starName;
    } else {
      return false;
    }
  }
  while (t < tokens_.size() && tokens_[t].kind == Kind::AnyRun) ++t;
  // The name is used up, so any token still left needs a character that is not there: a? does not
  // match a.
  return t == tokens_.size();
}

} // namespace kvodlq
