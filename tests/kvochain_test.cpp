/*
 * Builds messages by writing the application data first and then headers in front of it, and walks
 * them with the chain reader. Writing a header moves the message's format, encoding and character
 * set into the header, and reading it hands them back to the message, which is how next finds the
 * kind of the following item. At the end the message describes the application data again. Because
 * next returns false both at the end and on an error, failed has to be asked after the loop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <kvoi/kvobin.hpp>
#include <kvoi/kvochain.hpp>
#include <kvoi/kvodlh.hpp>
#include <kvoi/kvohih.hpp>
#include <kvoi/kvomsg.hpp>
#include <kvoi/kvorfh.hpp>
#include <kvoi/kvostr.hpp>
#include <kvoi/kvotih.hpp>
#include <kvoi/kvotrg.hpp>
#include <kvoi/kvowih.hpp>

#include "support/message_fixture.hpp"

// A chain of headers is built from the inside out and read from the outside
// in: the chain reader looks at the format that the message shows and reads
// the item of that kind, until the format names application data.

namespace {

using kvoi_test::text;

// Format, encoding and character set are left unset here, since writeItem fills them from the
// message that the header is put in front of.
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

// Includes the three description fields, which the written header received when it was put into
// the message.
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

TEST(KvoChain, HeadersAreReadOutermostFirstBackToTheApplicationData) {
  KvoMsg message;
  KvoStr payload("order 4711: 3 crates");
  ASSERT_TRUE(message.writeItem(payload));
  // The application's text is in another character set and encoding; the
  // chain must carry that description to its end.
  message.setEncoding(273);
  message.setCharacterSet(850);

  // Written first, this header ends up next to the text; the second goes in front of it and is the
  // first to be read.
  KvoDlh first = deadLetter("ORDERS.IN", "QM.SOUTH", 6, "orderentry", "20261222", "09150000");
  KvoDlh second = deadLetter("ORDERS.RETRY", "QM.NORTH", 11, "retrier", "20261223", "10300000");
  ASSERT_TRUE(message.writeItem(first));
  ASSERT_TRUE(message.writeItem(second));
  ASSERT_TRUE(message.setDataOffset(0));

  // Headers and text are copied out during the walk so that they can be compared after the chain
  // has moved on.
  std::vector<KvoDlh> deadLetters;
  KvoStr received;
  // The argument is the offset at which the first call of next begins.
  KvoChain chain(0);
  while (chain.next(message)) {
    if (const KvoDlh* header = chain.itemAs<KvoDlh>()) {
      deadLetters.push_back(*header);
    } else if (const KvoStr* string = chain.itemAs<KvoStr>()) {
      received = *string;
    } else {
      // FAIL leaves the test at once, so an unexpected item cannot keep the loop going.
      FAIL() << "an item of the format \"" << chain.format() << "\"";
    }
  }
  ASSERT_FALSE(chain.failed()) << chain.reasonCode();

  ASSERT_EQ(deadLetters.size(), 2u);
  expectSameDeadLetter(deadLetters[0], second);
  expectSameDeadLetter(deadLetters[1], first);
  // A header names what lies behind it: the outer one names the inner dead-letter header, the
  // inner one the string.
  EXPECT_EQ(text(deadLetters[0].format()), "KVDEAD  ");
  EXPECT_EQ(text(deadLetters[1].format()), "KVSTR   ");
  EXPECT_EQ(text(received), "order 4711: 3 crates");
  // The values set by hand before the headers were written are back, having been stored in the
  // innermost header.
  EXPECT_EQ(text(message.format()), "KVSTR   ");
  EXPECT_EQ(message.encoding(), 273);
  EXPECT_EQ(message.characterSet(), 850);
  EXPECT_EQ(message.dataLength(), 0u);
}

// One header of every class over a string: each goes in front of the one
// before, and reading by the format that the message shows meets them in the
// opposite order, every format field naming the item inside it.
TEST(KvoChain, EveryHeaderClassOverAStringIsReadBackInOrder) {
  KvoMsg message;
  KvoStr payload("order 4711: 3 crates");
  ASSERT_TRUE(message.writeItem(payload));
  message.setEncoding(273);
  message.setCharacterSet(850);

  KvoDlh dead = deadLetter("ORDERS.IN", "QM.SOUTH", 6, "orderentry", "20261222", "09150000");
  KvoHih bridge;
  bridge.setLogicalTerminalOverride("LTERM01");
  KvoWih work;
  work.setServiceName("ORDERS");
  work.setHeaderFlags(2);
  // The name follows the fixed 108 bytes without padding: 108 + 11 gives the 119 bytes expected
  // below.
  KvoRfh reference;
  reference.setDestinationName("orders/4711");
  KvoTih transaction;
  // The 164 bytes expected for this header below go with version 1.
  ASSERT_TRUE(transaction.setVersion(1));
  ASSERT_TRUE(transaction.setTransactionIdentifier("ORDR"));
  // Innermost first.
  KvoHdr* const written[] = {&dead, &bridge, &work, &reference, &transaction};
  for (KvoHdr* header : written) {
    ASSERT_TRUE(message.writeItem(*header));
  }

  // Fetched after the last write, because a write that makes the buffer grow would leave an
  // earlier pointer stale.
  const char* data = message.bufferPointer();
  // The lengths stand in reading order, outermost first, and add up to 679.
  ASSERT_EQ(message.messageLength(), 164u + 119u + 120u + 84u + 172u + 20u);
  EXPECT_EQ(std::string(data, 4), "TIH ");
  EXPECT_EQ(std::string(data + 164, 4), "RMH ");
  // The name is behind the outer header's 164 bytes and the reference header's own 108, at byte
  // 272.
  EXPECT_EQ(std::string(data + 164 + 108, 11), "orders/4711");
  // Skips the two outer headers, so the remaining positions count from byte 283.
  data += 164 + 119;
  EXPECT_EQ(std::string(data, 4), "WIH ");
  EXPECT_EQ(std::string(data + 120, 4), "HIH ");
  EXPECT_EQ(std::string(data + 120 + 84, 4), "DLH ");
  EXPECT_EQ(std::string(data + 120 + 84 + 172, 20), "order 4711: 3 crates");

  // Each header as it is read: the format it names, then its description of
  // the data behind it.
  std::vector<std::string> formatsRead;
  std::vector<unsigned> offsets;
  std::vector<std::string> described;
  KvoStr received;
  KvoChain chain(0);
  while (chain.next(message)) {
    ASSERT_TRUE(chain.formatKnown());
    formatsRead.push_back(chain.format());
    offsets.push_back(chain.offset());
    // Asking for the base class matches all five headers but not the string, so this list gets
    // five entries while the formats and offsets get six.
    if (const KvoHdr* header = chain.itemAs<KvoHdr>()) {
      described.push_back(text(header->format()) + " " + std::to_string(header->encoding()) +
                          " " + std::to_string(header->characterSet()));
    }
    // A separate chain of tests on the concrete class, since the item has already matched as a
    // plain header.
    if (const KvoTih* header = chain.itemAs<KvoTih>()) {
      EXPECT_EQ(header->version(), 1);
      EXPECT_EQ(text(header->transactionIdentifier()), "ORDR");
    } else if (const KvoRfh* header = chain.itemAs<KvoRfh>()) {
      EXPECT_EQ(text(header->destinationName()), "orders/4711");
    } else if (const KvoWih* header = chain.itemAs<KvoWih>()) {
      // The service name comes back padded with blanks to 32 characters, 6 + 26.
      EXPECT_EQ(text(header->serviceName()), "ORDERS" + std::string(26, ' '));
      EXPECT_EQ(header->headerFlags(), 2);
    } else if (const KvoHih* header = chain.itemAs<KvoHih>()) {
      EXPECT_EQ(text(header->logicalTerminalOverride()), "LTERM01");
    } else if (const KvoDlh* header = chain.itemAs<KvoDlh>()) {
      expectSameDeadLetter(*header, dead);
    } else if (const KvoStr* string = chain.itemAs<KvoStr>()) {
      received = *string;
    }
  }
  ASSERT_FALSE(chain.failed()) << chain.reasonCode();

  EXPECT_EQ(formatsRead, (std::vector<std::string>{"KVTXRN  ", "KVHREF  ", "KVHWIH  ", "KVHLX   ",
                                                   "KVDEAD  ", "KVSTR   "}));
  // Running sums of the lengths: 0, 164, 283, 403, 487 and 659.
  EXPECT_EQ(offsets, (std::vector<unsigned>{0, 164, 164 + 119, 164 + 119 + 120,
                                            164 + 119 + 120 + 84, 164 + 119 + 120 + 84 + 172}));
  // A header written in front of another describes that header's own data, hence 546 and 0 four
  // times. The application's 273 and 850 sit just in the innermost one.
  EXPECT_EQ(described, (std::vector<std::string>{"KVHREF   546 0", "KVHWIH   546 0",
                                                 "KVHLX    546 0", "KVDEAD   546 0",
                                                 "KVSTR    273 850"}));
  EXPECT_EQ(text(received), "order 4711: 3 crates");
  EXPECT_EQ(text(message.format()), "KVSTR   ");
  EXPECT_EQ(message.encoding(), 273);
  EXPECT_EQ(message.characterSet(), 850);
  EXPECT_EQ(message.dataLength(), 0u);
}

// The application data that ends a chain, of every data class and of a
// format no class reads, behind a dead-letter header.
TEST(KvoChain, EndsAtTheApplicationDataWhateverItsClass) {
  KvoTrg trigger;
  trigger.setQueueName("ORDERS.INITQ");
  const unsigned char raw[] = {0, 1, 2, 3};
  KvoBin bytes(raw, sizeof raw);
  KvoStr string("order 4711");
  KvoBin unknown(raw, sizeof raw);
  // Length is what the data itself occupies; known tells whether a class reads the format.
  const struct {
    const char* name;
    KvoItm* data;
    const char* format;
    unsigned length;
    bool known;
  } cases[] = {
      {"string", &string, "KVSTR   ", 10, true},
      {"bytes", &bytes, "        ", 4, true},
      {"trigger", &trigger, "KVTRIG  ", 684, true},
      {"unknown", &unknown, "ORDERS  ", 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KvoMsg message;
    ASSERT_TRUE(message.writeItem(*c.data));
    // Must come before the header is written, because the header takes its format from the
    // message. In the last case it replaces the blank format of the byte string with one that no
    // class claims.
    message.setFormat(c.format);
    KvoDlh header;
    ASSERT_TRUE(message.writeItem(header));
    // A byte after the data: only the trigger message leaves it unread.
    ASSERT_TRUE(message.write(1, "!"));

    KvoChain chain(0);
    ASSERT_TRUE(chain.next(message));
    EXPECT_NE(chain.itemAs<KvoDlh>(), nullptr);
    ASSERT_TRUE(chain.next(message));
    EXPECT_EQ(std::string(chain.format()), c.format);
    EXPECT_EQ(chain.formatKnown(), c.known);
    // The dead-letter header takes 172 bytes, so the data starts there in each case.
    EXPECT_EQ(chain.offset(), 172u);
    // A trigger message has a fixed length of 684 and stops before the added byte. The others take
    // everything to the end: 10 + 1 for the string, 4 + 1 for the bytes.
    const bool trailing = chain.itemAs<KvoTrg>() != nullptr;
    EXPECT_EQ(chain.length(), c.length + (trailing ? 0 : 1));
    if (const KvoBin* read = chain.itemAs<KvoBin>()) {
      // The length 5 is given because the literal starts with a zero.
      EXPECT_EQ(kvoi_test::contents(*read), std::string("\0\1\2\3!", 5));
    }
    // Reaching the end must not discard the last item, so the same pointer is expected after next
    // has returned false.
    const KvoItm* last = chain.item();
    EXPECT_FALSE(chain.next(message));
    EXPECT_FALSE(chain.failed());
    EXPECT_EQ(chain.item(), last);
    EXPECT_EQ(message.dataLength(), trailing ? 1u : 0u);
  }
}

TEST(KvoChain, StartsAtItsOffsetAndReadsAnEmptyMessageAsEmptyBytes) {
  KvoMsg message;
  KvoStr string("order 4711");
  ASSERT_TRUE(message.writeItem(string));
  // Starting at byte 3 skips "ord". The format still says string, so the rest is read as one.
  KvoChain fromThird(3);
  ASSERT_TRUE(fromThird.next(message));
  EXPECT_EQ(text(*fromThird.itemAs<KvoStr>()), "er 4711");
  EXPECT_EQ(fromThird.offset(), 3u);

  // One past the ten bytes of the message. Setting a message's data offset that far would lengthen
  // it, so the length is checked afterwards to show that the chain refused instead.
  KvoChain pastTheEnd(11);
  EXPECT_FALSE(pastTheEnd.next(message));
  EXPECT_TRUE(pastTheEnd.failed());
  EXPECT_EQ(pastTheEnd.item(), nullptr);
  EXPECT_TRUE(kvoi_test::hasCodes(pastTheEnd, KVCC_FAILED, KVRC_INSUFFICIENT_DATA));
  EXPECT_EQ(message.messageLength(), 10u);

  // An empty message yields one item, an empty byte string, before the walk ends. A loop over next
  // therefore runs once, not zero times.
  KvoMsg empty;
  KvoChain chain(0);
  ASSERT_TRUE(chain.next(empty));
  ASSERT_NE(chain.itemAs<KvoBin>(), nullptr);
  EXPECT_EQ(chain.itemAs<KvoBin>()->dataLength(), 0u);
  EXPECT_FALSE(chain.next(empty));
  EXPECT_FALSE(chain.failed());
}

// The walk stops at the first item that cannot be read, with that item, its
// offset and its codes, and the data pointer on it.
TEST(KvoChain, StopsAtTheFirstItemThatCannotBeRead) {
  KvoMsg message;
  KvoStr string("order 4711");
  KvoDlh inner;
  // Without names this header has just its fixed 108 bytes, which puts the dead-letter header at
  // offset 108.
  KvoRfh outer;
  ASSERT_TRUE(message.writeItem(string));
  ASSERT_TRUE(message.writeItem(inner));
  ASSERT_TRUE(message.writeItem(outer));
  // The dead-letter header's identifier, behind the 108-byte reference header.
  message.bufferPointer()[108] = 'X';

  KvoChain chain(0);
  ASSERT_TRUE(chain.next(message));
  EXPECT_NE(chain.itemAs<KvoRfh>(), nullptr);
  EXPECT_FALSE(chain.next(message));
  EXPECT_TRUE(chain.failed());
  // The item that failed stays available, so a caller can see which class was tried. Its codes and
  // the chain's are the same.
  ASSERT_NE(chain.itemAs<KvoDlh>(), nullptr);
  EXPECT_TRUE(kvoi_test::hasCodes(*chain.item(), KVCC_FAILED, KVRC_STRUCTURE_ID_MISMATCH));
  EXPECT_TRUE(kvoi_test::hasCodes(chain, KVCC_FAILED, KVRC_STRUCTURE_ID_MISMATCH));
  EXPECT_EQ(chain.offset(), 108u);
  // Zero, as none of the item's bytes were consumed.
  EXPECT_EQ(chain.length(), 0u);
  EXPECT_EQ(std::string(chain.format()), "KVDEAD  ");
  EXPECT_EQ(message.dataOffset(), 108u);
  // After a failure the chain stays stopped: a further call returns false and does not move the
  // data pointer past the bad header.
  EXPECT_FALSE(chain.next(message));
  EXPECT_EQ(message.dataOffset(), 108u);
}

} // namespace
