/*
 * Checks how a dead letter's properties and body are read into facts, and how a copy for
 * publishing is made from them, with AMQP tables built by hand so that no broker is needed. Small
 * helpers make header entries and one whole kvoi dead letter; the tests pass these to readLetter
 * or readDeaths and compare what comes out, and the last test hands the letter it read on to two
 * copies. The tables hold bare pointers into vectors, literals and message objects, so these must
 * stay alive and unmoved while the properties are in use.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <kvoi/kvodlh.hpp>
#include <kvoi/kvomsg.hpp>
#include <kvoi/kvostr.hpp>

#include "letter.hpp"

namespace {

using kvodlq::Letter;

// Properties with the given headers, pointing into the caller's entries.
amqp_basic_properties_t withHeaders(std::vector<amqp_table_entry_t>& entries) {
  amqp_basic_properties_t p{};
  // The flag is what marks the headers as present; the zeroed struct leaves the other properties
  // absent.
  p._flags = AMQP_BASIC_HEADERS_FLAG;
  p.headers.num_entries = static_cast<int>(entries.size());
  p.headers.entries = entries.data();
  return p;
}

amqp_table_entry_t text(const char* key, const char* value) {
  amqp_table_entry_t e{};
  // amqp_cstring_bytes points at the string without copying it, so both arguments must outlive the
  // entry.
  e.key = amqp_cstring_bytes(key);
  e.value.kind = AMQP_FIELD_KIND_UTF8;
  e.value.value.bytes = amqp_cstring_bytes(value);
  return e;
}

amqp_table_entry_t integer(const char* key, long long value) {
  amqp_table_entry_t e{};
  e.key = amqp_cstring_bytes(key);
  // The kind tells a reader which member of the value union to use, so kind and member must be
  // changed together.
  e.value.kind = AMQP_FIELD_KIND_I64;
  e.value.value.i64 = value;
  return e;
}

// A kvoi dead letter as the broker layer sends it: the descriptor in its
// header, the header record and the string as the body.
struct KvoiLetter {
  // The descriptor entry points into this message, so a KvoiLetter must not be copied and its
  // original dropped: the copy's entries would still point at the first object's descriptor.
  KvoMsg message;
  std::vector<amqp_table_entry_t> entries;
  std::string body;

  // Writes the string first and the header second, so that the header describes data already in
  // the message. The EXPECT checks report a failed step but let construction go on.
  explicit KvoiLetter(const char* destination, long reason, const char* data = "hello") {
    KvoStr string(data);
    KvoDlh header;
    EXPECT_TRUE(header.setDestinationQueueName(destination));
    EXPECT_TRUE(header.setPutApplicationName("payroll"));
    header.setReason(reason);
    EXPECT_TRUE(message.writeItem(string));
    EXPECT_TRUE(message.writeItem(header));
    // Taken after both items are written, and with an explicit length because the record may
    // contain zero bytes.
    body.assign(message.bufferPointer(), message.messageLength());
    amqp_table_entry_t d{};
    d.key = amqp_cstring_bytes(kvodlq::kDescriptorHeader);
    d.value.kind = AMQP_FIELD_KIND_BYTES;
    // The descriptor travels as raw bytes of exactly sizeof(KVMD); the test for damaged letters
    // shows that another length makes it no descriptor at all.
    d.value.value.bytes = amqp_bytes_t{sizeof(KVMD), message.KVMD()};
    entries.push_back(d);
    entries.push_back(text(kvodlq::kFormatHeader, "KVDEAD"));
  }
  const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(body.data()); }
};

TEST(Letter, KvoiDeadLetterGivesItsHeadersFacts) {
  KvoiLetter l("ORDERS.IN", 7008);
  // Added before withHeaders is called, which takes the entry count and the storage address as
  // they are then; a later push_back could move the entries.
  l.entries.push_back(integer(kvodlq::kAttemptsHeader, 2));
  const amqp_basic_properties_t p = withHeaders(l.entries);
  Letter letter;
  kvodlq::readLetter(p, l.data(), l.body.size(), letter);
  EXPECT_EQ(letter.origin, Letter::Origin::Header);
  EXPECT_EQ(letter.facts.reason, kvodlq::Reason::header(7008));
  EXPECT_EQ(letter.facts.destination, "ORDERS.IN");
  EXPECT_EQ(letter.facts.format, "KVSTR");
  EXPECT_EQ(letter.facts.application, "payroll");
  EXPECT_EQ(letter.facts.attempts, 2);
}

// Bytes that only look like a kvoi dead letter are a message with neither
// header: nothing is read beyond them.
TEST(Letter, DamagedKvoiLettersHaveNoHeader) {
  KvoiLetter l("ORDERS.IN", 7008);
  // Just the length passed is varied, while the buffer and the headers stay whole. A reader that
  // relied on the descriptor and format headers alone would still report a kvoi header here.
  for (const std::size_t length : {std::size_t(0), std::size_t(3), std::size_t(171)}) {
    const amqp_basic_properties_t p = withHeaders(l.entries);
    Letter letter;
    kvodlq::readLetter(p, l.data(), length, letter);
    EXPECT_EQ(letter.origin, Letter::Origin::None) << length;
    EXPECT_EQ(letter.facts.reason, kvodlq::Reason::none());
  }
  // A descriptor header of the wrong length is no descriptor.
  l.entries[0].value.value.bytes.len = 100;
  const amqp_basic_properties_t p = withHeaders(l.entries);
  Letter letter;
  kvodlq::readLetter(p, l.data(), l.body.size(), letter);
  EXPECT_FALSE(letter.hasDescriptor);
  EXPECT_EQ(letter.origin, Letter::Origin::None);
}

// The first x-death entry supplies the facts, and each known broker reason word maps to its own
// value. An unknown word gives no reason, yet the origin is still the broker and the destination
// is still read.
TEST(Letter, BrokerDeadLettersFromXDeath) {
  struct Case {
    const char* reason;
    kvodlq::Reason expected;
  };
  const Case cases[] = {{"rejected", kvodlq::Reason::fromBroker(kvodlq::Reason::Broker::Rejected)},
                        {"expired", kvodlq::Reason::fromBroker(kvodlq::Reason::Broker::Expired)},
                        {"maxlen", kvodlq::Reason::fromBroker(kvodlq::Reason::Broker::MaxLength)},
                        {"delivery_limit", kvodlq::Reason::fromBroker(kvodlq::Reason::Broker::DeliveryLimit)},
                        {"something new", kvodlq::Reason::none()}};
  for (const Case& c : cases) {
    std::vector<amqp_table_entry_t> latest = {text("queue", "SRC"), text("reason", c.reason),
                                              integer("count", 4)};
    // Differs from the first entry in queue and has no count, so taking facts from the wrong entry
    // shows up as OLDER instead of SRC.
    std::vector<amqp_table_entry_t> older = {text("queue", "OLDER"), text("reason", "expired")};
    std::vector<amqp_field_value_t> array(2);
    array[0].kind = AMQP_FIELD_KIND_TABLE;
    array[0].value.table = {static_cast<int>(latest.size()), latest.data()};
    array[1].kind = AMQP_FIELD_KIND_TABLE;
    array[1].value.table = {static_cast<int>(older.size()), older.data()};
    amqp_table_entry_t death{};
    death.key = amqp_cstring_bytes("x-death");
    death.value.kind = AMQP_FIELD_KIND_ARRAY;
    death.value.value.array = {2, array.data()};
    std::vector<amqp_table_entry_t> entries = {death};
    const amqp_basic_properties_t p = withHeaders(entries);
    const std::vector<kvodlq::DeathEntry> deaths = kvodlq::readDeaths(p);
    ASSERT_EQ(deaths.size(), 2u);
    EXPECT_EQ(deaths[1].count, 1); // a count that is missing counts once
    Letter letter;
    // There is no descriptor header among the entries, so x-death is the one source of facts for
    // this one-byte body.
    kvodlq::readLetter(p, reinterpret_cast<const unsigned char*>("x"), 1, letter);
    EXPECT_EQ(letter.origin, Letter::Origin::Broker);
    EXPECT_EQ(letter.facts.reason, c.expected) << c.reason;
    EXPECT_EQ(letter.facts.destination, "SRC");
    // Three times back on the queue after the first dead-lettering.
    EXPECT_EQ(letter.facts.attempts, 3);
  }
}

// Neither array element is usable: one is text instead of a table, the other a table without a
// queue. Both are dropped, and with no entry left the letter has no origin.
TEST(Letter, MalformedXDeathIsIgnored) {
  std::vector<amqp_table_entry_t> noQueue = {text("reason", "expired")};
  amqp_field_value_t values[2];
  values[0].kind = AMQP_FIELD_KIND_UTF8;
  values[0].value.bytes = amqp_cstring_bytes("not a table");
  values[1].kind = AMQP_FIELD_KIND_TABLE;
  values[1].value.table = {1, noQueue.data()};
  amqp_table_entry_t death{};
  death.key = amqp_cstring_bytes("x-death");
  death.value.kind = AMQP_FIELD_KIND_ARRAY;
  death.value.value.array = {2, values};
  std::vector<amqp_table_entry_t> entries = {death, text("x-kvodlq-attempts", "7")};
  const amqp_basic_properties_t p = withHeaders(entries);
  EXPECT_TRUE(kvodlq::readDeaths(p).empty());
  Letter letter;
  // A null body with length zero is valid input.
  kvodlq::readLetter(p, nullptr, 0, letter);
  EXPECT_EQ(letter.origin, Letter::Origin::None);
  EXPECT_EQ(letter.facts.attempts, 0); // an attempt count that is no number is none
  // Here x-death itself is a string, not an array, and must give an empty list as well.
  std::vector<amqp_table_entry_t> scalar = {text("x-death", "rejected")};
  EXPECT_TRUE(kvodlq::readDeaths(withHeaders(scalar)).empty());
}

// A retried copy is the message before it died: the header's record off the
// data, format, encoding and character set back in the descriptor and in the
// headers that other clients read; the count of tries added.
TEST(Copy, StrippedKvoiCopyIsTheOriginalMessage) {
  KvoMsg original;
  original.setEncoding(273);
  KvoStr data("order 4711");
  ASSERT_TRUE(original.writeItem(data));
  original.setCharacterSet(850);
  // Copied by value after the string and before the header is written, because writing the header
  // changes the message's descriptor in place. This is the state the stripped copy must restore.
  const ::KVMD before = *original.KVMD();
  KvoDlh header;
  ASSERT_TRUE(header.setDestinationQueueName("ORDERS.IN"));
  ASSERT_TRUE(original.writeItem(header));

  std::vector<amqp_table_entry_t> entries(4);
  entries[0].key = amqp_cstring_bytes(kvodlq::kDescriptorHeader);
  entries[0].value.kind = AMQP_FIELD_KIND_BYTES;
  entries[0].value.value.bytes = amqp_bytes_t{sizeof(KVMD), original.KVMD()};
  entries[1] = text(kvodlq::kFormatHeader, "KVDEAD");
  entries[2] = integer(kvodlq::kEncodingHeader, 546);
  entries[3] = text("x-application", "kept");
  const amqp_basic_properties_t p = withHeaders(entries);
  const std::string body(original.bufferPointer(), original.messageLength());
  const auto* bytes = reinterpret_cast<const unsigned char*>(body.data());
  Letter letter;
  kvodlq::readLetter(p, bytes, body.size(), letter);
  ASSERT_EQ(letter.origin, Letter::Origin::Header);

  // Here true asks for the header's record to be taken off and 3 is the count of tries. The final
  // 0 adds no header, so four entries plus the count make five.
  const kvodlq::Copy copy(p, bytes, body.size(), letter, true, 3, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.body()), copy.bodyLength()), "order 4711");
  const amqp_table_t& h = copy.properties()->headers;
  ASSERT_EQ(h.num_entries, 5);
  EXPECT_EQ(h.entries[0].value.value.bytes.len, sizeof(KVMD));
  // Compares the whole descriptor byte for byte, so any field left as the dead letter had it fails
  // the test.
  EXPECT_EQ(std::memcmp(h.entries[0].value.value.bytes.bytes, &before, sizeof before), 0);
  // AMQP byte strings carry a length and need no terminating zero, so the string is built from
  // pointer and length.
  EXPECT_EQ(std::string(static_cast<const char*>(h.entries[1].value.value.bytes.bytes),
                        h.entries[1].value.value.bytes.len),
            "KVSTR");
  EXPECT_EQ(h.entries[2].value.value.i32, 546);
  EXPECT_EQ(std::string(static_cast<const char*>(h.entries[3].value.value.bytes.bytes), 4), "kept");
  EXPECT_EQ(std::string(static_cast<const char*>(h.entries[4].key.bytes), h.entries[4].key.len),
            kvodlq::kAttemptsHeader);
  EXPECT_EQ(h.entries[4].value.value.i32, 3);
  // The source properties had just the headers flag, so the content type is something the copy
  // adds.
  EXPECT_TRUE(copy.properties()->_flags & AMQP_BASIC_CONTENT_TYPE_FLAG);

  // Kept whole: the same body and headers, the count replaced, not repeated.
  std::vector<amqp_table_entry_t> counted = entries;
  counted.push_back(integer(kvodlq::kAttemptsHeader, 1));
  const amqp_basic_properties_t pc = withHeaders(counted);
  // Five entries go in. The count at index 4 changes from 1 to 2 in its place, and the nonzero
  // last argument is appended as a sixth entry, 1234.
  const kvodlq::Copy whole(pc, bytes, body.size(), letter, false, 2, 1234);
  EXPECT_EQ(whole.bodyLength(), body.size());
  ASSERT_EQ(whole.properties()->headers.num_entries, 6);
  // Compares addresses, not contents: an unstripped copy passes the descriptor on without
  // duplicating it, so the source's storage must outlive the copy.
  EXPECT_EQ(whole.properties()->headers.entries[0].value.value.bytes.bytes, original.KVMD());
  EXPECT_EQ(whole.properties()->headers.entries[4].value.value.i32, 2);
  EXPECT_EQ(whole.properties()->headers.entries[5].value.value.i64, 1234);
}

} // namespace
