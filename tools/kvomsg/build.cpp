#include "build.hpp"

namespace kvomsg_tool {

bool buildMessage(const BuildRequest& request, Message& message, Problem& error,
                  std::vector<Problem>& warnings) {
  if (!applySettings(message, "KvoMsg", request.descriptor, error, warnings)) {
    return false;
  }
  if (request.hasData &&
      !request.data.kind->write(message, request.data.settings, error, warnings)) {
    return false;
  }
  for (const ItemRequest& header : request.headers) {
    if (!header.kind->write(message, header.settings, error, warnings)) {
      return false;
    }
  }
  return true;
}

} // namespace kvomsg_tool
