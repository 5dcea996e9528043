// Compiled by check.cmake once for each KVOI_CASE: case 0 uses every result
// and must compile without a warning; each other case drops one result that
// reports a failure, and the compiler must warn about it.
#include <kvoi/kvoi.hpp>

bool useResults(KvoMsg& message, KvoHdr& header, KvoMsgBytes& bytes, KvoChain& chain,
                KvoStr& text, KvoChl& channel) {
  char into[4];
  char* buffer = into;
  static_cast<void>(buffer);
#if KVOI_CASE == 0
  // Setters that cannot fail carry no mark.
  message.setUserId("someone");
  return message.writeItem(header) && message.readItem(header) && header.setFormat("KVSTR   ") &&
         message.write(1, "x") && message.read(1, buffer) && message.setDataOffset(0) &&
         bytes.write(message) && chain.next(message) && text.set("ab", 2) &&
         channel.setChannelName("CHANNEL");
#elif KVOI_CASE == 1
  message.writeItem(header);
#elif KVOI_CASE == 2
  message.readItem(header);
#elif KVOI_CASE == 3
  // On an object of its own class: g++ does not diagnose a call through the
  // virtual table, clang++ does.
  KvoTih transaction;
  transaction.setFormat("KVSTR   ");
#elif KVOI_CASE == 4
  message.write(1, "x");
#elif KVOI_CASE == 5
  message.read(1, buffer);
#elif KVOI_CASE == 6
  message.setDataOffset(0);
#elif KVOI_CASE == 7
  bytes.write(message);
#elif KVOI_CASE == 8
  chain.next(message);
#elif KVOI_CASE == 9
  text.set("ab", 2);
#elif KVOI_CASE == 10
  channel.setChannelName("CHANNEL");
#endif
  return true;
}
