/*
 * Translates between a KVMD descriptor and the AMQP basic properties of a message, in both
 * directions. Outbound, the WireProperties constructor renders fields into its own buffers, points
 * the properties at them and attaches the whole descriptor as a binary header next to three
 * smaller ones. Inbound, readDescriptor copies that header back when it is usable; otherwise it
 * starts from a default descriptor and fillForeign overlays what the standard properties and the
 * smaller headers supply. The backout count is set last, so the broker's figure replaces the one
 * the sender stored.
 */
#include "wire_message.hpp"

#include <cstdio>
#include <cstring>
#include <ctime>

#include <kvoi/kvomsg.hpp>

namespace kvoi_amqp_internal {

// These constants have external linkage because the included header declares them extern; without
// that declaration a namespace-scope const would be private to this translation unit.
const char kDescriptorHeader[] = "kvoi-descriptor";
const char kFormatHeader[] = "kvoi-format";
const char kEncodingHeader[] = "kvoi-encoding";
const char kCharacterSetHeader[] = "kvoi-character-set";

// The non-const overloads return references so that the readers below can assign through them; the
// const ones return copies.
std::int32_t& expiryOf(::KVMD& descriptor) { return descriptor.field16; }
std::int32_t& priorityOf(::KVMD& descriptor) { return descriptor.field40; }
std::int32_t& persistenceOf(::KVMD& descriptor) { return descriptor.field44; }
std::int32_t& backoutCountOf(::KVMD& descriptor) { return descriptor.field96; }
std::int32_t expiryOf(const ::KVMD& descriptor) { return descriptor.field16; }
std::int32_t priorityOf(const ::KVMD& descriptor) { return descriptor.field40; }
std::int32_t persistenceOf(const ::KVMD& descriptor) { return descriptor.field44; }

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
// Blank-padded to the full eight characters, because it is compared with and copied to the format
// field as eight raw bytes.
constexpr char kTextFormat[] = "KVSTR   ";

// Used to tell an identifier that is not set, which is then left out of the properties.
bool allZero(const unsigned char* bytes, unsigned length) {
  for (unsigned i = 0; i < length; ++i) {
    if (bytes[i] != 0) {
      return false;
    }
  }
  return true;
}

// The caller's buffer needs 2 x length + 1 characters: 24 bytes take 49. The high half of a byte
// comes first, so 0xAF becomes "af".
void toHex(const unsigned char* bytes, unsigned length, char* text) {
  for (unsigned i = 0; i < length; ++i) {
    text[2 * i] = kHexDigits[bytes[i] >> 4];
    text[2 * i + 1] = kHexDigits[bytes[i] & 0xF];
  }
  text[2 * length] = '\0';
}

// Returns -1 for a character that is not a hexadecimal digit, which identifierFrom uses as its
// validity test. Capitals are accepted although toHex writes small letters.
int hexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// An identifier from a property: 2 x width hexadecimal digits are its bytes
// (as this layer writes them); any other text is taken as bytes, cut or
// padded with zero bytes to the width.
void identifierFrom(const amqp_bytes_t& text, unsigned char* field, unsigned width) {
  const char* chars = static_cast<const char*>(text.bytes);
  // Length alone does not decide: a text of exactly 2 x width characters with one non-hexadecimal
  // character falls through to the byte copy below.
  if (text.len == 2 * width) {
    bool hex = true;
    for (unsigned i = 0; i < 2 * width && hex; ++i) {
      hex = hexValue(chars[i]) >= 0;
    }
    if (hex) {
      for (unsigned i = 0; i < width; ++i) {
        // The first digit is the high half: "af" gives 10 x 16 + 15 = 175.
        field[i] = static_cast<unsigned char>(hexValue(chars[2 * i]) * 16 + hexValue(chars[2 * i + 1]));
      }
      return;
    }
  }
  // Clearing first supplies the zero padding for short texts. With a width of 24, a 36-character
  // UUID keeps its first 24 characters.
  std::memset(field, 0, width);
  const std::size_t kept = text.len < width ? text.len : width;
  // An empty property may carry a null pointer, which memcpy must not be given even for zero
  // bytes.
  if (kept != 0) {
    std::memcpy(field, chars, kept);
  }
}

// A NUL-padded text field from a property, cut to its width.
void textFrom(const amqp_bytes_t& text, char* field, unsigned width) {
  std::memset(field, 0, width);
  const std::size_t kept = text.len < width ? text.len : width;
  if (kept != 0) {
    std::memcpy(field, text.bytes, kept);
  }
}

// A fixed-width field's text up to its first NUL, trailing blanks removed.
void fieldText(const char* field, unsigned width, char* text) {
  // The scan is bounded by the width because a full field has no terminating NUL. The output
  // buffer therefore needs width + 1 characters; a field of blanks gives an empty text.
  unsigned length = 0;
  while (length < width && field[length] != '\0') {
    ++length;
  }
  while (length > 0 && field[length - 1] == ' ') {
    --length;
  }
  std::memcpy(text, field, length);
  text[length] = '\0';
}

// Reads exactly count decimal digits. On false, value holds just the digits before the bad
// character, so callers must not use it.
bool digits(const char* field, unsigned count, int& value) {
  value = 0;
  for (unsigned i = 0; i < count; ++i) {
    if (field[i] < '0' || field[i] > '9') {
      return false;
    }
    value = value * 10 + (field[i] - '0');
  }
  return true;
}

// The put date and time ("YYYYMMDD", "HHMMSSTH", universal time) as seconds
// since 1970; the current time when they do not hold a valid moment.
std::uint64_t timestampOf(const ::KVMD& descriptor) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The && chain stops at the first bad part, so the range tests at its end see fully parsed
  // numbers. Just six of the eight time digits are read, dropping the hundredths: "19700102" with
  // "00000150" gives 86401. A second of 60 allows for a leap second.
  if (digits(descriptor.putDate, 4, year) && digits(descriptor.putDate + 4, 2, month) &&
      digits(descriptor.putDate + 6, 2, day) && digits(descriptor.putTime, 2, hour) &&
      digits(descriptor.putTime + 2, 2, minute) && digits(descriptor.putTime + 4, 2, second) &&
      year >= 1970 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23 &&
      minute <= 59 && second <= 60) {
    std::tm moment{};
    moment.tm_year = year - 1900;
    moment.tm_mon = month - 1;
    moment.tm_mday = day;
    moment.tm_hour = hour;
    moment.tm_min = minute;
    moment.tm_sec = second;
    // timegm reads the fields as universal time; mktime would shift the result by the local time
    // zone.
    const std::time_t seconds = timegm(&moment);
    if (seconds >= 0) {
      return static_cast<std::uint64_t>(seconds);
    }
  }
  return static_cast<std::uint64_t>(std::time(nullptr));
}

