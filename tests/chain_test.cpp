/*
 * Builds messages by putting headers in front of a string, then reads them back by the format each
 * step exposes. Writing a header moves the message's format, encoding and character set into that
 * header and makes the message describe the header instead; reading one hands them back. A loop
 * can therefore follow the formats inward without knowing the chain beforehand. The first test
 * stacks two headers of one class, the second one of each of five classes and also checks the raw
 * bytes at fixed offsets.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <kvoi/kvodlh.hpp>
#include <kvoi/kvohih.hpp>
#include <kvoi/kvomsg.hpp>
#include <kvoi/kvorfh.hpp>
#include <kvoi/kvostr.hpp>
#include <kvoi/kvotih.hpp>
#include <kvoi/kvowih.hpp>

#include "support/message_fixture.hpp"

// A chain of headers is built from the inside out and read by the application
// from the outside in: it looks at the format that the message shows and reads
// the item of that kind, until the format names application data.

namespace {

using kvoi_test::text;

// Leaves format, encoding and character set alone, because writeItem fills them from the message
// that the header is put in front of.
KvoDlh deadLetter(const char* queue, const char* queueManager, long putApplicationType,
                  const char* putApplicationName, const char* putDate, const char* putTime) {
  KvoDlh header;
  header.setDestinationQueueName(queue);
  header.setDestinationQueueManagerName(queueManager);
  header.setPutApplicationType(putApplicationType);
  header.setPutApplicationName(putApplicationName);
  header.setPutDate(putDate);
  header.setPutTime(putTime);
  return header;
}

// Call it only after written has gone through writeItem: the format, encoding and character set
// compared at the end are stored in the written object by that call. EXPECT rather than ASSERT
// lets one run show every field that differs.
void expectSameDeadLetter(const KvoDlh& read, const KvoDlh& written) {
  EXPECT_EQ(text(read.destinationQueueName()), text(written.destinationQueueName()));
  EXPECT_EQ(text(read.destinationQueueManagerName()), text(written.destinationQueueManagerName()));
  EXPECT_EQ(read.putApplicationType(), written.putApplicationType());
  EXPECT_EQ(text(read.putApplicationName()), text(written.putApplicationName()));
  EXPECT_EQ(text(read.putDate()), text(written.putDate()));
  EXPECT_EQ(text(read.putTime()), text(written.putTime()));
  EXPECT_EQ(text(read.format()), text(written.format()));
  EXPECT_EQ(read.encoding(), written.encoding());
  EXPECT_EQ(read.characterSet(), written.characterSet());
}

TEST(Chain, HeadersAreReadOutermostFirstBackToTheApplicationData) {
  KvoMsg message;
  KvoStr payload("order 4711: 3 crates");
  ASSERT_TRUE(message.writeItem(payload));
  // The application's text is in another character set and encoding; the
  // chain must carry that description to its end.
  message.setEncoding(273);
  message.setCharacterSet(850);

  // Both headers are of one class, so every field gets a different value in each; a swapped order
  // could not pass unnoticed.
  KvoDlh first = deadLetter("ORDERS.IN", "QM.SOUTH", 6, "orderentry", "20261222", "09150000");
  KvoDlh second = deadLetter("ORDERS.RETRY", "QM.NORTH", 11, "retrier", "20261223", "10300000");
  ASSERT_TRUE(message.writeItem(first));
  ASSERT_TRUE(message.writeItem(second));
  // Reading starts at the data offset, so it goes back to the outermost header first.
  ASSERT_TRUE(message.setDataOffset(0));

  std::vector<KvoDlh> deadLetters;
  KvoStr received;
  bool atApplicationData = false;
  while (!atApplicationData) {
    // Formats are compared at their full width of eight characters, trailing blanks included.
    if (message.formatIs("KVDEAD  ")) {
      KvoDlh header;
      ASSERT_TRUE(message.readItem(header));
      deadLetters.push_back(header);
    } else if (message.formatIs("KVSTR   ")) {
      ASSERT_TRUE(message.readItem(received));
      atApplicationData = true;
    } else {
      // FAIL leaves the test here; without that the loop would repeat forever, since nothing was
      // read and the format stays the same.
      FAIL() << "no item for the format \"" << text(message.format()) << "\"";
    }
  }

  // An assertion, because the lines below index both elements.
  ASSERT_EQ(deadLetters.size(), 2u);
  expectSameDeadLetter(deadLetters[0], second);
  expectSameDeadLetter(deadLetters[1], first);
  EXPECT_EQ(text(deadLetters[0].format()), "KVDEAD  ");
  EXPECT_EQ(text(deadLetters[1].format()), "KVSTR   ");
  EXPECT_EQ(text(received), "order 4711: 3 crates");
  EXPECT_EQ(text(message.format()), "KVSTR   ");
  EXPECT_EQ(message.encoding(), 273);
  EXPECT_EQ(message.characterSet(), 850);
  EXPECT_EQ(message.dataLength(), 0u);
}

// One header of every class over a string: each goes in front of the one
// before, and reading by the format that the message shows meets them in the
// opposite order, every format field naming the item inside it.
TEST(Chain, EveryHeaderClassOverAStringIsReadBackInOrder) {
  KvoMsg message;
  KvoStr payload("order 4711: 3 crates");
  ASSERT_TRUE(message.writeItem(payload));
  // Set before any header is written, so that the innermost header is the one that takes over 273
  // and 850.
  message.setEncoding(273);
  message.setCharacterSet(850);

  KvoDlh dead = deadLetter("ORDERS.IN", "QM.SOUTH", 6, "orderentry", "20261222", "09150000");
  KvoHih bridge;
  bridge.setLogicalTerminalOverride("LTERM01");
  KvoWih work;
  work.setServiceName("ORDERS");
  work.setHeaderFlags(2);
  KvoRfh reference;
  reference.setDestinationName("orders/4711");
  KvoTih transaction;
  transaction.setVersion(1);
  transaction.setTransactionIdentifier("ORDR");
  // Innermost first.
  KvoHdr* const written[] = {&dead, &bridge, &work, &reference, &transaction};
  for (KvoHdr* header : written) {
    ASSERT_TRUE(message.writeItem(*header));
  }

  const char* data = message.bufferPointer();
  // Outermost first: transaction 164, reference 119 (108 fixed bytes and the 11 of its name), work
  // 120, bridge 84, dead letter 172, text 20, together 679. It is an assertion because the offsets
  // below rely on it.
  ASSERT_EQ(message.messageLength(), 164u + 119u + 120u + 84u + 172u + 20u);
  EXPECT_EQ(std::string(data, 4), "TIH ");
  EXPECT_EQ(std::string(data + 164, 4), "RMH ");
  EXPECT_EQ(std::string(data + 164 + 108, 11), "orders/4711");
  // Now at byte 283, the work header; the bridge header follows at 403, the dead letter at 487 and
  // the text at 659.
  data += 164 + 119;
  EXPECT_EQ(std::string(data, 4), "WIH ");
  EXPECT_EQ(std::string(data + 120, 4), "HIH ");
  EXPECT_EQ(std::string(data + 120 + 84, 4), "DLH ");
  EXPECT_EQ(std::string(data + 120 + 84 + 172, 20), "order 4711: 3 crates");

  KvoDlh readDeadLetter;
  KvoHih readBridge;
  KvoWih readWork;
  KvoRfh readReference;
  KvoTih readTransaction;
  // Pairs a format with the object that reads it, held by base class so that one loop serves all
  // five. The lookup goes by format, so the order of the table does not matter.
  struct Reader {
    const char* format;
    KvoHdr* header;
  };
  const Reader readers[] = {
      {"KVDEAD  ", &readDeadLetter}, {"KVHLX   ", &readBridge}, {"KVHWIH  ", &readWork},
      {"KVHREF  ", &readReference}, {"KVTXRN  ", &readTransaction}};
  ASSERT_TRUE(message.setDataOffset(0));
  std::vector<std::string> formatsRead;
  while (!message.formatIs("KVSTR   ")) {
    // Five passes are expected; the limit ends the test if the format never becomes that of the
    // string.
    ASSERT_LT(formatsRead.size(), 10u);
    const Reader* reader = nullptr;
    for (const Reader& candidate : readers) {
      if (message.formatIs(candidate.format)) {
        reader = &candidate;
      }
    }
    ASSERT_NE(reader, nullptr) << "no header for the format \"" << text(message.format()) << "\"";
    formatsRead.push_back(reader->format);
    ASSERT_TRUE(message.readItem(*reader->header));
  }
  KvoStr received;
  ASSERT_TRUE(message.readItem(received));

  EXPECT_EQ(formatsRead, (std::vector<std::string>{"KVTXRN  ", "KVHREF  ", "KVHWIH  ", "KVHLX   ",
                                                   "KVDEAD  "}));
  EXPECT_EQ(text(readTransaction.format()), "KVHREF  ");
  EXPECT_EQ(text(readReference.format()), "KVHWIH  ");
  EXPECT_EQ(text(readWork.format()), "KVHLX   ");
  EXPECT_EQ(text(readBridge.format()), "KVDEAD  ");
  EXPECT_EQ(text(readDeadLetter.format()), "KVSTR   ");
  for (const Reader& reader : readers) {
    SCOPED_TRACE(reader.format);
    // Only the dead-letter header lies directly on the text and carries its 273 and 850. The other
    // four each describe a header, hence 546 and 0.
    const bool inner = reader.header == &readDeadLetter;
    EXPECT_EQ(reader.header->encoding(), inner ? 273 : 546);
    EXPECT_EQ(reader.header->characterSet(), inner ? 850 : 0);
  }
  expectSameDeadLetter(readDeadLetter, dead);
  EXPECT_EQ(text(readBridge.logicalTerminalOverride()), "LTERM01");
  // This field comes back padded with blanks to 32 characters, 6 of name and 26 blanks, unlike the
  // terminal override above.
  EXPECT_EQ(text(readWork.serviceName()), "ORDERS" + std::string(26, ' '));
  EXPECT_EQ(readWork.headerFlags(), 2);
  EXPECT_EQ(text(readReference.destinationName()), "orders/4711");
  EXPECT_EQ(readTransaction.version(), 1);
  EXPECT_EQ(text(readTransaction.transactionIdentifier()), "ORDR");
  EXPECT_EQ(text(received), "order 4711: 3 crates");
  EXPECT_EQ(text(message.format()), "KVSTR   ");
  EXPECT_EQ(message.encoding(), 273);
  EXPECT_EQ(message.characterSet(), 850);
  // Nothing is left behind the data pointer: headers and text were consumed to the last byte.
  EXPECT_EQ(message.dataLength(), 0u);
}

} // namespace
