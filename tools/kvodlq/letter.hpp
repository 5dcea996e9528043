#ifndef KVODLQ_LETTER_HPP
#define KVODLQ_LETTER_HPP

#include <cstdint>
#include <string>
#include <vector>

#include <amqp.h>

#include <kvoi/kvodlh.hpp>
#include <kvoi/kvomsg.hpp>

#include "dead_letter.hpp"

namespace kvodlq {

///@{
/// The headers that the broker layer writes for a kvoi message: the whole
/// descriptor, and its format, encoding and character set for other clients.
extern const char kDescriptorHeader[];
extern const char kFormatHeader[];
extern const char kEncodingHeader[];
extern const char kCharacterSetHeader[];
///@}

///@{
/// The headers that the handler keeps on the copies it publishes: the number
/// of retries made, and the earliest time (milliseconds since 1970) for the
/// next try of a copy put back on the dead-letter queue after a failed try.
extern const char kAttemptsHeader[];
extern const char kNotBeforeHeader[];
///@}

// One entry of the broker's x-death header: a queue the message was
// dead-lettered from, why, and how many times.
struct DeathEntry {
  std::string queue;
  std::string reason;
  long long count = 0;
};

// The entries of the x-death header, most recent first; empty when the
// properties have none or it is not an array of tables.
std::vector<DeathEntry> readDeaths(const amqp_basic_properties_t& properties);

// A message of the dead-letter queue, read: what kind of dead letter it is,
// the facts the rules see, and what a copy needs.
struct Letter {
  enum class Origin { Header, Broker, None };
  Origin origin = Origin::None;
  DeadLetter facts;
  bool hasDescriptor = false; // a kvoi message: the descriptor header holds its KVMD
  ::KVMD descriptor{};
  KvoDlh header;              // Origin::Header
  std::string messageId;      // hexadecimal descriptor identifier, or the AMQP message-id
  std::int64_t notBefore = 0; // milliseconds since 1970; 0 for none
};

// Reads what the message says about itself. A kvoi message whose data start
// with a dead-letter header is a dead letter of that header; any other
// message with an x-death header is the broker's; the rest have neither.
// Attempts come from the handler's own header, or, for the broker's dead
// letters without it, from the x-death count.
void readLetter(const amqp_basic_properties_t& properties, const unsigned char* body, std::size_t length,
                Letter& letter);

// A copy of a message to publish, with storage for what its properties point
// to. With stripHeader the dead-letter header goes: for a kvoi dead letter,
// its record is taken off the data and the descriptor's format, encoding and
// character set are those the header kept; for the broker's, the x-death
// headers go. The other properties and headers stay as they came.
class Copy {
public:
  Copy(const amqp_basic_properties_t& properties, const unsigned char* body, std::size_t length,
       const Letter& letter, bool stripHeader, long attempts, std::int64_t notBefore);
  Copy(const Copy&) = delete;
  Copy& operator=(const Copy&) = delete;

  const amqp_basic_properties_t* properties() const { return &properties_; }
  const unsigned char* body() const { return body_; }
  std::size_t bodyLength() const { return length_; }

private:
  amqp_basic_properties_t properties_;
  std::vector<amqp_table_entry_t> headers_;
  ::KVMD descriptor_{};
  char format_[9] = {};
  const unsigned char* body_;
  std::size_t length_;
};

} // namespace kvodlq

#endif
