#include "reasons.hpp"

namespace kvomsg_tool {

std::string describeCodes(const KvoErr& codes) {
  return "reason " + std::to_string(codes.reasonCode()) + " " +
         kvoReasonName(codes.reasonCode()) + " (completion " +
         std::to_string(codes.completionCode()) + "): " + kvoReasonText(codes.reasonCode());
}

} // namespace kvomsg_tool
