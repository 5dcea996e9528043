/*
 * Splits a connection name at its commas, trims the blanks around each piece and turns it into a
 * host and a port. parseAddresses walks the text and hands each trimmed, non-empty piece to
 * parseEntry, which checks it whole before it writes to the address. One bad piece fails the
 * entire list: count goes back to 0, whatever the array already holds.
 */
#include "address_list.hpp"

#include <cstring>

namespace kvoi_amqp_internal {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// One entry between begin and end (blanks already trimmed).
bool parseEntry(const char* begin, const char* end, int defaultPort, Address& address) {
  // For "mq1 (5672)" the host ends before the blank, giving "mq1", and the digits are "5672".
  const char* open = static_cast<const char*>(std::memchr(begin, '(', end - begin));
  const char* hostEnd = open != nullptr ? open : end;
  while (hostEnd > begin && isBlank(hostEnd[-1])) {
    --hostEnd;
  }
  const long hostLength = hostEnd - begin;
  // One byte of the array is kept for the terminating NUL, so the longest host has 255 characters.
  if (hostLength <= 0 || hostLength >= static_cast<long>(sizeof address.host)) {
    return false;
  }
  for (const char* c = begin; c < hostEnd; ++c) {
    if (isBlank(*c) || *c == ')' || *c == '(') {
      return false;
    }
  }
  long port = defaultPort;
  if (open != nullptr) {
    if (end[-1] != ')') {
      return false;
    }
    const char* digits = open + 1;
    const char* digitsEnd = end - 1;
    // Five digits at most keep the sum small: "99999" is computed without overflow and then fails
    // the range check below.
    if (digits == digitsEnd || digitsEnd - digits > 5) {
      return false;
    }
    port = 0;
    for (const char* c = digits; c < digitsEnd; ++c) {
      if (*c < '0' || *c > '9') {
        return false;
      }
      port = port * 10 + (*c - '0');
    }
  }
  if (port < 1 || port > 65535) {
    return false;
  }
  std::memcpy(address.host, begin, static_cast<unsigned long>(hostLength));
  address.host[hostLength] = '\0';
  address.port = static_cast<int>(port);
  return true;
}

} // namespace

bool parseAddresses(const char* text, int defaultPort, Address* addresses, unsigned& count) {
  count = 0;
  if (text == nullptr) {
    return false;
  }
  const char* cursor = text;
  for (;;) {
    const char* comma = std::strchr(cursor, ',');
    const char* end = comma != nullptr ? comma : cursor + std::strlen(cursor);
    const char* begin = cursor;
    while (begin < end && isBlank(*begin)) {
      ++begin;
    }
    const char* last = end;
    while (last > begin && isBlank(last[-1])) {
      --last;
    }
    // The count is tested before addresses[count] is touched, so a 65th entry fails without a
    // write past the array. A trailing comma, as in "a,", leaves an empty last piece and fails
    // too.
    if (begin == last || count == kMaxAddresses ||
        !parseEntry(begin, last, defaultPort, addresses[count])) {
      count = 0;
      return false;
    }
    ++count;
    if (comma == nullptr) {
      return true;
    }
    cursor = comma + 1;
  }
}

} // namespace kvoi_amqp_internal
