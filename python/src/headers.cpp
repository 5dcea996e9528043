// Header (KvoHdr) and the five headers: DeadLetterHeader (KvoDlh),
// TransactionServerHeader (KvoTih), TransactionDatabaseHeader (KvoHih),
// WorkInformationHeader (KvoWih), ReferenceHeader (KvoRfh).
#include <pybind11/pybind11.h>

#include <kvoi/kvodlh.hpp>
#include <kvoi/kvohdr.hpp>
#include <kvoi/kvohih.hpp>
#include <kvoi/kvorfh.hpp>
#include <kvoi/kvotih.hpp>
#include <kvoi/kvowih.hpp>
#include <kvoi/kvowire.hpp>

#include <string>

#include "bindings.hpp"
#include "conversions.hpp"
#include "fields.hpp"

namespace kvoi_python {

namespace {

// A text of any length (the reference header's four texts): the setter
// cannot say that its storage failed, so the text is compared afterwards.
template <class Getter, class Setter>
void addLongText(py::class_<KvoRfh, KvoHdr>& cls, const char* name, Getter getter, Setter setter,
                 const char* doc) {
  // The name used in errors, such as "ReferenceHeader.source_name", is read from the Python class
  // once, here. The setter's lambda keeps its own copy of the string, since it runs long after
  // this function has returned.
  const std::string field = qualified(cls, name);
  cls.def_property(
      name, [getter](const KvoRfh& self) { return toStr((self.*getter)()); },
      [getter, setter, field](KvoRfh& self, py::handle value) {
        // textBytes refuses a NUL, so c_str() stands for the whole text both in the setter and in
        // the comparison after it. With a NUL let through, both would see the same cut text and
        // the loss would go unnoticed.
        const std::string text = textBytes(value, field.c_str());
        (self.*setter)(text.c_str());
        // The getter has to return a string object whose != compares contents. A plain char
        // pointer would be compared by address and would differ even for equal texts.
        if ((self.*getter)() != text.c_str()) {
          // The setter has already run at this point, so after the error the field need not hold
          // its earlier text.
          raiseCodes(self, field.c_str());
        }
      },
      doc);
}

// Gives a header class its constructor without arguments and both Python copy protocols. The two
// copies go through the C++ copy constructor, and deepcopy's memo argument is accepted but not
// used. The result has the C++ type Header, so an instance of a Python subclass is copied as the
// plain bound class, without attributes added in Python.
template <class Header>
void addHeaderCopies(py::class_<Header, KvoHdr>& cls) {
  cls.def(py::init<>())
      .def("__copy__", [](const Header& self) { return Header(self); })
      .def("__deepcopy__", [](const Header& self, py::handle) { return Header(self); });
}

}  // namespace

// Registers the base class first and the classes derived from it afterwards, because pybind11
// refuses a class whose base it does not know yet. For the same reason KvoItm, which bindItems
// registers, must be known before this function runs.
void bindHeaders(py::module_& module) {
  // No constructor is defined for the base, so calling Header() in Python raises TypeError;
  // objects are made from the derived classes.
  py::class_<KvoHdr, KvoItm> header(module, "Header", R"doc(
A header (C++ KvoHdr): an item written in front of the message data. Its
format, encoding and character set describe the data behind it, so that a
chain of headers names one item after the other. When written it takes the
message's description into these fields; when read it hands them back.
)doc");
  // The four properties defined on the base are inherited by the headers that follow. Their error
  // names are fixed here from the base class, so a format that is too long on a DeadLetterHeader
  // is reported as "Header.format".
  addText(header, "format", &KvoHdr::format, &KvoHdr::setFormat, KVFMT_LENGTH,
          "The 8-character format of the data behind the header, blanks kept.");
  // addInt refuses a number outside 32 bits before the setter sees it: 2147483647 is passed on,
  // 2147483648 is not. This matters where long has 64 bits and could carry more than the field
  // holds.
  addInt(header, "encoding", &KvoHdr::encoding, &KvoHdr::setEncoding,
         "The encoding of the data behind the header.");
  addInt(header, "character_set", &KvoHdr::characterSet, &KvoHdr::setCharacterSet,
         "The character set of the data behind the header.");
  addInt(header, "header_flags", &KvoHdr::headerFlags, &KvoHdr::setHeaderFlags,
         "The header's flags.");
  // Shared by the plain text fields. addText appends the width, so for a field of 8 bytes the
  // property's help begins "A text field. The field holds 8 bytes of UTF-8".
  const char* doc = "A text field.";

  py::class_<KvoDlh, KvoHdr> dlh(module, "DeadLetterHeader", R"doc(
The dead-letter header (C++ KvoDlh): a 172-byte record under the format
"KVDEAD  ", saying where a message that could not be delivered was going and
why (reason).
)doc");
  addHeaderCopies(dlh);
  // The width is taken from the record's own member with sizeof, so it follows the record's
  // layout. It counts bytes, not characters: 8 bytes hold "ABCDEFGH" but just four letters such as
  // é, which take two bytes each in UTF-8.
  addText(dlh, "destination_queue_name", &KvoDlh::destinationQueueName,
          &KvoDlh::setDestinationQueueName, sizeof(KVDLH::destinationQueueName), doc);
  addText(dlh, "destination_queue_manager_name", &KvoDlh::destinationQueueManagerName,
          &KvoDlh::setDestinationQueueManagerName, sizeof(KVDLH::destinationQueueManagerName), doc);
  addText(dlh, "put_application_name", &KvoDlh::putApplicationName,
          &KvoDlh::setPutApplicationName, sizeof(KVDLH::putApplicationName), doc);
  addText(dlh, "put_date", &KvoDlh::putDate, &KvoDlh::setPutDate, sizeof(KVDLH::putDate),
          "The put date, 8 characters YYYYMMDD.");
  addText(dlh, "put_time", &KvoDlh::putTime, &KvoDlh::setPutTime, sizeof(KVDLH::putTime),
          "The put time, 8 characters HHMMSSTH.");
  addInt(dlh, "put_application_type", &KvoDlh::putApplicationType,
         &KvoDlh::setPutApplicationType, "The put application type.");
  addInt(dlh, "reason", &KvoDlh::reason, &KvoDlh::setReason,
         "The reason the message was not delivered (a reason code), the record's integer at "
         "offset 8; 0 in a new header.");

  py::class_<KvoTih, KvoHdr> tih(module, "TransactionServerHeader", R"doc(
The transaction-server bridge header (C++ KvoTih): a record of 180 bytes in
version 2 (164 in version 1) under the format "KVTXRN  ".
)doc");
  addHeaderCopies(tih);
  // addInt itself lets a version such as 3 through, as it fits 32 bits. The refusal rests on
  // setVersion returning false, which addInt's check turns into kvoi.Error with the header's
  // codes.
  addInt(tih, "version", &KvoTih::version, &KvoTih::setVersion,
         "The record's version, 1 or 2 (any other raises kvoi.Error 6128).");
  addInt(tih, "uow_control", &KvoTih::UOWControl, &KvoTih::setUOWControl, "Unit-of-work control.");
  addInt(tih, "get_wait_interval", &KvoTih::getWaitInterval, &KvoTih::setGetWaitInterval,
         "The get wait interval.");
  addInt(tih, "link_type", &KvoTih::linkType, &KvoTih::setLinkType, "The link type.");
  addInt(tih, "output_data_length", &KvoTih::outputDataLength, &KvoTih::setOutputDataLength,
         "The output data length.");
  addInt(tih, "facility_keep_time", &KvoTih::facilityKeepTime, &KvoTih::setFacilityKeepTime,
         "The facility keep time.");
  addInt(tih, "ads_descriptor", &KvoTih::ADSDescriptor, &KvoTih::setADSDescriptor,
         "The ADS descriptor.");
  addInt(tih, "conversational_task", &KvoTih::conversationalTask, &KvoTih::setConversationalTask,
         "The conversational task.");
  addInt(tih, "cursor_position", &KvoTih::cursorPosition, &KvoTih::setCursorPosition,
         "The cursor position (version 2 only).");
  // These properties have no setter, so assigning to one from Python raises AttributeError.
  addReadOnlyInt(tih, "bridge_return_code", &KvoTih::bridgeReturnCode, "Filled by the bridge.");
  addReadOnlyInt(tih, "bridge_completion_code", &KvoTih::bridgeCompletionCode,
                 "Filled by the bridge.");
  addReadOnlyInt(tih, "bridge_reason_code", &KvoTih::bridgeReasonCode, "Filled by the bridge.");
  addReadOnlyInt(tih, "task_end_status", &KvoTih::taskEndStatus, "Filled by the bridge.");
  addReadOnlyInt(tih, "bridge_error_offset", &KvoTih::bridgeErrorOffset, "Filled by the bridge.");
  addText(tih, "authenticator", &KvoTih::authenticator, &KvoTih::setAuthenticator,
          sizeof(KVTIH::authenticator), doc);
  addText(tih, "reply_to_format", &KvoTih::replyToFormat, &KvoTih::setReplyToFormat,
          sizeof(KVTIH::replyToFormat), doc);
  addText(tih, "transaction_identifier", &KvoTih::transactionIdentifier,
          &KvoTih::setTransactionIdentifier, sizeof(KVTIH::transactionIdentifier), doc);
  addText(tih, "facility_like", &KvoTih::facilityLike, &KvoTih::setFacilityLike,
          sizeof(KVTIH::facilityLike), doc);
  addText(tih, "attention_identifier", &KvoTih::attentionIdentifier,
          &KvoTih::setAttentionIdentifier, sizeof(KVTIH::attentionIdentifier), doc);
  addText(tih, "start_code", &KvoTih::startCode, &KvoTih::setStartCode, sizeof(KVTIH::startCode),
          doc);
  addText(tih, "bridge_cancel_code", &KvoTih::bridgeCancelCode, &KvoTih::setBridgeCancelCode,
          sizeof(KVTIH::bridgeCancelCode), doc);
  addReadOnlyText(tih, "function", &KvoTih::function, "Filled by the bridge.");
  addReadOnlyText(tih, "bridge_abend_code", &KvoTih::bridgeAbendCode, "Filled by the bridge.");
  addReadOnlyText(tih, "next_transaction_identifier", &KvoTih::nextTransactionIdentifier,
                  "Filled by the bridge.");
  // The cast picks one signature, because a template parameter cannot be deduced from the name of
  // an overloaded function. addBytes is given no width: the library judges the length, so 8 bytes
  // or b'' are stored, while 7 bytes make the setter return false and raise kvoi.Error.
  addBytes(tih, "facility_token", &KvoTih::facilityToken,
           static_cast<bool (KvoTih::*)(const KvoBin&)>(&KvoTih::setFacilityToken),
           "The 8-byte facility token; b'' sets zero bytes.");

  py::class_<KvoHih, KvoHdr> hih(module, "TransactionDatabaseHeader", R"doc(
The transaction-database bridge header (C++ KvoHih): an 84-byte record under
the format "KVHLX   ".
)doc");
  addHeaderCopies(hih);
  addText(hih, "logical_terminal_override", &KvoHih::logicalTerminalOverride,
          &KvoHih::setLogicalTerminalOverride, sizeof(KVHIH::logicalTerminalOverride), doc);
  addText(hih, "message_format_services_map_name", &KvoHih::messageFormatServicesMapName,
          &KvoHih::setMessageFormatServicesMapName, sizeof(KVHIH::messageFormatServicesMapName),
          doc);
  addText(hih, "reply_to_format", &KvoHih::replyToFormat, &KvoHih::setReplyToFormat,
          sizeof(KVHIH::replyToFormat), doc);
  addText(hih, "authenticator", &KvoHih::authenticator, &KvoHih::setAuthenticator,
          sizeof(KVHIH::authenticator), doc);
  addBytes(hih, "transaction_instance_id", &KvoHih::transactionInstanceId,
           static_cast<bool (KvoHih::*)(const KvoBin&)>(&KvoHih::setTransactionInstanceId),
           "The 16-byte transaction instance identifier; b'' sets zero bytes.");

  py::class_<KvoWih, KvoHdr> wih(module, "WorkInformationHeader", R"doc(
The work information header (C++ KvoWih): a 120-byte record under the format
"KVHWIH  ".
)doc");
  addHeaderCopies(wih);
  addText(wih, "service_name", &KvoWih::serviceName, &KvoWih::setServiceName,
          sizeof(KVWIH::serviceName), doc);
  addText(wih, "service_step", &KvoWih::serviceStep, &KvoWih::setServiceStep,
          sizeof(KVWIH::serviceStep), doc);
  addBytes(wih, "message_token", &KvoWih::messageToken,
           static_cast<bool (KvoWih::*)(const KvoBin&)>(&KvoWih::setMessageToken),
           "The 16-byte message token; b'' sets zero bytes.");

  py::class_<KvoRfh, KvoHdr> rfh(module, "ReferenceHeader", R"doc(
The reference message header (C++ KvoRfh): a 108-byte fixed part followed by
four texts of any length, under the format "KVHREF  ".
)doc");
  addHeaderCopies(rfh);
  // The reference type lies in the fixed part and so has a width limit, taken from the record type
  // KVRMH.
  addText(rfh, "reference_type", &KvoRfh::referenceType, &KvoRfh::setReferenceType,
          sizeof(KVRMH::referenceType), doc);
  addBytes(rfh, "instance_id", &KvoRfh::instanceId,
           static_cast<bool (KvoRfh::*)(const KvoBin&)>(&KvoRfh::setInstanceId),
           "The 24-byte instance identifier; b'' sets zero bytes.");
  const char* longDoc = "A text of any length that travels behind the fixed part.";
  // addLongText sets no width limit and uses the help text as it stands. A NUL is still refused,
  // and a text that does not read back as it was set raises the header's codes.
  addLongText(rfh, "source_environment", &KvoRfh::sourceEnvironment,
              &KvoRfh::setSourceEnvironment, longDoc);
  addLongText(rfh, "source_name", &KvoRfh::sourceName, &KvoRfh::setSourceName, longDoc);
  addLongText(rfh, "destination_environment", &KvoRfh::destinationEnvironment,
              &KvoRfh::setDestinationEnvironment, longDoc);
  addLongText(rfh, "destination_name", &KvoRfh::destinationName, &KvoRfh::setDestinationName,
              longDoc);
}

}  // namespace kvoi_python
