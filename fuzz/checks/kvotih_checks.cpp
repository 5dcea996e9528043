/*
 * Models a header that comes in two sizes, 164 bytes for version 1 and 180 for version 2, as told
 * by the version field in the data. The length that outcome derives from it is the one exercise
 * and roundTrip then work with, so that a short record is neither read nor compared past its end.
 * The round trip expects the normalised input with the structure length replaced by the length of
 * the version.
 */
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "read_check.hpp"

namespace kvoi_fuzz {

// The message's own version decides how much of the record it reads.
template <>
struct Kind<KvoTih> : HeaderKind {
  static constexpr bool kFlagsTravel = true;
  static constexpr const char* kFormat = KVFMT_TRANSACTION_SERVER_HEADER;
  static constexpr unsigned kFormatOffset = offsetof(KVTIH, format);
  static Outcome outcome(const Position& at, const unsigned char* data, unsigned available) {
    long reason;
    if (!passesHeaderChecks(at, data, available, KVSID_TRANSACTION_SERVER_HEADER, kFormat,
                            reason)) {
      return Outcome::failure(reason);
    }
    // The checks above vouch for the first 4 bytes only, and the version takes bytes 4 to 7. It
    // must be readable before it can be judged, so 6 bytes of data are insufficient, not an
    // unsupported version.
    if (available < 8) {
      return Outcome::failure(KVRC_INSUFFICIENT_DATA);
    }
    const std::int32_t version = static_cast<std::int32_t>(load32(data + 4));
    if (version != 1 && version != 2) {
      return Outcome::failure(KVRC_VERSION_NOT_SUPPORTED);
    }
    // With 170 bytes of data a version 1 header succeeds and leaves 6 bytes behind it, while a
    // version 2 header is refused.
    const unsigned length = version == 1 ? 164 : 180;
    return available < length ? Outcome::failure(KVRC_INSUFFICIENT_DATA)
                              : Outcome::success(length);
  }
  static void prepare(KvoTih& header, const Input& input) {
    if (input.state & kReaderAtVersion1) {
      // The item may stand at version 1 while the data holds version 2, or the other way round;
      // the version in the data must win.
      KVOI_FUZZ_CHECK(header.setVersion(1));
    }
    if (input.state & kReaderHasCodes) {
      header.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
    }
  }
  static void exercise(const KvoTih& header, const unsigned char* wire, unsigned length) {
    KVTIH record;
    // A version 1 record fills just the first 164 bytes, so the rest is zeroed to keep the record
    // free of indeterminate values.
    std::memset(&record, 0, sizeof record);
    std::memcpy(&record, wire, length);
    KVOI_FUZZ_CHECK(header.version() == record.version);
    KVOI_FUZZ_CHECK(header.encoding() == record.encoding);
    KVOI_FUZZ_CHECK(header.characterSet() == record.characterSet);
    KVOI_FUZZ_CHECK(header.headerFlags() == record.flags);
    KVOI_FUZZ_CHECK(header.bridgeReturnCode() == record.bridgeReturnCode);
    KVOI_FUZZ_CHECK(header.bridgeCompletionCode() == record.bridgeCompletionCode);
    KVOI_FUZZ_CHECK(header.bridgeReasonCode() == record.bridgeReasonCode);
    KVOI_FUZZ_CHECK(header.UOWControl() == record.UOWControl);
    KVOI_FUZZ_CHECK(header.getWaitInterval() == record.getWaitInterval);
    KVOI_FUZZ_CHECK(header.linkType() == record.linkType);
    KVOI_FUZZ_CHECK(header.outputDataLength() == record.outputDataLength);
    KVOI_FUZZ_CHECK(header.facilityKeepTime() == record.facilityKeepTime);
    KVOI_FUZZ_CHECK(header.ADSDescriptor() == record.ADSDescriptor);
    KVOI_FUZZ_CHECK(header.conversationalTask() == record.conversationalTask);
    KVOI_FUZZ_CHECK(header.taskEndStatus() == record.taskEndStatus);
    // These two fields are compared for the full record only, since a version 1 record does not
    // supply them.
    if (length == sizeof record) {
      KVOI_FUZZ_CHECK(header.cursorPosition() == record.cursorPosition);
      KVOI_FUZZ_CHECK(header.bridgeErrorOffset() == record.bridgeErrorOffset);
    }
    KVOI_FUZZ_CHECK(bytesOf(header.facilityToken()) ==
                    std::string(reinterpret_cast<const char*>(record.facilityToken), 8));
    text(header.format());
    text(header.function());
    text(header.bridgeAbendCode());
    text(header.authenticator());
    text(header.replyToFormat());
    text(header.transactionIdentifier());
    text(header.facilityLike());
    text(header.attentionIdentifier());
    text(header.startCode());
    text(header.bridgeCancelCode());
    text(header.nextTransactionIdentifier());
  }
  // A version-1 record is written as the 164 bytes it was read as. The
  // structure length goes out as the length of the version written, whatever
  // the field held.
  static void roundTrip(const KvoTih& header, const unsigned char* wire, unsigned length) {
    std::string expected = normalisedWire<KvoTih>(wire, length);
    unsigned char lengthField[4];
    store32(lengthField, length);
    // The count of 4 is needed because the length contains zero bytes, at which a plain C string
    // would end.
    expected.replace(offsetof(KVTIH, structureLength), 4, reinterpret_cast<char*>(lengthField), 4);
    roundTripTo(header, expected);
  }
};

bool readChecked(KvoMsg& message, KvoTih& item, const Input& input) {
  return readCheckedAs(message, item, input);
}

void checkChainRead(const BeforeRead& before, const KvoMsg& message, KvoTih& item, bool read) {
  checkChainReadAs(before, message, item, read);
}

} // namespace kvoi_fuzz
