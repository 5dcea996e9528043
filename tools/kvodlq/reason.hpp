#ifndef KVODLQ_REASON_HPP
#define KVODLQ_REASON_HPP

#include <string>

namespace kvodlq {

// Why a message is a dead letter, as the rules name it: a reason code that a
// dead-letter header carries (the library's list holds the names), one of the
// reasons for which the broker dead-letters a message itself, or none at all
// (a message on the dead-letter queue with neither).
struct Reason {
  enum class Source { Header, Broker, None };
  // The broker's own reasons, in the words of its x-death header.
  enum class Broker { Rejected, Expired, MaxLength, DeliveryLimit };

  Source source = Source::None;
  long code = 0;                    // Source::Header
  Broker broker = Broker::Rejected; // Source::Broker

  static Reason header(long code) { return {Source::Header, code, Broker::Rejected}; }
  static Reason fromBroker(Broker broker) { return {Source::Broker, 0, broker}; }
  static Reason none() { return {}; }

  bool operator==(const Reason& other) const;
};

// Reads a reason as a rule names it: a number, a name of the library's list
// (KVRC_...), or one of `rejected`, `expired`, `maxlen`, `delivery_limit`,
// `none`. False for anything else.
bool parseReason(const std::string& text, Reason& reason);

// The broker's reason for its x-death word (`rejected`, `expired`, `maxlen`,
// `delivery_limit`); false for a word it does not use.
bool brokerReason(const std::string& word, Reason::Broker& broker);

// The reason's name for the log: the library's name of a code (KVRC_UNKNOWN
// for a code outside its list), or the broker's word, or `none`.
std::string reasonName(const Reason& reason);

} // namespace kvodlq

#endif
