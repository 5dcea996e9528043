// Fills a channel definition with send and receive exits, the record that the
// layer above this library hands to the queue manager to describe a client
// channel.
//
// Each exit list is two arrays of fixed-width entries, exit names and their
// user data, which the object allocates and owns; the record holds their
// addresses and the number of exits.
#include <kvoi/kvoi.hpp>

#include <cstdio>

namespace {

// A string's text for printing; a string without storage has none.
const char* textOf(const KvoStr& string) {
  const char* text = string;
  return text != nullptr ? text : "";
}

void printList(const char* which, KvoChl& channel, long count,
               bool (KvoChl::*names)(const unsigned int, KvoStr**),
               bool (KvoChl::*data)(const unsigned int, KvoStr**)) {
  KvoStr exitNames[4];
  KvoStr userData[4];
  KvoStr* namePointers[4] = {&exitNames[0], &exitNames[1], &exitNames[2], &exitNames[3]};
  KvoStr* dataPointers[4] = {&userData[0], &userData[1], &userData[2], &userData[3]};
  (channel.*names)(4, namePointers);
  (channel.*data)(4, dataPointers);
  std::printf("%s exits: %ld\n", which, count);
  for (long at = 0; at < count && at < 4; ++at) {
    std::printf("  %-24s user data \"%s\"\n", textOf(exitNames[at]), textOf(userData[at]));
  }
}

} // namespace

int main() {
  KvoChl channel;
  // The record is allocated with the object; without it every setter fails
  // with 2071.
  if (!channel.setChannelName("CLIENT.TO.QM1") ||
      !channel.setConnectionName("qm1.example.com(1414)") ||
      !channel.setMaximumMessageLength(1048576) || !channel.setHeartBeatInterval(60)) {
    std::printf("setting the channel failed: reason %ld\n", channel.reasonCode());
    return 1;
  }

  // Two send exits with their user data, one receive exit with none: the
  // names first (they size the lists), then the user data.
  const char* sendExits[] = {"compress(Compress)", "audit(AuditSend)"};
  const char* sendData[] = {"level=9", "log=/var/log/audit"};
  if (!channel.setSendExitNames(2, sendExits) || !channel.setSendUserData(2, sendData) ||
      !channel.setReceiveExitName("audit(AuditReceive)")) {
    std::printf("setting the exits failed: reason %ld\n", channel.reasonCode());
    return 1;
  }

  const KvoStr name = channel.channelName();
  const KvoStr connection = channel.connectionName();
  std::printf("channel %s to %s, messages up to %ld bytes, heartbeat %ld s\n", textOf(name),
              textOf(connection), channel.maximumMessageLength(), channel.heartBeatInterval());
  printList("send", channel, channel.sendExitCount(), &KvoChl::sendExitNames,
            &KvoChl::sendUserData);
  printList("receive", channel, channel.receiveExitCount(), &KvoChl::receiveExitNames,
            &KvoChl::receiveUserData);

  // The record is what the layer above passes on: it holds the count and the
  // address of each array.
  const KVCD* record = channel.KVCD();
  std::printf("record: %ld bytes, %ld send exits of %ld-byte names\n",
              static_cast<long>(record->structureLength), static_cast<long>(record->sendExitCount),
              static_cast<long>(record->exitNameLength));

  // More user data than exits is refused, and the list stays as it was.
  const char* tooMany[] = {"a", "b", "c"};
  if (!channel.setSendUserData(3, tooMany)) {
    std::printf("three user data for two exits: completion %ld, reason %ld\n",
                channel.completionCode(), channel.reasonCode());
  }
  return 0;
}
