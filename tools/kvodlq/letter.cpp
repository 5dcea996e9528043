/*
 * Translates between AMQP messages and the facts that the rules decide on. readLetter() gathers
 * the descriptor, the id, the count of tries and the reason, the latter from a dead-letter header
 * in the body or from the broker's x-death entries, and notes in origin which of them it was. Copy
 * builds the message that replaces a delivery and uses origin to undo the right kind of
 * dead-lettering. Two headers of the handler's own carry the tries and the waiting time from one
 * reading to the next. A Copy borrows the body and header values, so the delivery has to outlive
 * it.
 */
#include "letter.hpp"

#include <cstring>

namespace kvodlq {

const char kDescriptorHeader[] = "kvoi-descriptor";
const char kFormatHeader[] = "kvoi-format";
const char kEncodingHeader[] = "kvoi-encoding";
const char kCharacterSetHeader[] = "kvoi-character-set";
const char kAttemptsHeader[] = "x-kvodlq-attempts";
const char kNotBeforeHeader[] = "x-kvodlq-not-before";

namespace {

// AMQP byte strings carry a length and no closing NUL. Comparing lengths first keeps memcmp within
// the key and keeps a longer key with the same beginning from matching.
bool keyIs(const amqp_bytes_t& key, const char* name) {
  const std::size_t n = std::strlen(name);
  return key.len == n && std::memcmp(key.bytes, name, n) == 0;
}

// Returns a pointer into the table, good only as long as the table is, or nullptr when no key
// matches; of duplicate keys the first counts.
const amqp_field_value_t* find(const amqp_table_t& table, const char* name) {
  for (int i = 0; i < table.num_entries; ++i) {
    if (keyIs(table.entries[i].key, name)) return &table.entries[i].value;
  }
  return nullptr;
}

const amqp_field_value_t* findHeader(const amqp_basic_properties_t& p, const char* name) {
  // The headers field means something only when its flag is set, so the flag is asked before the
  // table is read.
  return (p._flags & AMQP_BASIC_HEADERS_FLAG) ? find(p.headers, name) : nullptr;
}

// Takes any integer width, as senders differ in the one they choose. On false n keeps its value,
// which lets callers set their default beforehand.
bool integer(const amqp_field_value_t* v, long long& n) {
  if (v == nullptr) return false;
  switch (v->kind) {
  case AMQP_FIELD_KIND_I8: n = v->value.i8; return true;
  case AMQP_FIELD_KIND_U8: n = v->value.u8; return true;
  case AMQP_FIELD_KIND_I16: n = v->value.i16; return true;
  case AMQP_FIELD_KIND_U16: n = v->value.u16; return true;
  case AMQP_FIELD_KIND_I32: n = v->value.i32; return true;
  case AMQP_FIELD_KIND_U32: n = v->value.u32; return true;
  case AMQP_FIELD_KIND_I64: n = v->value.i64; return true;
  case AMQP_FIELD_KIND_TIMESTAMP:
  case AMQP_FIELD_KIND_U64:
    // Values above the signed range are capped, because a plain cast could turn 2^63 into a
    // negative number.
    n = v->value.u64 > 0x7FFFFFFFFFFFFFFFull ? 0x7FFFFFFFFFFFFFFFll : static_cast<long long>(v->value.u64);
    return true;
  default: return false;
  }
}

bool text(const amqp_field_value_t* v, std::string& out) {
  if (v == nullptr || (v->kind != AMQP_FIELD_KIND_UTF8 && v->kind != AMQP_FIELD_KIND_BYTES)) return false;
  // Copied by length, so NUL bytes inside the value survive, as the binary descriptor needs. When
  // the kind does not fit, out stays as it was.
  out.assign(static_cast<const char*>(v->value.bytes.bytes), v->value.bytes.len);
  return true;
}

// A field filled to its full width has no NUL, so width bounds the scan. Only blanks at the end
// go: "KVSTR   " becomes "KVSTR".
std::string trimmed(const char* field, std::size_t width) {
  std::size_t n = 0;
  while (n < width && field[n] != '\0') ++n;
  while (n > 0 && field[n - 1] == ' ') --n;
  return std::string(field, n);
}

std::string hex(const unsigned char* bytes, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += digits[bytes[i] >> 4];
    s += digits[bytes[i] & 15];
  }
  return s;
}

bool isDeathHeader(const amqp_bytes_t& key) {
  return keyIs(key, "x-death") || keyIs(key, "x-first-death-queue") || keyIs(key, "x-first-death-reason") ||
         keyIs(key, "x-first-death-exchange") || keyIs(key, "x-last-death-queue") ||
         keyIs(key, "x-last-death-reason") || keyIs(key, "x-last-death-exchange");
}

std::string fromKvoi(const KvoStr& text) { return std::string(static_cast<const char*>(text)); }

// The 8 characters of a header's format field, blank-padded where its text
// ends early.
void formatField(const KvoDlh& header, char (&field)[8]) {
  const std::string text = fromKvoi(header.format());
  std::memset(field, ' ', sizeof field);
  // Longer text is cut at 8 characters, and the field gets no closing NUL, so it must be read by
  // its width.
  std::memcpy(field, text.data(), text.size() < 8 ? text.size() : 8);
}

} // namespace

