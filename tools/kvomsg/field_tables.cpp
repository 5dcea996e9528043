/*
 * Ties each named field to the accessors that read and store it and to the form its value takes on
 * the command line. Each table is a function-local static, built on the first call of its
 * fieldTable specialization and handed out by reference, so callers share one copy that is not
 * changed afterwards. Widths come from the array members of the records through widthOf, not from
 * numbers written here. An entry without a setter can be shown but not set, and settableFields
 * relies on that to pick what help lists. The order of the entries is the order in which callers
 * walk them.
 */
#include "field_tables.hpp"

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

#include "message.hpp"

namespace kvomsg_tool {

// The tracker's setters are named by their own class: a member pointer
// converted to Message's would call them through an adjusted object pointer.
template <>
const std::vector<Field<Message>>& fieldTable<Message>() {
  using M = Message;
  // Field's constructor deduces the type of its setter, which cannot work for the bare name of an
  // overloaded function; byteStringSetter settles on the overload that takes a KvoBin. The entries
  // that stop after the getter, such as encoding and format, can be read from the descriptor, but
  // Field::set returns false for them and help leaves them out.
  static const std::vector<Field<M>> table = {
      {"structureId", charactersForm(&KVMD::structureId), &M::structureId},
      {"version", integerForm(), &M::version},
      {"feedback", integerForm(), &M::feedback, &M::setFeedback},
      {"encoding", integerForm(), &M::encoding},
      {"characterSet", integerForm(), &M::characterSet},
      {"format", charactersForm(&KVMD::format), &M::format},
      {"messageId", bytesForm(&KVMD::messageId), &M::messageId,
       byteStringSetter<KvoMtr>(&KvoMtr::setMessageId)},
      {"correlationId", bytesForm(&KVMD::correlationId), &M::correlationId,
       byteStringSetter<KvoMtr>(&KvoMtr::setCorrelationId)},
      {"replyToQueueName", charactersForm(&KVMD::replyToQueueName), &M::replyToQueueName,
       &M::setReplyToQueueName},
      {"replyToQueueManagerName", charactersForm(&KVMD::replyToQueueManagerName),
       &M::replyToQueueManagerName, &M::setReplyToQueueManagerName},
      {"userId", charactersForm(&KVMD::userId), &M::userId, &M::setUserId},
      {"accountingToken", bytesForm(&KVMD::accountingToken), &M::accountingToken,
       byteStringSetter<KvoMtr>(&KvoMtr::setAccountingToken)},
      {"applicationIdData", charactersForm(&KVMD::applicationIdData), &M::applicationIdData,
       &M::setApplicationIdData},
      {"putApplicationType", integerForm(), &M::putApplicationType, &M::setPutApplicationType},
      {"putApplicationName", charactersForm(&KVMD::putApplicationName), &M::putApplicationName,
       &M::setPutApplicationName},
      {"putDate", dateForm(&KVMD::putDate), &M::putDate, &M::setPutDate},
      {"putTime", timeForm(&KVMD::putTime), &M::putTime, &M::setPutTime},
      {"applicationOriginData", charactersForm(&KVMD::applicationOriginData),
       &M::applicationOriginData, &M::setApplicationOriginData},
      {"groupId", bytesForm(&KVMD::groupId), &M::groupId,
       byteStringSetter<KvoMtr>(&KvoMtr::setGroupId)},
  };
  // The reference stays valid until the program ends, and initialization of the static is
  // thread-safe, so callers may keep pointers to single fields.
  return table;
}

// A string's one field is its text, which set() takes whole: there is no
// width to cut it to.
template <>
const std::vector<Field<KvoStr>>& fieldTable<KvoStr>() {
  // The getter is a lambda that returns the whole string as a KvoStr, since there is no member to
  // name. That return type alone makes the field's kind Text, so a change to it would also change
  // how values are parsed and stored.
  static const std::vector<Field<KvoStr>> table = {
      {"text", anyTextForm(), [](const KvoStr& string) { return string; },
       [](KvoStr& string, const char* text) {
         // callSetter passes value.text.c_str(), so the length has to be found again here and ends
         // at the first zero byte. An empty text is handed over with length 0.
         return string.set(text, static_cast<unsigned>(std::strlen(text)));
       }},
  };
  return table;
}

// The one field is the byte string as a whole, so there is no record member to take a width from,
// and anyBytesForm leaves the width 0. A value still needs an even number of hexadecimal digits,
// because parseBytes checks that for every field of kind Bytes.
template <>
const std::vector<Field<KvoBin>>& fieldTable<KvoBin>() {
  static const std::vector<Field<KvoBin>> table = {
      {"bytes", anyBytesForm(), [](const KvoBin& bytes) { return bytes; },
       [](KvoBin& bytes, const KvoBin& from) {
         // Pointer and length are passed on together, so zero bytes inside the value count like
         // others: the digits 410042 arrive as three bytes. The object from is a local of
         // callSetter and exists only during this call.
         return bytes.set(from.dataPointer(), from.dataLength());
       }},
  };
  return table;
}

template <>
const std::vector<Field<KvoTrg>>& fieldTable<KvoTrg>() {
  using T = KvoTrg;
  // Every entry here has a setter, so what help lists for this class is the whole table. The
  // character widths are those of the KVTM members; applicationType is the one integer and carries
  // no width.
  static const std::vector<Field<T>> table = {
      {"queueName", charactersForm(&KVTM::queueName), &T::queueName, &T::setQueueName},
      {"processName", charactersForm(&KVTM::processName), &T::processName, &T::setProcessName},
      {"triggerData", charactersForm(&KVTM::triggerData), &T::triggerData, &T::setTriggerData},
      {"applicationType", integerForm(), &T::applicationType, &T::setApplicationType},
      {"applicationId", charactersForm(&KVTM::applicationId), &T::applicationId,
       &T::setApplicationId},
      {"environmentData", charactersForm(&KVTM::environmentData), &T::environmentData,
       &T::setEnvironmentData},
      {"userData", charactersForm(&KVTM::userData), &T::userData, &T::setUserData},
  };
  return table;
}

template <>
const std::vector<Field<KvoDlh>>& fieldTable<KvoDlh>() {
  using H = KvoDlh;
  // encoding, characterSet and format have no setter because the header takes them over when it is
  // written. reason uses the ReasonCode form so that help can offer names, but parseValue knows
  // only decimal integers, so a name must have been turned into its number before it gets there.
  // reasonName is worked out from reason at each reading and has no storage of its own, hence no
  // setter; setting reason is enough to change both.
  static const std::vector<Field<H>> table = {
      {"destinationQueueName", charactersForm(&KVDLH::destinationQueueName),
       &H::destinationQueueName, &H::setDestinationQueueName},
      {"destinationQueueManagerName", charactersForm(&KVDLH::destinationQueueManagerName),
       &H::destinationQueueManagerName, &H::setDestinationQueueManagerName},
      {"encoding", integerForm(), &H::encoding},
      {"characterSet", integerForm(), &H::characterSet},
      {"format", charactersForm(&KVDLH::format), &H::format},
      {"putApplicationType", integerForm(), &H::putApplicationType, &H::setPutApplicationType},
      {"putApplicationName", charactersForm(&KVDLH::putApplicationName), &H::putApplicationName,
       &H::setPutApplicationName},
      {"putDate", dateForm(&KVDLH::putDate), &H::putDate, &H::setPutDate},
      {"putTime", timeForm(&KVDLH::putTime), &H::putTime, &H::setPutTime},
      // Why the message could not be delivered: a reason code.
      {"reason", reasonCodeForm(), &H::reason, &H::setReason},
      {"reasonName", anyTextForm(), [](const H& header) { return KvoStr(kvoReasonName(header.reason())); }},
      // The dead-letter header keeps its flags in the object: they never
      // travel, so a build has nothing to set.
      {"headerFlags", integerForm(), &H::headerFlags},
  };
  return table;
}

template <>
const std::vector<Field<KvoHih>>& fieldTable<KvoHih>() {
  using H = KvoHih;
  // Unlike in the dead-letter table, headerFlags has a setter here and so can be given when a
  // header is built. transactionInstanceId needs its overload picked by byteStringSetter; its
  // command-line value is either empty or twice as many hexadecimal digits as the KVHIH member has
  // bytes.
  static const std::vector<Field<H>> table = {
      {"encoding", integerForm(), &H::encoding},
      {"characterSet", integerForm(), &H::characterSet},
      {"format", charactersForm(&KVHIH::format), &H::format},
      {"headerFlags", integerForm(), &H::headerFlags, &H::setHeaderFlags},
      {"logicalTerminalOverride", charactersForm(&KVHIH::logicalTerminalOverride),
       &H::logicalTerminalOverride, &H::setLogicalTerminalOverride},
      {"messageFormatServicesMapName", charactersForm(&KVHIH::messageFormatServicesMapName),
       &H::messageFormatServicesMapName, &H::setMessageFormatServicesMapName},
      {"replyToFormat", charactersForm(&KVHIH::replyToFormat), &H::replyToFormat,
       &H::setReplyToFormat},
      {"authenticator", charactersForm(&KVHIH::authenticator), &H::authenticator,
       &H::setAuthenticator},
      {"transactionInstanceId", bytesForm(&KVHIH::transactionInstanceId), &H::transactionInstanceId,
       byteStringSetter<H>(&H::setTransactionInstanceId)},
  };
  return table;
}

template <>
const std::vector<Field<KvoWih>>& fieldTable<KvoWih>() {
  using H = KvoWih;
  // The first three entries describe what follows the header and are read-only here, as in the
  // other header tables. messageToken goes through byteStringSetter with H as owner, which
  // requires that H itself declares the setter: the conversion from a base class's member pointer
  // would otherwise be made silently.
  static const std::vector<Field<H>> table = {
      {"encoding", integerForm(), &H::encoding},
      {"characterSet", integerForm(), &H::characterSet},
      {"format", charactersForm(&KVWIH::format), &H::format},
      {"headerFlags", integerForm(), &H::headerFlags, &H::setHeaderFlags},
      {"serviceName", charactersForm(&KVWIH::serviceName), &H::serviceName, &H::setServiceName},
      {"serviceStep", charactersForm(&KVWIH::serviceStep), &H::serviceStep, &H::setServiceStep},
      {"messageToken", bytesForm(&KVWIH::messageToken), &H::messageToken,
       byteStringSetter<H>(&H::setMessageToken)},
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
  // versionForm(1, 2) feeds both texts about the version: help says "version 1 or 2", and a
  // refused value is answered with "the versions supported are 1 and 2". A new version therefore
  // needs only the upper bound changed for these texts. The bounds are not enforced by parseValue,
  // which checks just the 32-bit range, so it is left to setVersion to refuse a value such as 3.
  static const std::vector<Field<H>> table = {
      {"version", versionForm(1, 2), &H::version, &H::setVersion},
      {"encoding", integerForm(), &H::encoding},
      {"characterSet", integerForm(), &H::characterSet},
      {"format", charactersForm(&KVTIH::format), &H::format},
      {"headerFlags", integerForm(), &H::headerFlags, &H::setHeaderFlags},
      {"bridgeReturnCode", integerForm(), &H::bridgeReturnCode},
      {"bridgeCompletionCode", integerForm(), &H::bridgeCompletionCode},
      {"bridgeReasonCode", integerForm(), &H::bridgeReasonCode},
      {"UOWControl", integerForm(), &H::UOWControl, &H::setUOWControl},
      {"getWaitInterval", integerForm(), &H::getWaitInterval, &H::setGetWaitInterval},
      {"linkType", integerForm(), &H::linkType, &H::setLinkType},
      {"outputDataLength", integerForm(), &H::outputDataLength, &H::setOutputDataLength},
      {"facilityKeepTime", integerForm(), &H::facilityKeepTime, &H::setFacilityKeepTime},
      {"ADSDescriptor", integerForm(), &H::ADSDescriptor, &H::setADSDescriptor},
      {"conversationalTask", integerForm(), &H::conversationalTask, &H::setConversationalTask},
      {"taskEndStatus", integerForm(), &H::taskEndStatus},
      {"facilityToken", bytesForm(&KVTIH::facilityToken), &H::facilityToken,
       byteStringSetter<H>(&H::setFacilityToken)},
      {"function", charactersForm(&KVTIH::function), &H::function},
      {"bridgeAbendCode", charactersForm(&KVTIH::bridgeAbendCode), &H::bridgeAbendCode},
      {"authenticator", charactersForm(&KVTIH::authenticator), &H::authenticator,
       &H::setAuthenticator},
      {"replyToFormat", charactersForm(&KVTIH::replyToFormat), &H::replyToFormat,
       &H::setReplyToFormat},
      {"transactionIdentifier", charactersForm(&KVTIH::transactionIdentifier),
       &H::transactionIdentifier, &H::setTransactionIdentifier},
      {"facilityLike", charactersForm(&KVTIH::facilityLike), &H::facilityLike, &H::setFacilityLike},
      {"attentionIdentifier", charactersForm(&KVTIH::attentionIdentifier), &H::attentionIdentifier,
       &H::setAttentionIdentifier},
      {"startCode", charactersForm(&KVTIH::startCode), &H::startCode, &H::setStartCode},
      {"bridgeCancelCode", charactersForm(&KVTIH::bridgeCancelCode), &H::bridgeCancelCode,
       &H::setBridgeCancelCode},
      {"nextTransactionIdentifier", charactersForm(&KVTIH::nextTransactionIdentifier),
       &H::nextTransactionIdentifier},
      {"cursorPosition", integerForm(), &H::cursorPosition, &H::setCursorPosition},
      {"bridgeErrorOffset", integerForm(), &H::bridgeErrorOffset},
  };
  return table;
}

template <>
const std::vector<Field<KvoRfh>>& fieldTable<KvoRfh>() {
  using H = KvoRfh;
  // The fixed fields take their widths from KVRMH, while the environments and names use
  // anyTextForm: they have no width, and formMismatch has no hint to give when one of them is
  // refused. Giving them a charactersForm would make help announce a limit.
  static const std::vector<Field<H>> table = {
      {"encoding", integerForm(), &H::encoding},
      {"characterSet", integerForm(), &H::characterSet},
      {"format", charactersForm(&KVRMH::format), &H::format},
      {"headerFlags", integerForm(), &H::headerFlags, &H::setHeaderFlags},
      {"referenceType", charactersForm(&KVRMH::referenceType), &H::referenceType,
       &H::setReferenceType},
      {"instanceId", bytesForm(&KVRMH::instanceId), &H::instanceId,
       byteStringSetter<H>(&H::setInstanceId)},
      {"sourceEnvironment", anyTextForm(), &H::sourceEnvironment, &H::setSourceEnvironment},
      {"sourceName", anyTextForm(), &H::sourceName, &H::setSourceName},
      {"destinationEnvironment", anyTextForm(), &H::destinationEnvironment,
       &H::setDestinationEnvironment},
      {"destinationName", anyTextForm(), &H::destinationName, &H::setDestinationName},
  };
  return table;
}

namespace {

// Walks the table in its own order and keeps the entries that have a setter, so a field gains or
// loses its line in help by its setter alone. The result holds copies of name and form,
// independent of the table.
template <class Item>
std::vector<SettableField> settableOf() {
  std::vector<SettableField> fields;
  for (const Field<Item>& field : fieldTable<Item>()) {
    if (field.settable()) {
      fields.push_back({field.name(), field.form()});
    }
  }
  return fields;
}

} // namespace

// Turns a class name known only at run time into the template argument that settableOf needs. The
// match is exact, including case, and "KvoMsg" stands for the tracker type Message, whose own name
// is not accepted. A class added to the tables needs a branch here as well, or its settable fields
// are never listed.
std::vector<SettableField> settableFields(const std::string& className) {
  if (className == "KvoMsg") {
    return settableOf<Message>();
  }
  if (className == "KvoStr") {
    return settableOf<KvoStr>();
  }
  if (className == "KvoBin") {
    return settableOf<KvoBin>();
  }
  if (className == "KvoTrg") {
    return settableOf<KvoTrg>();
  }
  if (className == "KvoDlh") {
    return settableOf<KvoDlh>();
  }
  if (className == "KvoHih") {
    return settableOf<KvoHih>();
  }
  if (className == "KvoWih") {
    return settableOf<KvoWih>();
  }
  if (className == "KvoTih") {
    return settableOf<KvoTih>();
  }
  if (className == "KvoRfh") {
    return settableOf<KvoRfh>();
  }
  // An unknown name gives an empty list and no error, so a caller cannot tell it from a class
  // whose fields all lack setters.
  return {};
}

} // namespace kvomsg_tool
