#ifndef KVOI_FUZZ_CHECKS_VALUE_CHECKS_HPP
#define KVOI_FUZZ_CHECKS_VALUE_CHECKS_HPP

// The invariants that every object the fuzz targets touch must keep, whatever
// the data it came from, and the values they are compared by. Each check
// reads through the object's storage to its last byte, so that
// AddressSanitizer sees a size that the object got wrong.

#include <string>

#include <kvoi/kvoi.hpp>

#include "check.hpp"

namespace kvoi_fuzz {

// The codes are a known completion code, with a reason exactly when it is not
// KVCC_OK.
void checkCodes(const KvoErr& object);

bool sameCodes(const KvoErr& a, const KvoErr& b);

// Storage and text agree: no storage goes with a null text, and the text ends
// within its storage.
void checkString(const KvoStr& string);

// The string's text after checkString(); a null text gives "".
std::string text(const KvoStr& string);

// No bytes go with a null pointer.
void checkBytes(const KvoBin& bytes);

// The bytes after checkBytes().
std::string bytesOf(const KvoBin& bytes);

// The buffer invariant, and a buffer as long as the message says.
void checkMessage(const KvoMsg& message);

// The message data after checkMessage().
std::string messageBytes(const KvoMsg& message);

// A format name as the chaining hands it on: its characters up to the first
// NUL, cut or padded with blanks to 8.
std::string paddedFormat(const std::string& text);

// The same for the 8 characters of a format field.
std::string normalisedFormat(const char* field);

// A character field's characters up to its first NUL.
std::string fieldText(const char* field, unsigned width);

// The 8 characters of the descriptor's format field.
std::string messageFormat(const KvoMsg& message);

} // namespace kvoi_fuzz

#endif
