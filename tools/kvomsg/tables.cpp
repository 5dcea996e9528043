// The field table of every class the tool builds and shows. Names are those
// of the library's getters; a field without a setter is filled by the library
// (the description a header takes over when it is written) or only read from
// a message.

#include <cstring>

#include <kvoi/kvobin.hpp>
#include <kvoi/kvodlh.hpp>
#include <kvoi/kvohih.hpp>
#include <kvoi/kvorfh.hpp>
#include <kvoi/kvowih.hpp>
#include <kvoi/kvostr.hpp>
#include <kvoi/kvotih.hpp>
#include <kvoi/kvotrg.hpp>

#include "fields.hpp"
#include "message.hpp"

namespace kvomsg_tool {

// The tracker's setters are named by their own class: a member pointer
// converted to Message's would call them through an adjusted object pointer.
template <>
const std::vector<Field<Message>>& fieldTable<Message>() {
  using M = Message;
  // The vector is built on the first call and shared by later ones; the language makes that
  // initialisation thread-safe. An entry of two parts has only a getter, one of three also a
  // setter: structureId, version, encoding, characterSet and format have none here, the other
  // fourteen do. messageId, correlationId, accountingToken and groupId go through byteStringSetter
  // with KvoMtr named, and another byte string field of the tracker would need the same form.
  static const std::vector<Field<M>> table = {
      {"structureId", &M::structureId},
      {"version", &M::version},
      {"feedback", &M::feedback, &M::setFeedback},
      {"encoding", &M::encoding},
      {"characterSet", &M::characterSet},
      {"format", &M::format},
      {"messageId", &M::messageId, byteStringSetter<KvoMtr>(&KvoMtr::setMessageId)},
      {"correlationId", &M::correlationId, byteStringSetter<KvoMtr>(&KvoMtr::setCorrelationId)},
      {"replyToQueueName", &M::replyToQueueName, &M::setReplyToQueueName},
      {"replyToQueueManagerName", &M::replyToQueueManagerName, &M::setReplyToQueueManagerName},
      {"userId", &M::userId, &M::setUserId},
      {"accountingToken", &M::accountingToken,
       byteStringSetter<KvoMtr>(&KvoMtr::setAccountingToken)},
      {"applicationIdData", &M::applicationIdData, &M::setApplicationIdData},
      {"putApplicationType", &M::putApplicationType, &M::setPutApplicationType},
      {"putApplicationName", &M::putApplicationName, &M::setPutApplicationName},
      {"putDate", &M::putDate, &M::setPutDate},
      {"putTime", &M::putTime, &M::setPutTime},
      {"applicationOriginData", &M::applicationOriginData, &M::setApplicationOriginData},
      {"groupId", &M::groupId, byteStringSetter<KvoMtr>(&KvoMtr::setGroupId)},
  };
  // The table is const and lives until static objects are destroyed at exit, so a caller may keep
  // the reference, or pointers to its entries, while the program runs.
  return table;
}

// A string's one field is its text, which set() takes whole: there is no
// width to cut it to.
template <>
const std::vector<Field<KvoStr>>& fieldTable<KvoStr>() {
  // The object is its own value, so the getter returns a copy of the whole string, and lambdas
  // stand where other tables have member pointers. They capture nothing and so depend on no object
  // that could be gone before the static table.
  static const std::vector<Field<KvoStr>> table = {
      {"text", [](const KvoStr& string) { return string; },
       [](KvoStr& string, const char* text) {
         // The length runs to the first null byte: "abc" passes 3 and an empty text 0. What set()
         // returns is handed on as the setter's result, so the caller can still see it.
         return string.set(text, static_cast<unsigned>(std::strlen(text)));
       }},
  };
  return table;
}

template <>
const std::vector<Field<KvoBin>>& fieldTable<KvoBin>() {
  // The one field is again the whole object, but its value is a KvoBin in both directions and not
  // characters.
  static const std::vector<Field<KvoBin>> table = {
      {"bytes", [](const KvoBin& bytes) { return bytes; },
       [](KvoBin& bytes, const KvoBin& from) {
         // The length comes from the value and not from a search for a null, so zero bytes count
         // like others: the bytes 00 41 00 are set as three, where strlen would have given 0.
         return bytes.set(from.dataPointer(), from.dataLength());
       }},
  };
  return table;
}

template <>
const std::vector<Field<KvoTrg>>& fieldTable<KvoTrg>() {
  using T = KvoTrg;
  // All seven fields can be both read and set, each through a plain member pointer. There are no
  // encoding, characterSet or format entries, unlike in the header tables that follow.
  static const std::vector<Field<T>> table = {
      {"queueName", &T::queueName, &T::setQueueName},
      {"processName", &T::processName, &T::setProcessName},
      {"triggerData", &T::triggerData, &T::setTriggerData},
      {"applicationType", &T::applicationType, &T::setApplicationType},
      {"applicationId", &T::applicationId, &T::setApplicationId},
      {"environmentData", &T::environmentData, &T::setEnvironmentData},
      {"userData", &T::userData, &T::setUserData},
  };
  return table;
}

template <>
const std::vector<Field<KvoDlh>>& fieldTable<KvoDlh>() {
  using H = KvoDlh;
  // Six of the ten fields have setters. encoding, characterSet and format are the description that
  // the library fills when the header is written, so they are listed with a getter alone; a setter
  // here would offer a value that is not the builder's to choose.
  static const std::vector<Field<H>> table = {
      {"destinationQueueName", &H::destinationQueueName, &H::setDestinationQueueName},
      {"destinationQueueManagerName", &H::destinationQueueManagerName,
       &H::setDestinationQueueManagerName},
      {"encoding", &H::encoding},
      {"characterSet", &H::characterSet},
      {"format", &H::format},
      {"putApplicationType", &H::putApplicationType, &H::setPutApplicationType},
      {"putApplicationName", &H::putApplicationName, &H::setPutApplicationName},
      {"putDate", &H::putDate, &H::setPutDate},
      {"putTime", &H::putTime, &H::setPutTime},
      // The dead-letter header keeps its flags in the object: they never
      // travel, so a build has nothing to set.
      {"headerFlags", &H::headerFlags},
  };
  return table;
}

template <>
const std::vector<Field<KvoHih>>& fieldTable<KvoHih>() {
  using H = KvoHih;
  // headerFlags has a setter here, unlike in the dead-letter table. Only transactionInstanceId
  // needs byteStringSetter; authenticator passes its setter directly. H is an alias local to this
  // function, so byteStringSetter<H> names this table's class, and a row copied from another table
  // binds to KvoHih.
  static const std::vector<Field<H>> table = {
      {"encoding", &H::encoding},
      {"characterSet", &H::characterSet},
      {"format", &H::format},
      {"headerFlags", &H::headerFlags, &H::setHeaderFlags},
      {"logicalTerminalOverride", &H::logicalTerminalOverride, &H::setLogicalTerminalOverride},
      {"messageFormatServicesMapName", &H::messageFormatServicesMapName,
       &H::setMessageFormatServicesMapName},
      {"replyToFormat", &H::replyToFormat, &H::setReplyToFormat},
      {"authenticator", &H::authenticator, &H::setAuthenticator},
      {"transactionInstanceId", &H::transactionInstanceId,
       byteStringSetter<H>(&H::setTransactionInstanceId)},
  };
  return table;
}

template <>
const std::vector<Field<KvoWih>>& fieldTable<KvoWih>() {
  using H = KvoWih;
  // Four of the seven fields can be set: headerFlags, serviceName, serviceStep and messageToken,
  // the last as a byte string. The three before them are the description and are only read.
  static const std::vector<Field<H>> table = {
      {"encoding", &H::encoding},
      {"characterSet", &H::characterSet},
      {"format", &H::format},
      {"headerFlags", &H::headerFlags, &H::setHeaderFlags},
      {"serviceName", &H::serviceName, &H::setServiceName},
      {"serviceStep", &H::serviceStep, &H::setServiceStep},
      {"messageToken", &H::messageToken, byteStringSetter<H>(&H::setMessageToken)},
  };
  return table;
}

// The bridge's return, completion and reason codes, task end status,
// function, abend code, next transaction identifier and error offset only come
// from a message; cursor position and error offset are version 2 fields,
// which a version-1 header does not carry.
template <>
const std::vector<Field<KvoTih>>& fieldTable<KvoTih>() {
  using H = KvoTih;
  // Eleven of the 29 fields have no setter: the three of the description and the eight that only
  // come from a message. Similar names differ in this: bridgeCancelCode can be set,
  // bridgeAbendCode and bridgeReturnCode cannot. version has a setter here, unlike in the
  // message's table, and cursorPosition depends on it, being a version 2 field. UOWControl and
  // ADSDescriptor keep their capitals because the names follow the getters.
  static const std::vector<Field<H>> table = {
      {"version", &H::version, &H::setVersion},
      {"encoding", &H::encoding},
      {"characterSet", &H::characterSet},
      {"format", &H::format},
      {"headerFlags", &H::headerFlags, &H::setHeaderFlags},
      {"bridgeReturnCode", &H::bridgeReturnCode},
      {"bridgeCompletionCode", &H::bridgeCompletionCode},
      {"bridgeReasonCode", &H::bridgeReasonCode},
      {"UOWControl", &H::UOWControl, &H::setUOWControl},
      {"getWaitInterval", &H::getWaitInterval, &H::setGetWaitInterval},
      {"linkType", &H::linkType, &H::setLinkType},
      {"outputDataLength", &H::outputDataLength, &H::setOutputDataLength},
      {"facilityKeepTime", &H::facilityKeepTime, &H::setFacilityKeepTime},
      {"ADSDescriptor", &H::ADSDescriptor, &H::setADSDescriptor},
      {"conversationalTask", &H::conversationalTask, &H::setConversationalTask},
      {"taskEndStatus", &H::taskEndStatus},
      {"facilityToken", &H::facilityToken, byteStringSetter<H>(&H::setFacilityToken)},
      {"function", &H::function},
      {"bridgeAbendCode", &H::bridgeAbendCode},
      {"authenticator", &H::authenticator, &H::setAuthenticator},
      {"replyToFormat", &H::replyToFormat, &H::setReplyToFormat},
      {"transactionIdentifier", &H::transactionIdentifier, &H::setTransactionIdentifier},
      {"facilityLike", &H::facilityLike, &H::setFacilityLike},
      {"attentionIdentifier", &H::attentionIdentifier, &H::setAttentionIdentifier},
      {"startCode", &H::startCode, &H::setStartCode},
      {"bridgeCancelCode", &H::bridgeCancelCode, &H::setBridgeCancelCode},
      {"nextTransactionIdentifier", &H::nextTransactionIdentifier},
      {"cursorPosition", &H::cursorPosition, &H::setCursorPosition},
      {"bridgeErrorOffset", &H::bridgeErrorOffset},
  };
  return table;
}

template <>
const std::vector<Field<KvoRfh>>& fieldTable<KvoRfh>() {
  using H = KvoRfh;
  // Seven of the ten fields can be set. instanceId is the one byte string among them; the
  // environments and names of source and destination are set through plain member pointers, and
  // the description is again only read.
  static const std::vector<Field<H>> table = {
      {"encoding", &H::encoding},
      {"characterSet", &H::characterSet},
      {"format", &H::format},
      {"headerFlags", &H::headerFlags, &H::setHeaderFlags},
      {"referenceType", &H::referenceType, &H::setReferenceType},
      {"instanceId", &H::instanceId, byteStringSetter<H>(&H::setInstanceId)},
      {"sourceEnvironment", &H::sourceEnvironment, &H::setSourceEnvironment},
      {"sourceName", &H::sourceName, &H::setSourceName},
      {"destinationEnvironment", &H::destinationEnvironment, &H::setDestinationEnvironment},
      {"destinationName", &H::destinationName, &H::setDestinationName},
  };
  return table;
}

} // namespace kvomsg_tool
