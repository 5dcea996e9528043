#ifndef KVOI_AMQP_INTERNAL_WIRE_MESSAGE_HPP
#define KVOI_AMQP_INTERNAL_WIRE_MESSAGE_HPP

#include <cstdint>

#include <amqp.h>

struct KVMD;

namespace kvoi_amqp_internal {

///@{
/// The descriptor fields that the queuing system keeps without a name in the
/// core record, as this layer reads them (docs/AMQP.md).
std::int32_t& expiryOf(::KVMD& descriptor);      // tenths of a second; -1 unlimited
std::int32_t& priorityOf(::KVMD& descriptor);    // -1: the queue's default
std::int32_t& persistenceOf(::KVMD& descriptor); // 0 not persistent, 1 persistent, 2 default
std::int32_t& backoutCountOf(::KVMD& descriptor);
std::int32_t expiryOf(const ::KVMD& descriptor);
std::int32_t priorityOf(const ::KVMD& descriptor);
std::int32_t persistenceOf(const ::KVMD& descriptor);
///@}

///@{
/// The names of the headers that this layer writes.
extern const char kDescriptorHeader[];
extern const char kFormatHeader[];
extern const char kEncodingHeader[];
extern const char kCharacterSetHeader[];
///@}

/// The AMQP properties of one message, built from its descriptor, with the
/// storage that they point into. Valid while the descriptor and this object
/// live and neither moves.
class WireProperties {
public:
  explicit WireProperties(const ::KVMD& descriptor);
  WireProperties(const WireProperties&) = delete;
  WireProperties& operator=(const WireProperties&) = delete;
  const amqp_basic_properties_t* properties() const { return &properties_; }

private:
  amqp_basic_properties_t properties_;
  amqp_table_entry_t headers_[4];
  char messageId_[49];
  char correlationId_[49];
  char replyTo_[49];
  char expiration_[24];
  char format_[9];
  char applicationName_[29];
};

/// Fills descriptor from a message's properties. A message that carries a
/// kvoi descriptor (364 bytes, structure identifier "MD  ", version 1 or 2)
/// gets it byte for byte; any other gets the default descriptor with the
/// fields that its properties have. In both the backout count is set from
/// the broker's delivery count or redelivered flag.
void readDescriptor(const amqp_basic_properties_t& properties, bool redelivered,
                    ::KVMD& descriptor);

} // namespace kvoi_amqp_internal

#endif
