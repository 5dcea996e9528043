#include "message.hpp"

#include <cstdint>

namespace kvomsg_tool {

KvoStr Message::structureId() const {
  KvoStr text;
  // A refusal of storage leaves the text empty, with 2071 in its codes.
  static_cast<void>(text.set(KVMD()->structureId, sizeof KVMD()->structureId));
  return text;
}

void Message::setPutApplicationType(long type) {
  KVMD()->putApplicationType = static_cast<std::int32_t>(type);
}

} // namespace kvomsg_tool
