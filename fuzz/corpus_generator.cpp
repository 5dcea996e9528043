// Writes the seed corpus of the fuzz targets: one file per valid message of
// every item and of chains of headers, in the input layout of fuzz_input.hpp,
// and a few whole messages as their bytes (message-*: the descriptor, then the
// data, as KvoMsgBytes writes them), built with the library itself.
// Usage: corpus_generator DIRECTORY
//
// The committed seeds in fuzz/corpus/seeds are this program's output; run it
// again into that directory when an item's wire format changes.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <kvoi/kvoi.hpp>

#include "fuzz_input.hpp"

namespace {

using kvoi_fuzz::Description;

std::string directory;
int failures = 0;

void fail(const std::string& what) {
  std::fprintf(stderr, "corpus_generator: %s\n", what.c_str());
  ++failures;
}

std::string bytesOf(const KvoMsg& message) {
  return message.messageLength() == 0
             ? std::string()
             : std::string(message.bufferPointer(), message.messageLength());
}

std::string formatOf(const KvoMsg& message) { return std::string(message.KVMD()->format, 8); }

// Writes the message as it stands, data pointer and description included.
void seed(const std::string& name, const KvoMsg& message, unsigned char options = 0,
          unsigned char state = 0, const std::string& descriptor = std::string()) {
  const std::string format = formatOf(message);
  Description description;
  description.format = format.c_str();
  description.encoding = message.encoding();
  description.characterSet = message.characterSet();
  description.dataOffset = message.dataOffset();
  description.options = options;
  description.state = state;
  std::ofstream out(directory + "/" + name, std::ios::binary);
  out << kvoi_fuzz::encode(description, bytesOf(message), descriptor);
  if (!out) {
    fail("cannot write " + name);
  }
}

// The message as it arrives: data pointer at the start.
void seedFromStart(const std::string& name, KvoMsg& message, unsigned char options = 0,
                   unsigned char state = 0) {
  if (!message.setDataOffset(0)) {
    fail("cannot rewind " + name);
  }
  seed(name, message, options, state);
}

void write(KvoMsg& message, KvoItm& item, const char* what) {
  if (!message.writeItem(item)) {
    fail(std::string("cannot write ") + what);
  }
}

KvoStr applicationText() { return KvoStr("order 4711: 3 crates, deliver by Friday"); }

KvoBin applicationBytes() {
  static const unsigned char bytes[] = {0x00, 0x01, 0x02, 0xfe, 0xff, 0x00, 0x7f, 0x80};
  return KvoBin(bytes, sizeof bytes);
}

KvoTrg trigger() {
  KvoTrg item;
  item.setQueueName("ORDERS.INITQ");
  item.setProcessName("ORDER.PROCESS");
  item.setTriggerData("start the order entry");
  item.setApplicationType(11);
  item.setApplicationId("/opt/orders/bin/entry");
  item.setEnvironmentData("ORDERS_ENV=production");
  item.setUserData("user data for the entry program");
  return item;
}

KvoDlh deadLetter() {
  KvoDlh header;
  header.setDestinationQueueName("ORDERS.IN");
  header.setDestinationQueueManagerName("QM.SOUTH");
  header.setPutApplicationType(6);
  header.setPutApplicationName("orderentry");
  header.setPutDate("20261222");
  header.setPutTime("09150000");
  return header;
}

KvoTih bridgeHeader(long version) {
  KvoTih header;
  if (!header.setVersion(version)) {
    fail("bridge header version");
  }
  header.setUOWControl(17);
  header.setGetWaitInterval(5000);
  if (!header.setTransactionIdentifier("ORD1") || !header.setAuthenticator("secret") ||
      !header.setReplyToFormat("KVSTR")) {
    fail("bridge header texts");
  }
  header.setCursorPosition(42);
  static const unsigned char token[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  header.setFacilityToken(token);
  return header;
}

KvoHih databaseHeader() {
  KvoHih header;
  header.setLogicalTerminalOverride("LTERM1");
  header.setMessageFormatServicesMapName("MAP01");
  header.setReplyToFormat("KVSTR");
  header.setAuthenticator("pass");
  static const unsigned char id[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
  header.setTransactionInstanceId(id);
  return header;
}

KvoWih workHeader() {
  KvoWih header;
  header.setServiceName("order.service");
  header.setServiceStep("step2");
  static const unsigned char token[16] = {0xa, 0xb, 0xc, 0xd, 0xe, 0xf, 0, 1,
                                          2,   3,   4,   5,   6,   7,   8, 9};
  header.setMessageToken(token);
  header.setHeaderFlags(3);
  return header;
}

KvoRfh referenceHeader(bool withTexts) {
  KvoRfh header;
  header.setReferenceType("FILE");
  if (withTexts) {
    header.setSourceEnvironment("host-a");
    header.setSourceName("/data/orders/4711.xml");
    header.setDestinationEnvironment("host-b");
    header.setDestinationName("/incoming/4711.xml");
  }
  static const unsigned char id[24] = {1, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144};
  header.setInstanceId(id);
  return header;
}

void dataItems() {
  KvoMsg message;
  KvoBin bytes = applicationBytes();
  write(message, bytes, "bytes");
  seedFromStart("bin", message);

  KvoStr string = applicationText();
  write(message, string, "string");
  seedFromStart("str", message);
  seedFromStart("str-reader-with-text-and-codes", message, 0,
                kvoi_fuzz::kReaderHasTexts | kvoi_fuzz::kReaderHasCodes);

  KvoTrg item = trigger();
  write(message, item, "trigger");
  seedFromStart("trg", message);
}

// Each header in front of a string, and in front of the other data items.
template <class Header>
void overData(const std::string& name, Header header) {
  KvoMsg message;
  KvoStr string = applicationText();
  write(message, string, "string");
  Header copy(header);
  write(message, copy, name.c_str());
  seedFromStart(name + "-str", message);

  KvoMsg overBytes;
  KvoBin bytes = applicationBytes();
  write(overBytes, bytes, "bytes");
  Header another(header);
  write(overBytes, another, name.c_str());
  seedFromStart(name + "-bin", overBytes);
}

void headers() {
  overData("dlh", deadLetter());
  overData("tih2", bridgeHeader(2));
  overData("tih1", bridgeHeader(1));
  overData("hih", databaseHeader());
  overData("wih", workHeader());
  overData("rfh", referenceHeader(true));
  overData("rfh-empty", referenceHeader(false));

  KvoMsg message;
  KvoTrg item = trigger();
  write(message, item, "trigger");
  KvoDlh header = deadLetter();
  write(message, header, "dead-letter header");
  seedFromStart("dlh-trg", message);
}

// Every header class in one chain over a string in another encoding and
// character set, the outermost read first.
void writeEveryHeader(KvoMsg& message, long bridgeVersion) {
  KvoStr string = applicationText();
  write(message, string, "string");
  message.setEncoding(273);
  message.setCharacterSet(850);
  KvoDlh dlh = deadLetter();
  KvoTih tih = bridgeHeader(bridgeVersion);
  KvoHih hih = databaseHeader();
  KvoWih wih = workHeader();
  KvoRfh rfh = referenceHeader(true);
  write(message, dlh, "dead-letter header");
  write(message, tih, "bridge header");
  write(message, hih, "database header");
  write(message, wih, "work header");
  write(message, rfh, "reference header");
}

void chains() {
  KvoMsg message;
  writeEveryHeader(message, 2);
  seedFromStart("chain-all", message);
  seedFromStart("chain-all-application-buffer", message, kvoi_fuzz::kApplicationBuffer);
  seedFromStart("chain-all-reader-state", message, 0,
                kvoi_fuzz::kReaderAtVersion1 | kvoi_fuzz::kReaderHasTexts |
                    kvoi_fuzz::kReaderHasCodes);

  // Part way along, as an application that has read the outer headers sees it.
  KvoRfh outer;
  KvoWih next;
  if (!message.readItem(outer) || !message.readItem(next)) {
    fail("cannot read the chain back");
  }
  seed("chain-all-from-third", message);

  // The raw descriptor, with its text fields set, travels ahead of the data.
  KvoMsg described;
  KvoStr text = applicationText();
  write(described, text, "string");
  described.setUserId("orders");
  described.setReplyToQueueName("ORDERS.REPLY");
  described.setPutApplicationName("orderentry");
  KvoDlh dead = deadLetter();
  write(described, dead, "dead-letter header");
  if (!described.setDataOffset(0)) {
    fail("rewind the described message");
  }
  seed("dlh-str-raw-descriptor", described, 0, 0,
       std::string(reinterpret_cast<const char*>(described.KVMD()), sizeof(KVMD)));

  KvoMsg deadLetters;
  KvoTrg item = trigger();
  write(deadLetters, item, "trigger");
  KvoDlh first = deadLetter();
  KvoDlh second = deadLetter();
  second.setDestinationQueueName("ORDERS.RETRY");
  write(deadLetters, first, "dead-letter header");
  write(deadLetters, second, "dead-letter header");
  seedFromStart("chain-dlh-dlh-trg", deadLetters);
  deadLetters.setEncoding(273);
  seedFromStart("chain-dlh-dlh-trg-encoding-273", deadLetters);
}

// A reference header whose texts lie inside its fixed part and whose length
// reaches past its last text: read, it takes them from there and skips the
// rest; written back, it lays them out behind the fixed part.
void unusualReference() {
  KvoMsg message;
  KvoStr string = applicationText();
  write(message, string, "string");
  KvoRfh header = referenceHeader(false);
  write(message, header, "reference header");
  std::string bytes = bytesOf(message);
  unsigned char* fixed = reinterpret_cast<unsigned char*>(&bytes[0]);
  kvoi_fuzz::store32(fixed + offsetof(KVRMH, structureLength), 120);
  kvoi_fuzz::store32(fixed + offsetof(KVRMH, sourceNameLength), 4);
  kvoi_fuzz::store32(fixed + offsetof(KVRMH, sourceNameOffset), 0);
  kvoi_fuzz::store32(fixed + offsetof(KVRMH, destinationNameLength), 8);
  kvoi_fuzz::store32(fixed + offsetof(KVRMH, destinationNameOffset), 20);
  KvoMsg crafted;
  if (!crafted.write(static_cast<unsigned>(bytes.size()), bytes.data())) {
    fail("crafted reference header");
  }
  crafted.setFormat("KVHREF  ");
  seedFromStart("rfh-texts-in-fixed-part", crafted);
}

// Whole messages as their bytes, descriptor first.
void saveBytes(const std::string& name, const KvoMsg& message) {
  KvoMsgBytes bytes;
  if (!bytes.write(message)) {
    fail("cannot make the bytes of " + name);
    return;
  }
  std::ofstream out(directory + "/" + name, std::ios::binary);
  out.write(bytes.bytes(), bytes.length());
  if (!out) {
    fail("cannot write " + name);
  }
}

void messageBytes() {
  saveBytes("message-empty", KvoMsg());

  KvoMsg message;
  writeEveryHeader(message, 1);
  message.setUserId("orders");
  message.setPutDate("20261222");
  saveBytes("message-chain-all", message);

  KvoMsg::setVersionSupported(1);
  KvoMsg triggered;
  KvoMsg::setVersionSupported(2);
  KvoTrg item = trigger();
  write(triggered, item, "trigger");
  KvoDlh header = deadLetter();
  write(triggered, header, "dead-letter header");
  saveBytes("message-version-1-dlh-trg", triggered);

  KvoMsg plain;
  KvoBin bytes = applicationBytes();
  write(plain, bytes, "bytes");
  saveBytes("message-bin", plain);
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: corpus_generator DIRECTORY\n");
    return 2;
  }
  directory = argv[1];
  dataItems();
  headers();
  chains();
  unusualReference();
  messageBytes();
  return failures == 0 ? 0 : 1;
}