// The reverse of timestampOf: 86399 becomes "19700101" and "23595900". A moment that gmtime_r
// cannot express, or a year that does not fit four digits, leaves the descriptor's date and time
// as they were.
void putMomentFrom(std::uint64_t timestamp, ::KVMD& descriptor) {
  const std::time_t seconds = static_cast<std::time_t>(timestamp);
  std::tm moment{};
  if (gmtime_r(&seconds, &moment) == nullptr || moment.tm_year + 1900 > 9999) {
    return;
  }
  if (moment.tm_year + 1900 < 0) {
    return;
  }
  // The remainders bound the number of digits, so the formatted texts are exactly eight characters
  // long.
  const unsigned date[] = {static_cast<unsigned>(moment.tm_year + 1900) % 10000u,
                           static_cast<unsigned>(moment.tm_mon + 1) % 100u,
                           static_cast<unsigned>(moment.tm_mday) % 100u};
  const unsigned time[] = {static_cast<unsigned>(moment.tm_hour) % 100u,
                           static_cast<unsigned>(moment.tm_min) % 100u,
                           static_cast<unsigned>(moment.tm_sec) % 100u};
  char text[32];
  std::snprintf(text, sizeof text, "%04u%02u%02u", date[0], date[1], date[2]);
  // Eight bytes are copied without the NUL, since the descriptor's fields are not terminated.
  std::memcpy(descriptor.putDate, text, 8);
  std::snprintf(text, sizeof text, "%02u%02u%02u00", time[0], time[1], time[2]);
  std::memcpy(descriptor.putTime, text, 8);
}

