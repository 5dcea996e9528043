#include "kvowire.hpp"

#include <cstring>

#include "kvomsg.hpp"

namespace {
static_assert(KVFMT_LENGTH == sizeof(::KVMD{}.format), "the descriptor holds a format name");

static_assert(sizeof KVFMT_NONE == KVFMT_LENGTH + 1 && sizeof KVFMT_STRING == KVFMT_LENGTH + 1 &&
                  sizeof KVFMT_TRIGGER == KVFMT_LENGTH + 1 &&
                  sizeof KVFMT_DEAD_LETTER_HEADER == KVFMT_LENGTH + 1 &&
                  sizeof KVFMT_TRANSACTION_SERVER_HEADER == KVFMT_LENGTH + 1 &&
                  sizeof KVFMT_TRANSACTION_DATABASE_HEADER == KVFMT_LENGTH + 1 &&
                  sizeof KVFMT_WORK_INFORMATION_HEADER == KVFMT_LENGTH + 1 &&
                  sizeof KVFMT_REFERENCE_HEADER == KVFMT_LENGTH + 1,
              "format names are 8 characters");
static_assert(sizeof KVSID_MESSAGE_DESCRIPTOR == KVSID_LENGTH + 1 &&
                  sizeof KVSID_TRIGGER == KVSID_LENGTH + 1 &&
                  sizeof KVSID_DEAD_LETTER_HEADER == KVSID_LENGTH + 1 &&
                  sizeof KVSID_TRANSACTION_SERVER_HEADER == KVSID_LENGTH + 1 &&
                  sizeof KVSID_TRANSACTION_DATABASE_HEADER == KVSID_LENGTH + 1 &&
                  sizeof KVSID_WORK_INFORMATION_HEADER == KVSID_LENGTH + 1 &&
                  sizeof KVSID_REFERENCE_HEADER == KVSID_LENGTH + 1 &&
                  sizeof KVSID_GET_MESSAGE_OPTIONS == KVSID_LENGTH + 1,
              "structure identifiers are 4 characters");
} // namespace

bool kvoFormatIs(const KvoMsg& message, const char* name) {
  if (name == nullptr) {
    return false;
  }
  const char* format = message.KVMD()->format;
  unsigned at = 0;
  for (; at < KVFMT_LENGTH && name[at] != '\0'; ++at) {
    if (format[at] != name[at]) {
      return false;
    }
  }
  if (name[at] != '\0') {
    return false;
  }
  for (; at < KVFMT_LENGTH; ++at) {
    if (format[at] != ' ') {
      return false;
    }
  }
  return true;
}
