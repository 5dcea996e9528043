/*
 * Turns reason codes into text for messages, and a reason's name back into its number, using the
 * library's own list and lookup functions.
 */
#include "reasons.hpp"

namespace kvomsg_tool {

std::string reasonNumberText(const std::string& text) {
// Expands to one exact, case-sensitive comparison for each entry in the library's list; #name
// makes the constant's name a string, so value is the number returned.
#define KVOMSG_REASON_NUMBER(name, value, explanation)                                         \
  if (text == #name) {                                                                         \
    return std::to_string(value);                                                              \
  }
  KVOI_REASON_CODES(KVOMSG_REASON_NUMBER)
#undef KVOMSG_REASON_NUMBER
  return text;
}

std::string describeCodes(const KvoErr& codes) {
  return "reason " + std::to_string(codes.reasonCode()) + " " +
         kvoReasonName(codes.reasonCode()) + " (completion " +
         std::to_string(codes.completionCode()) + "): " + kvoReasonText(codes.reasonCode());
}

} // namespace kvomsg_tool