// Returns the first entry with this name, or null. The pointer refers into the properties' own
// table, so it is good only as long as that table is.
const amqp_field_value_t* findHeader(const amqp_basic_properties_t& properties,
                                     const char* name) {
  // The headers table has meaning only when its flag is set.
  if ((properties._flags & AMQP_BASIC_HEADERS_FLAG) == 0) {
    return nullptr;
  }
  const std::size_t length = std::strlen(name);
  for (int i = 0; i < properties.headers.num_entries; ++i) {
    const amqp_table_entry_t& entry = properties.headers.entries[i];
    // Keys are counted bytes without a NUL, so the length is compared first and then the contents.
    if (entry.key.len == length && std::memcmp(entry.key.bytes, name, length) == 0) {
      return &entry.value;
    }
  }
  return nullptr;
}

// Accepts the integer widths listed here, since other clients and the broker choose their own. A
// null value, meaning no such header, gives false and leaves number alone.
bool integerOf(const amqp_field_value_t* value, long long& number) {
  if (value == nullptr) {
    return false;
  }
  switch (value->kind) {
  case AMQP_FIELD_KIND_I8: number = value->value.i8; return true;
  case AMQP_FIELD_KIND_U8: number = value->value.u8; return true;
  case AMQP_FIELD_KIND_I16: number = value->value.i16; return true;
  case AMQP_FIELD_KIND_U16: number = value->value.u16; return true;
  case AMQP_FIELD_KIND_I32: number = value->value.i32; return true;
  case AMQP_FIELD_KIND_U32: number = value->value.u32; return true;
  case AMQP_FIELD_KIND_I64: number = value->value.i64; return true;
  case AMQP_FIELD_KIND_U64:
    // Capped before the conversion because a large unsigned value would turn negative in a long
    // long. The cap is the 32-bit maximum, where clamp32 would cut it anyway.
    number = value->value.u64 > 0x7FFFFFFFull ? 0x7FFFFFFF : static_cast<long long>(value->value.u64);
    return true;
  default: return false;
  }
}

// Hands out a view of the header's bytes, not a copy, and they have no terminating NUL. Both
// string and byte-array kinds are accepted.
bool textOf(const amqp_field_value_t* value, amqp_bytes_t& text) {
  if (value == nullptr ||
      (value->kind != AMQP_FIELD_KIND_UTF8 && value->kind != AMQP_FIELD_KIND_BYTES)) {
    return false;
  }
  text = value->value.bytes;
  return true;
}

// Saturates instead of wrapping: 10000000000 becomes 2147483647.
std::int32_t clamp32(long long value) {
  if (value > 0x7FFFFFFF) {
    return 0x7FFFFFFF;
  }
  if (value < -0x7FFFFFFF - 1) {
    return -0x7FFFFFFF - 1;
  }
  return static_cast<std::int32_t>(value);
}

bool isKvoiDescriptor(const amqp_bytes_t& bytes) {
  if (bytes.len != sizeof(::KVMD)) {
    return false;
  }
  ::KVMD candidate;
  // Copied into a local record before its fields are read, because bytes inside a received frame
  // need not be aligned for the structure.
  std::memcpy(&candidate, bytes.bytes, sizeof candidate);
  return std::memcmp(candidate.structureId, "MD  ", 4) == 0 &&
         (candidate.version == 1 || candidate.version == 2);
}

