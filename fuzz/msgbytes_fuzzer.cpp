// Reads arbitrary bytes as a whole message (KvoMsgBytes: the 364-byte
// descriptor, then the data), copied into a message that holds data of its
// own and adopted in place by another, then walks the chain of each with the
// chain reader. Bytes that do not start with a readable descriptor must fail
// with the reason that says why and leave the message exactly as it was;
// readable ones must give the same message both ways, write back to the same
// bytes, and walk alike, item after item within the data.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <kvoi/kvoi.hpp>

#include "check.hpp"
#include "fuzz_input.hpp"
#include "value_checks.hpp"

namespace {

using namespace kvoi_fuzz;

// Why bytes cannot be read, by the rules of a message's bytes; 0 when they can.
long expectedReason(const char* bytes, std::size_t size) {
  if (size < KVMD_LENGTH) {
    return KVRC_INSUFFICIENT_DATA;
  }
  if (std::memcmp(bytes, "MD  ", 4) != 0) {
    return KVRC_STRUCTURE_ID_MISMATCH;
  }
  const std::int32_t version =
      static_cast<std::int32_t>(load32(reinterpret_cast<const unsigned char*>(bytes) + 4));
  return version == 1 || version == 2 ? KVRC_NONE : KVRC_VERSION_NOT_SUPPORTED;
}

// Everything of a message that a read may change.
std::string stateOf(const KvoMsg& message) {
  checkMessage(message);
  return std::string(reinterpret_cast<const char*>(message.KVMD()), KVMD_LENGTH) + "|" +
         messageBytes(message) + "|" + std::to_string(message.dataOffset()) + "|" +
         std::to_string(message.bufferLength()) + "|" +
         std::to_string(message.automaticBuffer()) + "|" +
         std::to_string(message.completionCode()) + "|" + std::to_string(message.reasonCode());
}

// The walk of a message's chain from offset 0, as text; each item must start
// where the one before ended.
std::string walk(KvoMsg& message) {
  std::string seen;
  KvoChain chain(0);
  unsigned end = 0;
  const std::size_t steps = message.messageLength() / 84 + 2;
  for (std::size_t step = 0; chain.next(message); ++step) {
    KVOI_FUZZ_CHECK(step < steps);
    KVOI_FUZZ_CHECK_EQ(chain.offset(), end);
    end += chain.length();
    KVOI_FUZZ_CHECK(end <= message.messageLength());
    KVOI_FUZZ_CHECK_EQ(message.dataOffset(), end);
    checkCodes(*chain.item());
    seen += std::string(chain.format(), 8) + "@" + std::to_string(chain.offset()) + " ";
  }
  checkMessage(message);
  if (chain.failed()) {
    KVOI_FUZZ_CHECK_EQ(chain.offset(), end);
    KVOI_FUZZ_CHECK_EQ(message.dataOffset(), end);
    KVOI_FUZZ_CHECK(chain.completionCode() == KVCC_FAILED);
    seen += "failed " + std::to_string(chain.reasonCode());
  }
  return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const unsigned length = static_cast<unsigned>(size);
  const long reason = expectedReason(bytes, size);

  KvoMsg copied;
  KvoStr previous("data the message held before");
  KVOI_FUZZ_CHECK(copied.writeItem(previous));
  copied.setCodes(KVCC_WARNING, KVRC_DATA_TRUNCATED);
  char small[8] = {};
  KvoMsg adopted;
  KVOI_FUZZ_CHECK(adopted.useFullBuffer(small, sizeof small));
  const std::string copiedBefore = stateOf(copied);
  const std::string adoptedBefore = stateOf(adopted);

  KvoMsgBytes reader;
  const bool read = reader.read(bytes, length, copied);
  KvoMsgBytes adopter;
  const bool adoptedOk = adopter.adopt(bytes, length, adopted);
  KVOI_FUZZ_CHECK(read == (reason == KVRC_NONE) && adoptedOk == read);
  if (!read) {
    KVOI_FUZZ_CHECK(reader.completionCode() == KVCC_FAILED && reader.reasonCode() == reason);
    KVOI_FUZZ_CHECK(sameCodes(reader, adopter));
    KVOI_FUZZ_CHECK(stateOf(copied) == copiedBefore);
    KVOI_FUZZ_CHECK(stateOf(adopted) == adoptedBefore);
    return 0;
  }
  KVOI_FUZZ_CHECK(reader.completionCode() == KVCC_OK && adopter.completionCode() == KVCC_OK);
  const std::string original(bytes, size);
  for (const KvoMsg* message : {&copied, &adopted}) {
    KVOI_FUZZ_CHECK(message->dataOffset() == 0);
    KVOI_FUZZ_CHECK(std::memcmp(message->KVMD(), bytes, KVMD_LENGTH) == 0);
    KVOI_FUZZ_CHECK(messageBytes(*message) == original.substr(KVMD_LENGTH));
    KvoMsgBytes writer;
    KVOI_FUZZ_CHECK(writer.write(*message));
    KVOI_FUZZ_CHECK(writer.length() == length && std::memcmp(writer.bytes(), bytes, size) == 0);
  }
  KVOI_FUZZ_CHECK(copied.completionCode() == KVCC_WARNING);
  KVOI_FUZZ_CHECK(adopted.messageLength() == 0 ||
                  adopted.bufferPointer() == bytes + KVMD_LENGTH);
  KVOI_FUZZ_CHECK(walk(copied) == walk(adopted));
  return 0;
}