std::vector<DeathEntry> readDeaths(const amqp_basic_properties_t& properties) {
  std::vector<DeathEntry> deaths;
  const amqp_field_value_t* v = findHeader(properties, "x-death");
  if (v == nullptr || v->kind != AMQP_FIELD_KIND_ARRAY) return deaths;
  for (int i = 0; i < v->value.array.num_entries; ++i) {
    const amqp_field_value_t& e = v->value.array.entries[i];
    if (e.kind != AMQP_FIELD_KIND_TABLE) continue;
    DeathEntry d;
    // An entry that names no queue cannot tell where the message died and is left out; a missing
    // reason only leaves that field empty.
    if (!text(find(e.value.table, "queue"), d.queue)) continue;
    text(find(e.value.table, "reason"), d.reason);
    // An entry without a readable count stands for a single death.
    if (!integer(find(e.value.table, "count"), d.count)) d.count = 1;
    deaths.push_back(d);
  }
  return deaths;
}

void readLetter(const amqp_basic_properties_t& properties, const unsigned char* body, const std::size_t length,
                Letter& letter) {
  // All fields start from their defaults, so the branches below set only what they find.
  letter = Letter();
  std::string bytes;
  // Size and opening characters must both fit before the bytes are copied over the struct;
  // otherwise the message is treated as having no descriptor.
  if (text(findHeader(properties, kDescriptorHeader), bytes) && bytes.size() == sizeof(::KVMD) &&
      bytes.compare(0, 4, "MD  ") == 0) {
    std::memcpy(&letter.descriptor, bytes.data(), sizeof letter.descriptor);
    letter.hasDescriptor = letter.descriptor.version == 1 || letter.descriptor.version == 2;
  }
  if (letter.hasDescriptor) {
    letter.messageId = hex(letter.descriptor.messageId, sizeof letter.descriptor.messageId);
    // An id of nothing but zeros counts as none, which lets the AMQP message id take its place
    // below.
    if (letter.messageId == std::string(48, '0')) letter.messageId.clear();
  }
  if (letter.messageId.empty() && (properties._flags & AMQP_BASIC_MESSAGE_ID_FLAG)) {
    letter.messageId.assign(static_cast<const char*>(properties.message_id.bytes), properties.message_id.len);
  }

  long long attempts = 0;
  // Remembers that the header was there, because a count of 0 read from it must win over a count
  // worked out from x-death.
  const bool counted = integer(findHeader(properties, kAttemptsHeader), attempts);
  long long notBefore = 0;
  if (integer(findHeader(properties, kNotBeforeHeader), notBefore) && notBefore > 0) letter.notBefore = notBefore;

  DeadLetter& facts = letter.facts;
  const std::vector<DeathEntry> deaths = readDeaths(properties);
  bool readHeader = false;
  // The body is searched for a dead-letter header only when x-death gave no entries, so the
  // broker's account comes first where both exist.
  if (letter.hasDescriptor && std::memcmp(letter.descriptor.format, "KVDEAD  ", 8) == 0 && deaths.empty()) {
    // The data are read in place: the message never owns or changes them.
    KvoMsg message;
    std::memcpy(message.KVMD(), &letter.descriptor, sizeof letter.descriptor);
    // The length is checked before the cast to unsigned, so a larger body is not cut short
    // unnoticed but read as having no header.
    if (length <= 0x7FFFFFFF && message.useFullBuffer(reinterpret_cast<const char*>(body),
                                                      static_cast<unsigned>(length)) &&
        message.readItem(letter.header)) {
      readHeader = true;
    }
  }
  Reason::Broker broker;
  if (readHeader) {
    letter.origin = Letter::Origin::Header;
    facts.reason = Reason::header(letter.header.reason());
    facts.destination = fromKvoi(letter.header.destinationQueueName());
    facts.destinationManager = fromKvoi(letter.header.destinationQueueManagerName());
    char format[8];
    formatField(letter.header, format);
    facts.format = trimmed(format, 8);
    facts.application = fromKvoi(letter.header.putApplicationName());
  } else {
    if (!deaths.empty()) {
      letter.origin = Letter::Origin::Broker;
      // RabbitMQ puts the latest death first, so this is the queue the message died on last, and
      // the one a retry goes back to.
      facts.destination = deaths.front().queue;
      facts.reason = brokerReason(deaths.front().reason, broker) ? Reason::fromBroker(broker) : Reason::none();
      // The first death ended the original delivery and was no retry: a count of 3 means 2 tries
      // so far.
      if (!counted) attempts = deaths.front().count - 1;
    }
    if (letter.hasDescriptor) {
      facts.format = trimmed(letter.descriptor.format, 8);
      facts.application = trimmed(letter.descriptor.putApplicationName, 28);
    } else if (properties._flags & AMQP_BASIC_APP_ID_FLAG) {
      facts.application.assign(static_cast<const char*>(properties.app_id.bytes), properties.app_id.len);
    }
  }
  // The bounds leave room for adding a try and for the 32-bit header that Copy writes: -3 becomes
  // 0 and 5000000000 becomes 1000000000.
  facts.attempts = attempts < 0 ? 0 : attempts > 1000000000 ? 1000000000 : static_cast<long>(attempts);
}