// The fields of a message without a kvoi descriptor, from its properties.
void fillForeign(const amqp_basic_properties_t& properties, ::KVMD& descriptor) {
  // The flags word tells which properties the sender set; a field whose flag is clear is not read,
  // and except for persistence its descriptor field keeps the default.
  const amqp_flags_t flags = properties._flags;
  if (flags & AMQP_BASIC_MESSAGE_ID_FLAG) {
    identifierFrom(properties.message_id, descriptor.messageId, sizeof descriptor.messageId);
  }
  if (flags & AMQP_BASIC_CORRELATION_ID_FLAG) {
    identifierFrom(properties.correlation_id, descriptor.correlationId,
                   sizeof descriptor.correlationId);
  }
  if (flags & AMQP_BASIC_REPLY_TO_FLAG) {
    textFrom(properties.reply_to, descriptor.replyToQueueName, sizeof descriptor.replyToQueueName);
  }
  if (flags & AMQP_BASIC_APP_ID_FLAG) {
    textFrom(properties.app_id, descriptor.putApplicationName,
             sizeof descriptor.putApplicationName);
  }
  if (flags & AMQP_BASIC_EXPIRATION_FLAG) {
    long long milliseconds = 0;
    const char* chars = static_cast<const char*>(properties.expiration.bytes);
    // Twelve digits at most keep the sum far inside a long long. An empty, longer or non-numeric
    // expiration is ignored and the default expiry stays.
    bool valid = properties.expiration.len > 0 && properties.expiration.len <= 12;
    for (std::size_t i = 0; valid && i < properties.expiration.len; ++i) {
      valid = chars[i] >= '0' && chars[i] <= '9';
      milliseconds = milliseconds * 10 + (chars[i] - '0');
    }
    // Milliseconds become tenths of a second: 250 gives (250 + 99) / 100 = 3 and 1 gives 1, while
    // 0 stays 0.
    if (valid) {
      // Rounded up, so that a message that may still live never reads as 0.
      expiryOf(descriptor) = clamp32((milliseconds + 99) / 100);
    }
  }
  if (flags & AMQP_BASIC_PRIORITY_FLAG) {
    priorityOf(descriptor) = properties.priority;
  }
  if (flags & AMQP_BASIC_DELIVERY_MODE_FLAG) {
    persistenceOf(descriptor) = properties.delivery_mode == 2 ? 1 : 0;
  } else {
    // A message without a delivery mode is taken as not persistent, overriding the default
    // descriptor's value.
    persistenceOf(descriptor) = 0;
  }
  if (flags & AMQP_BASIC_TIMESTAMP_FLAG) {
    putMomentFrom(properties.timestamp, descriptor);
  }
  amqp_bytes_t text;
  // The explicit format header wins over the content type, which can only suggest the text format.
  if (textOf(findHeader(properties, kFormatHeader), text)) {
    char format[8];
    // Prefilled with blanks, so a short name such as "KVSTR" gets back the padding that the
    // constructor of WireProperties removed.
    std::memset(format, ' ', sizeof format);
    std::memcpy(format, text.bytes, text.len < 8 ? text.len : 8);
    std::memcpy(descriptor.format, format, sizeof format);
  } else if ((flags & AMQP_BASIC_CONTENT_TYPE_FLAG) && properties.content_type.len >= 5 &&
             std::memcmp(properties.content_type.bytes, "text/", 5) == 0) {
    std::memcpy(descriptor.format, kTextFormat, 8);
  }
  long long number = 0;
  if (integerOf(findHeader(properties, kEncodingHeader), number)) {
    descriptor.encoding = clamp32(number);
  }
  if (integerOf(findHeader(properties, kCharacterSetHeader), number)) {
    descriptor.characterSet = clamp32(number);
  }
}

} // namespace

