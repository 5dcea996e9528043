#ifndef KVOMSG_REASONS_HPP
#define KVOMSG_REASONS_HPP

#include <string>

#include <kvoi/kvoerr.hpp>

namespace kvomsg_tool {

// The KVRC_* name of a reason code; "KVRC_UNKNOWN" for a code the library
// does not set.
const char* reasonName(long reason);
// What the reason code means, in one line.
const char* reasonExplanation(long reason);
// "reason 6114 KVRC_INSUFFICIENT_DATA (completion 2): <explanation>"
std::string describeCodes(const KvoErr& codes);

} // namespace kvomsg_tool

#endif
