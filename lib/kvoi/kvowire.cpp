/*
 * Checks at compile time that the shared format names and structure identifiers have their fixed
 * lengths, and compares a message's format with a name that may lack its trailing blanks.
 */
#include "kvowire.hpp"

#include <cstddef>
#include <cstring>

#include "kvomsg.hpp"

namespace {
static_assert(KVFMT_LENGTH == sizeof(::KVMD{}.format), "the descriptor holds a format name");

// True when every text has exactly length characters.
template <typename... Texts>
constexpr bool allOfLength(std::size_t length, const Texts&... texts) {
  // The texts arrive as array references, so sizeof counts the terminating NUL: an 8-character
  // name has size 9.
  return ((sizeof texts == length + 1) && ...);
}

static_assert(allOfLength(KVFMT_LENGTH, KVFMT_NONE, KVFMT_STRING, KVFMT_TRIGGER,
                          KVFMT_DEAD_LETTER_HEADER, KVFMT_TRANSACTION_SERVER_HEADER,
                          KVFMT_TRANSACTION_DATABASE_HEADER, KVFMT_WORK_INFORMATION_HEADER,
                          KVFMT_REFERENCE_HEADER),
              "format names are 8 characters");
static_assert(allOfLength(KVSID_LENGTH, KVSID_MESSAGE_DESCRIPTOR, KVSID_TRIGGER,
                          KVSID_DEAD_LETTER_HEADER, KVSID_TRANSACTION_SERVER_HEADER,
                          KVSID_TRANSACTION_DATABASE_HEADER, KVSID_WORK_INFORMATION_HEADER,
                          KVSID_REFERENCE_HEADER, KVSID_GET_MESSAGE_OPTIONS),
              "structure identifiers are 4 characters");
} // namespace

bool kvoFormatIs(const KvoMsg& message, const char* name) {
  if (name == nullptr) {
    return false;
  }
  const char* format = message.KVMD()->format;
  unsigned at = 0;
  // The index outlives the loop because both checks below continue from where the name stopped.
  for (; at < KVFMT_LENGTH && name[at] != '\0'; ++at) {
    if (format[at] != name[at]) {
      return false;
    }
  }
  // Reached with a character left just when 8 have matched and the name goes on.
  if (name[at] != '\0') {
    return false;
  }
  // For "KVDEAD" the index is 6 here, so positions 6 and 7 must be blank.
  for (; at < KVFMT_LENGTH; ++at) {
    if (format[at] != ' ') {
      return false;
    }
  }
  return true;
}
