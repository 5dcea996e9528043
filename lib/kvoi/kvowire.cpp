#include "kvowire.hpp"

#include <cstring>

#include "kvomsg.hpp"

namespace {
constexpr unsigned kFormatLength = sizeof(::KVMD{}.format);

static_assert(sizeof KVFMT_NONE == kFormatLength + 1 && sizeof KVFMT_STRING == kFormatLength + 1 &&
                  sizeof KVFMT_TRIGGER == kFormatLength + 1 &&
                  sizeof KVFMT_DEAD_LETTER_HEADER == kFormatLength + 1 &&
                  sizeof KVFMT_TRANSACTION_SERVER_HEADER == kFormatLength + 1 &&
                  sizeof KVFMT_TRANSACTION_DATABASE_HEADER == kFormatLength + 1 &&
                  sizeof KVFMT_WORK_INFORMATION_HEADER == kFormatLength + 1 &&
                  sizeof KVFMT_REFERENCE_HEADER == kFormatLength + 1,
              "format names are 8 characters");
static_assert(sizeof KVSID_MESSAGE_DESCRIPTOR == 5 && sizeof KVSID_TRIGGER == 5 &&
                  sizeof KVSID_DEAD_LETTER_HEADER == 5 &&
                  sizeof KVSID_TRANSACTION_SERVER_HEADER == 5 &&
                  sizeof KVSID_TRANSACTION_DATABASE_HEADER == 5 &&
                  sizeof KVSID_WORK_INFORMATION_HEADER == 5 &&
                  sizeof KVSID_REFERENCE_HEADER == 5 && sizeof KVSID_GET_MESSAGE_OPTIONS == 5,
              "structure identifiers are 4 characters");
} // namespace

bool kvoFormatIs(const KvoMsg& message, const char* name) {
  if (name == nullptr) {
    return false;
  }
  const char* format = message.KVMD()->format;
  unsigned at = 0;
  for (; at < kFormatLength && name[at] != '\0'; ++at) {
    if (format[at] != name[at]) {
      return false;
    }
  }
  if (name[at] != '\0') {
    return false;
  }
  for (; at < kFormatLength; ++at) {
    if (format[at] != ' ') {
      return false;
    }
  }
  return true;
}