// Starts from a shallow copy of the properties and then replaces the header table with one of its
// own, so the delivery's table is not changed. Headers may point at descriptor_ and format_, so an
// object must stay at its address while it is in use.
Copy::Copy(const amqp_basic_properties_t& properties, const unsigned char* body, const std::size_t length,
           const Letter& letter, const bool stripHeader, const long attempts, const std::int64_t notBefore)
    : properties_(properties), body_(body), length_(length) {
  // At most one of the two is true, as a letter has one origin. Both are false for a copy that
  // goes back to the dead-letter queue or is forwarded with its header.
  const bool restore = stripHeader && letter.origin == Letter::Origin::Header;
  const bool dropDeaths = stripHeader && letter.origin == Letter::Origin::Broker;
  if (restore) {
    // This origin is set only after readItem() has read the header from the body, so the original
    // data begin right behind it.
    body_ = body + sizeof(KVDLH);
    length_ = length - sizeof(KVDLH);
    descriptor_ = letter.descriptor;
    // Up to here the descriptor describes the dead-letter header. Encoding, character set and
    // format of the data are kept in that header and must move back, or the receiver would misread
    // the shortened body.
    descriptor_.encoding = static_cast<std::int32_t>(letter.header.encoding());
    descriptor_.characterSet = static_cast<std::int32_t>(letter.header.characterSet());
    formatField(letter.header, descriptor_.format);
    const std::string format = trimmed(descriptor_.format, 8);
    // Brings no closing NUL, and amqp_cstring_bytes() below measures up to one, so the rest of
    // format_ must already be zero.
    std::memcpy(format_, format.data(), format.size());
    if (std::memcmp(descriptor_.format, "KVSTR   ", 8) == 0) {
      properties_.content_type = amqp_cstring_bytes("text/plain");
      properties_._flags |= AMQP_BASIC_CONTENT_TYPE_FLAG;
    }
  }
  if (properties._flags & AMQP_BASIC_HEADERS_FLAG) {
    for (int i = 0; i < properties.headers.num_entries; ++i) {
      const amqp_table_entry_t& e = properties.headers.entries[i];
      // Both are written again below from the arguments; copying them as well would leave the old
      // value beside the new one.
      if (keyIs(e.key, kAttemptsHeader) || keyIs(e.key, kNotBeforeHeader)) continue;
      // Without its deaths the message would lose its count of tries, which is why the count then
      // travels in the handler's own header.
      if (dropDeaths && isDeathHeader(e.key)) continue;
      amqp_table_entry_t copy = e;
      if (restore) {
        // Rewrites only headers that the message already has; one that is absent is not added.
        if (keyIs(e.key, kDescriptorHeader)) {
          copy.value.kind = AMQP_FIELD_KIND_BYTES;
          // Points at the member and not at a local, as the bytes are read only when the copy is
          // published.
          copy.value.value.bytes = amqp_bytes_t{sizeof descriptor_, &descriptor_};
        } else if (keyIs(e.key, kFormatHeader)) {
          copy.value.kind = AMQP_FIELD_KIND_UTF8;
          copy.value.value.bytes = amqp_cstring_bytes(format_);
        } else if (keyIs(e.key, kEncodingHeader)) {
          copy.value.kind = AMQP_FIELD_KIND_I32;
          copy.value.value.i32 = descriptor_.encoding;
        } else if (keyIs(e.key, kCharacterSetHeader)) {
          copy.value.kind = AMQP_FIELD_KIND_I32;
          copy.value.value.i32 = descriptor_.characterSet;
        }
      }
      headers_.push_back(copy);
    }
  }
  // Zero is left out, since readLetter() takes a missing header for no tries, unless x-death says
  // otherwise.
  if (attempts > 0) {
    amqp_table_entry_t e{};
    e.key = amqp_cstring_bytes(kAttemptsHeader);
    e.value.kind = AMQP_FIELD_KIND_I32;
    e.value.value.i32 = static_cast<std::int32_t>(attempts);
    headers_.push_back(e);
  }
  if (notBefore > 0) {
    amqp_table_entry_t e{};
    e.key = amqp_cstring_bytes(kNotBeforeHeader);
    e.value.kind = AMQP_FIELD_KIND_I64;
    e.value.value.i64 = notBefore;
    headers_.push_back(e);
  }
  properties_.headers.num_entries = static_cast<int>(headers_.size());
  // Set after the last push_back, because a growing vector moves its entries and would leave an
  // earlier pointer dangling.
  properties_.headers.entries = headers_.empty() ? nullptr : headers_.data();
  if (headers_.empty()) {
    // With no entries left the flag goes too, so that no empty table is announced. In the other
    // branch it may have to be set for a message that came without headers.
    properties_._flags &= ~AMQP_BASIC_HEADERS_FLAG;
  } else {
    properties_._flags |= AMQP_BASIC_HEADERS_FLAG;
  }
}

} // namespace kvodlq
