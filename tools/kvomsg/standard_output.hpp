#ifndef KVOMSG_STANDARD_OUTPUT_HPP
#define KVOMSG_STANDARD_OUTPUT_HPP

// Standard output through a buffer of the tool's own, which keeps the
// system's reason when a write fails (a full disk, a closed descriptor), so
// that the error can say it. After a failed write nothing more is written.

#include <string>

namespace kvomsg_tool {

// Sends std::cout through that buffer; called once, before anything is
// printed.
void useCheckedStandardOutput();

// Flushes std::cout and says why what was printed did not all arrive ("No
// space left on device"); empty when it did.
std::string standardOutputFailure();

} // namespace kvomsg_tool

#endif
