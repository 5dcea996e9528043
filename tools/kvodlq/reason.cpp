/*
 * Translates dead-letter reasons between the text used in rules and logs and the Reason value that
 * rules compare. Two constant tables drive it: one pairs the broker's words with its enum, the
 * other is generated from the library's list of reason codes. Parsing tries the fixed words first,
 * then the code names, then a plain number, and naming goes the other way.
 */
#include "reason.hpp"

#include <cerrno>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <kvoi/kvoerr.hpp>

namespace kvodlq {

namespace {
struct BrokerWord {
  const char* word;
  Reason::Broker broker;
};
// Read in both directions, by brokerReason and by reasonName. A Broker value without an entry here
// could not be parsed and would be logged as none.
constexpr BrokerWord kBrokerWords[] = {{"rejected", Reason::Broker::Rejected},
                                       {"expired", Reason::Broker::Expired},
                                       {"maxlen", Reason::Broker::MaxLength},
                                       {"delivery_limit", Reason::Broker::DeliveryLimit}};

struct CodeName {
  const char* name;
  long code;
};
// The library's list applies this macro to its entries: #name turns the identifier into the string
// that rules use, and the text argument is dropped.
#define KVODLQ_REASON_ENTRY(name, value, text) {#name, value},
constexpr CodeName kCodeNames[] = {KVOI_REASON_CODES(KVODLQ_REASON_ENTRY)};
#undef KVODLQ_REASON_ENTRY
} // namespace

// Compares just the field that the source gives meaning to, so a leftover value in the other one
// cannot make two reasons differ. Two reasons of source None are equal.
bool Reason::operator==(const Reason& other) const {
  if (source != other.source) return false;
  if (source == Source::Header) return code == other.code;
  if (source == Source::Broker) return broker == other.broker;
  return true;
}

bool brokerReason(const std::string& word, Reason::Broker& broker) {
  for (const BrokerWord& w : kBrokerWords) {
    if (word == w.word) {
      broker = w.broker;
      return true;
    }
  }
  return false;
}

bool parseReason(const std::string& text, Reason& reason) {
  if (text == "none") {
    reason = Reason::none();
    return true;
  }
  Reason::Broker broker;
  if (brokerReason(text, broker)) {
    reason = Reason::fromBroker(broker);
    return true;
  }
  for (const CodeName& c : kCodeNames) {
    if (text == c.name) {
      reason = Reason::header(c.code);
      return true;
    }
  }
  // A number: what a record's 32-bit field can hold, so that a rule can name
  // any code a header may carry.
  const char* begin = text.c_str();
  // strtoll would skip leading blanks and accept a plus sign, so the first character is checked
  // here: "+5" is refused. "-x" passes this test but fails below, where the end pointer has not
  // moved.
  const bool digits = !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) ||
                                        (text[0] == '-' && text.size() > 1));
  if (!digits) return false;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(begin, &end, 10);
  // The whole text must be used and the value must fit 32 bits: "12x" stops at the x, and
  // 2147483648 is one too large, while -2147483648 is accepted.
  if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
  reason = Reason::header(static_cast<long>(value));
  return true;
}

std::string reasonName(const Reason& reason) {
  switch (reason.source) {
  case Reason::Source::Header:
    return kvoReasonName(reason.code);
  case Reason::Source::Broker:
    for (const BrokerWord& w : kBrokerWords) {
      if (w.broker == reason.broker) return w.word;
    }
    break;
  case Reason::Source::None:
    break;
  }
  return "none";
}

} // namespace kvodlq
