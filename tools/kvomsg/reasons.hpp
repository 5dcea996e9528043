#ifndef KVOMSG_REASONS_HPP
#define KVOMSG_REASONS_HPP

#include <string>

#include <kvoi/kvoerr.hpp>

namespace kvomsg_tool {

// "reason 6114 KVRC_INSUFFICIENT_DATA (completion 2): <explanation>", with the
// library's name and explanation of the code.
std::string describeCodes(const KvoErr& codes);

// The decimal number of the reason code that the library's list names so,
// or the text as it stands when it names none.
std::string reasonNumberText(const std::string& text);

} // namespace kvomsg_tool

#endif
