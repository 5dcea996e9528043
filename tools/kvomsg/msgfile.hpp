#ifndef KVOMSG_MSGFILE_HPP
#define KVOMSG_MSGFILE_HPP

// The message file: the 364-byte descriptor record (KVMD) exactly as the
// message holds it, followed by the message data.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <kvoi/kvomsg.hpp>

namespace kvomsg_tool {

constexpr std::size_t kDescriptorLength = sizeof(KVMD);
// The longest message file: its bytes are counted in 32 bits.
constexpr std::uint64_t kLongestMessageFile = 0xFFFFFFFFu;

// The file's bytes for the message, as KvoMsgBytes writes them: its
// descriptor and all of its data, from the start of the buffer to the message
// length. False with the reason in why when they cannot be made.
bool messageFileBytes(const KvoMsg& message, std::vector<unsigned char>& bytes, std::string& why);

// Fills a message from a file's bytes as KvoMsgBytes reads them: the
// descriptor, then a copy of the data with the data pointer at 0. False with
// the reason in why when the bytes are fewer than a descriptor or do not start
// with one, the data are longer than a message can hold, or the message cannot
// take them; the message is then as it was, except that it carries the codes
// of the failure.
bool loadMessage(const unsigned char* bytes, std::size_t size, KvoMsg& message, std::string& why);
// The same, except that the message reads its data in place, from bytes that
// must outlive its use of them and that it never writes: for a message that
// is only read. Nothing is copied but the descriptor.
bool adoptMessage(const unsigned char* bytes, std::size_t size, KvoMsg& message,
                  std::string& why);

// Creates a new, empty file named prefix, a random number and suffix in the
// system's temporary directory and sets path to it; never opens an existing
// file.
bool createTemporaryFile(const std::string& prefix, const std::string& suffix, std::string& path,
                         std::string& why);

} // namespace kvomsg_tool

#endif
