#ifndef KVODLQ_GLOB_HPP
#define KVODLQ_GLOB_HPP

#include <cstddef>
#include <string>
#include <vector>

namespace kvodlq {

// A glob pattern on a name: `*` stands for any run of characters (also none),
// `?` for one character, `[abc]`, `[a-z]` and `[!a-z]` for one character of a
// set or outside it, and a backslash takes the next character as it stands.
// Matching is on bytes and case-sensitive, over the whole name.
class Glob {
public:
  // Compiles the pattern. On failure returns false, leaves the glob as it was,
  // and says why and at which character of the pattern (0-based) in error and
  // errorAt.
  bool compile(const std::string& pattern, std::string& error, std::size_t& errorAt);

  bool matches(const std::string& name) const;
  const std::string& pattern() const { return pattern_; }

private:
  enum class Kind { Literal, AnyOne, AnyRun, Set };
  struct Token {
    Kind kind;
    char literal;
    bool negated;
    std::string ranges; // pairs of first and last character
  };

  bool matchesOne(const Token& token, char c) const;

  std::string pattern_ = "*";
  std::vector<Token> tokens_{Token{Kind::AnyRun, 0, false, {}}};
};

} // namespace kvodlq

#endif
