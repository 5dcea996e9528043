#ifndef KVOI_AMQP_INTERNAL_ADDRESS_LIST_HPP
#define KVOI_AMQP_INTERNAL_ADDRESS_LIST_HPP

namespace kvoi_amqp_internal {

/// One entry of a connection name: a host and a port.
struct Address {
  char host[256];
  int port;
};

/// The most entries a connection name holds (264 characters hold fewer).
constexpr unsigned kMaxAddresses = 64;

/// Parses "host(port),host(port),..." (blanks around entries ignored; a host
/// without "(port)" gets defaultPort) into addresses. False, with count 0,
/// for an empty list, an empty entry, an empty host, a host with blanks or
/// parentheses inside, or a port that is not a number from 1 to 65535.
bool parseAddresses(const char* text, int defaultPort, Address* addresses, unsigned& count);

} // namespace kvoi_amqp_internal

#endif
