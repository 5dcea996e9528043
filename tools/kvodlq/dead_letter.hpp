#ifndef KVODLQ_DEAD_LETTER_HPP
#define KVODLQ_DEAD_LETTER_HPP

#include <string>

#include "reason.hpp"

namespace kvodlq {

// What the rules see of a message on the dead-letter queue. Names are as the
// header (or the broker's x-death entry) gives them, trailing blanks removed;
// attempts counts the retries already made.
struct DeadLetter {
  Reason reason;
  std::string destination;
  std::string destinationManager;
  std::string format;
  std::string application;
  long attempts = 0;
};

} // namespace kvodlq

#endif