// The text and table pointers set here refer to members of this object, to the given descriptor or
// to string literals; amqp_cstring_bytes copies nothing.
WireProperties::WireProperties(const ::KVMD& descriptor) {
  std::memset(&properties_, 0, sizeof properties_);
  amqp_flags_t flags = AMQP_BASIC_DELIVERY_MODE_FLAG | AMQP_BASIC_TIMESTAMP_FLAG |
                       AMQP_BASIC_HEADERS_FLAG;
  // AMQP has two modes, 1 transient and 2 persistent, so the default setting of 2 is sent as
  // persistent, just like 1.
  properties_.delivery_mode = persistenceOf(descriptor) == 0 ? 1 : 2;
  properties_.timestamp = timestampOf(descriptor);

  if (!allZero(descriptor.messageId, sizeof descriptor.messageId)) {
    toHex(descriptor.messageId, sizeof descriptor.messageId, messageId_);
    properties_.message_id = amqp_cstring_bytes(messageId_);
    flags |= AMQP_BASIC_MESSAGE_ID_FLAG;
  }
  if (!allZero(descriptor.correlationId, sizeof descriptor.correlationId)) {
    toHex(descriptor.correlationId, sizeof descriptor.correlationId, correlationId_);
    properties_.correlation_id = amqp_cstring_bytes(correlationId_);
    flags |= AMQP_BASIC_CORRELATION_ID_FLAG;
  }
  fieldText(descriptor.replyToQueueName, sizeof descriptor.replyToQueueName, replyTo_);
  if (replyTo_[0] != '\0') {
    properties_.reply_to = amqp_cstring_bytes(replyTo_);
    flags |= AMQP_BASIC_REPLY_TO_FLAG;
  }
  fieldText(descriptor.putApplicationName, sizeof descriptor.putApplicationName,
            applicationName_);
  if (applicationName_[0] != '\0') {
    properties_.app_id = amqp_cstring_bytes(applicationName_);
    flags |= AMQP_BASIC_APP_ID_FLAG;
  }
  const std::int32_t expiry = expiryOf(descriptor);
  // Zero and -1 send no expiration. Tenths become milliseconds, so 25 is sent as "2500"; widening
  // before the multiplication matters, as the largest expiry gives 214748364700. That is twelve
  // digits, just within what fillForeign accepts.
  if (expiry > 0) {
    std::snprintf(expiration_, sizeof expiration_, "%lld", static_cast<long long>(expiry) * 100);
    properties_.expiration = amqp_cstring_bytes(expiration_);
    flags |= AMQP_BASIC_EXPIRATION_FLAG;
  }
  const std::int32_t priority = priorityOf(descriptor);
  // A negative priority is omitted, leaving the choice to the queue; 300 is cut to 255, the most
  // that the one-byte property holds.
  if (priority >= 0) {
    properties_.priority = static_cast<std::uint8_t>(priority > 255 ? 255 : priority);
    flags |= AMQP_BASIC_PRIORITY_FLAG;
  }
  if (std::memcmp(descriptor.format, kTextFormat, 8) == 0) {
    properties_.content_type = amqp_cstring_bytes("text/plain");
    flags |= AMQP_BASIC_CONTENT_TYPE_FLAG;
  }
  // Assigned once the optional properties are settled, because a property whose flag is missing is
  // not sent.
  properties_._flags = flags;

  std::memcpy(format_, descriptor.format, 8);
  unsigned formatLength = 8;
  // Trailing blanks are removed for readers other than this layer; the descriptor header still
  // carries the padded field.
  while (formatLength > 0 && format_[formatLength - 1] == ' ') {
    --formatLength;
  }
  format_[formatLength] = '\0';

  headers_[0].key = amqp_cstring_bytes(kDescriptorHeader);
  headers_[0].value.kind = AMQP_FIELD_KIND_BYTES;
  headers_[0].value.value.bytes.len = sizeof(::KVMD);
  // The header points straight at the caller's record without a copy, so a change to the
  // descriptor before publishing would be sent in this header but not in the properties rendered
  // above.
  headers_[0].value.value.bytes.bytes = const_cast<::KVMD*>(&descriptor);
  headers_[1].key = amqp_cstring_bytes(kFormatHeader);
  headers_[1].value.kind = AMQP_FIELD_KIND_UTF8;
  headers_[1].value.value.bytes = amqp_cstring_bytes(format_);
  headers_[2].key = amqp_cstring_bytes(kEncodingHeader);
  headers_[2].value.kind = AMQP_FIELD_KIND_I32;
  headers_[2].value.value.i32 = descriptor.encoding;
  headers_[3].key = amqp_cstring_bytes(kCharacterSetHeader);
  headers_[3].value.kind = AMQP_FIELD_KIND_I32;
  headers_[3].value.value.i32 = descriptor.characterSet;
  // Must equal the number of headers_ elements filled above.
  properties_.headers.num_entries = 4;
  properties_.headers.entries = headers_;
}

void readDescriptor(const amqp_basic_properties_t& properties, bool redelivered,
                    ::KVMD& descriptor) {
  amqp_bytes_t bytes;
  // Both tests must hold: a header of another kind, size, structure identifier or version makes
  // the message count as foreign.
  if (textOf(findHeader(properties, kDescriptorHeader), bytes) && isKvoiDescriptor(bytes)) {
    std::memcpy(&descriptor, bytes.bytes, sizeof descriptor);
  } else {
    const KvoMsg defaults;
    std::memcpy(&descriptor, defaults.KVMD(), sizeof descriptor);
    fillForeign(properties, descriptor);
  }
  long long deliveries = 0;
  // Quorum queues supply this counter. Without it the redelivered flag can only say that there was
  // an earlier attempt, so the count is 1 or 0.
  if (integerOf(findHeader(properties, "x-delivery-count"), deliveries)) {
    backoutCountOf(descriptor) = clamp32(deliveries);
  } else {
    backoutCountOf(descriptor) = redelivered ? 1 : 0;
  }
}

} // namespace kvoi_amqp_internal
