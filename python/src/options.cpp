// GetMessageOptions (KvoGmo), GetMessageOptions3 (KvoGmo3) and
// ChannelDefinition (KvoChl).
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <kvoi/kvochl.hpp>
#include <kvoi/kvogmo.hpp>
#include <kvoi/kvogmo2.hpp>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bindings.hpp"
#include "conversions.hpp"
#include "fields.hpp"

namespace kvoi_python {

namespace {

// The record of get-message options: the bytes that the object holds (80
// for KvoGmo, 100 for KvoGmo3), read and written whole.
template <class Options>
void addRecord(py::class_<Options>& cls, const char* name, unsigned length) {
  // The lambdas below capture this string and the length by value because they live as long as the
  // Python class, long after addRecord has returned.
  const std::string field = qualified(cls, "record");
  cls.def_property(
      "record",
      [length, field](Options& self) {
        if (self.KVGMO() == nullptr) {
          raiseCodes(self, field.c_str());
        }
        // The bytes object takes a copy, so a later change to the options does not alter a record
        // that Python has already read.
        return py::bytes(reinterpret_cast<const char*>(self.KVGMO()), length);
      },
      [length, field](Options& self, py::handle value) {
        const ReadView view(value);
        // The length must match exactly: for KvoGmo 80 bytes pass, while 79 or a 100-byte version
        // 3 record raise. This check is what keeps the memcpy below within both buffers.
        if (view.length(field.c_str()) != length) {
          raiseWidth(field, "the record is " + std::to_string(length) + " bytes");
        }
        if (self.KVGMO() == nullptr) {
          raiseCodes(self, field.c_str());
        }
        // Replaces every field at once, so version and options read afterwards come from the given
        // bytes.
        std::memcpy(self.KVGMO(), view.bytes(), length);
      },
      (std::string("The ") + std::to_string(length) + "-byte " + name +
       " record as the layer that talks to the queue manager takes it.")
          .c_str());
  cls.def_property_readonly(
      "version",
      [](const Options& self) {
        // Without a record this getter and the one of options answer 0, where reading record
        // raises. Both branches are long so that the lambda has one return type.
        return self.KVGMO() == nullptr ? 0L : static_cast<long>(self.KVGMO()->version);
      },
      "The record's version.");
  cls.def_property(
      "options",
      [](const Options& self) {
        return self.KVGMO() == nullptr ? 0L : static_cast<long>(self.KVGMO()->options);
      },
      [field](Options& self, py::handle value) {
        // Converted before the record is touched, so a value that fails the conversion leaves the
        // options as they were.
        const long options = toInt32(value, "options");
        if (self.KVGMO() == nullptr) {
          raiseCodes(self, field.c_str());
        }
        // Assigns the whole field: a bit missing from the new value is cleared, the sync-point
        // bits included. Use sync_point_participation to change those alone.
        self.KVGMO()->options = static_cast<std::int32_t>(options);
      },
      "The options field (the sync-point bits among them).");
  // Both copy methods at the end of this chain go through the C++ copy constructor; the memo
  // argument of __deepcopy__ is not used.
  cls.def_property(
         "sync_point_participation", &Options::syncPointParticipation,
         [](Options& self, bool participation) {
           self.setSyncPointParticipation(participation ? 1 : 0);
         },
         "True when the options ask for sync point (0x2 or 0x1000); setting keeps other bits.")
      .def_property_readonly(
          "resolved_queue_name",
          [](const Options& self) { return toStr(self.resolvedQueueName()); },
          "The resolved queue name, filled by the get.")
      .def_static(
          "set_version_supported",
          [](py::handle version) { Options::setVersionSupported(toInt32(version, "version")); },
          "The version that objects constructed from now on get.")
      .def("__copy__", [](const Options& self) { return Options(self); })
      .def("__deepcopy__", [](const Options& self, py::handle) { return Options(self); });
}

// One exit list of a channel definition, by its operations.
struct ExitList {
  // Member pointers let readList and writeList serve the receive and the send exits alike; the
  // object is supplied at the call.
  long (KvoChl::*count)() const;
  // The two readers fill KvoStr objects that the caller owns, passed as an array of pointers with
  // its length.
  bool (KvoChl::*names)(unsigned, KvoStr**);
  bool (KvoChl::*data)(unsigned, KvoStr**);
  bool (KvoChl::*setNames)(unsigned, const char**);
  bool (KvoChl::*setData)(unsigned, const char**);
};

// Asks for the count first and then offers exactly that many KvoStr objects to be filled. With a
// count of 2, two texts and two pointers are prepared and a list of two str comes back; names
// selects exit names or user data.
std::vector<py::str> readList(KvoChl& self, const ExitList& list, bool names, const char* field) {
  const long count = (self.*list.count)();
  // A negative count is read as an empty list; cast directly, -1 would become 4294967295 entries.
  const unsigned entries = count < 0 ? 0u : static_cast<unsigned>(count);
  // Created at full size and not grown afterwards, because the pointers collected below refer to
  // its elements and a reallocation would leave them dangling.
  std::vector<KvoStr> texts(entries);
  std::vector<KvoStr*> pointers;
  for (KvoStr& text : texts) {
    pointers.push_back(&text);
  }
  check((self.*(names ? list.names : list.data))(entries, pointers.data()), self, field);
  std::vector<py::str> result;
  for (const KvoStr& text : texts) {
    result.push_back(toStr(text));
  }
  return result;
}

// Clamps a negative length from the record to 0; a plain cast would turn -1 into a limit of
// 4294967295 and so remove the limit.
unsigned entryWidth(std::int32_t width) { return width < 0 ? 0u : static_cast<unsigned>(width); }

// Converts all values before the single call that stores them, so an entry that fails conversion
// raises while the channel definition is still unchanged.
void writeList(KvoChl& self, const ExitList& list, bool names, const py::sequence& values,
               const char* field) {
  // Must come first, since the width below is read through this pointer.
  if (self.KVCD() == nullptr) {
    raiseCodes(self, field);
  }
  // The limit comes from this record and not from a constant: names and user data have separate
  // lengths, and two channel definitions may differ in them.
  const unsigned width =
      entryWidth(names ? self.KVCD()->exitNameLength : self.KVCD()->exitDataLength);
  std::vector<std::string> texts;
  for (py::handle value : values) {
    texts.push_back(fieldText(value, field, width));
  }
  // Filled in a second pass, once texts is complete. A short std::string may keep its characters
  // inside the object, so a pointer taken while texts was still growing could dangle after a
  // reallocation.
  std::vector<const char*> pointers;
  for (const std::string& text : texts) {
    pointers.push_back(text.c_str());
  }
  // The pointers stay valid only until writeList returns, when texts is destroyed. An empty
  // sequence arrives as a count of 0.
  check((self.*(names ? list.setNames : list.setData))(static_cast<unsigned>(pointers.size()),
                                                        pointers.data()),
        self, field);
}

// Builds two properties from one prefix: "receive" gives receive_exit_names and receive_user_data.
// The lambdas copy list and the field names, because the ExitList passed in is a temporary of the
// caller.
void addExitList(py::class_<KvoChl>& cls, const char* prefix, const ExitList& list) {
  const std::string namesField = std::string(prefix) + "_exit_names";
  const std::string dataField = std::string(prefix) + "_user_data";
  // Python code should set the names before the user data: the number of names limits the number
  // of data entries, and a change of that number drops data set earlier.
  cls.def_property(
      namesField.c_str(),
      [list, namesField](KvoChl& self) { return readList(self, list, true, namesField.c_str()); },
      [list, namesField](KvoChl& self, const py::sequence& values) {
        writeList(self, list, true, values, namesField.c_str());
      },
      "The exit names, a list of str; setting a list of another length clears the user data. "
      "An empty name raises kvoi.Error 2010, a name longer than the record's exit name length "
      "kvoi.FieldWidthError.");
  cls.def_property(
      dataField.c_str(),
      [list, dataField](KvoChl& self) { return readList(self, list, false, dataField.c_str()); },
      [list, dataField](KvoChl& self, const py::sequence& values) {
        writeList(self, list, false, values, dataField.c_str());
      },
      "The user data of the exits, one str each; more entries than exits raise kvoi.Error 2316.");
}

}  // namespace

void bindOptions(py::module_& module) {
  py::class_<KvoGmo> gmo(module, "GetMessageOptions", R"doc(
Get-message options of version 2 (C++ KvoGmo): the first 80 bytes of the
record that the layer talking to the queue manager takes.
)doc");
  addCodes(gmo);
  gmo.def(py::init<>());
  // The length decides how many bytes record returns and the one length that it accepts.
  addRecord(gmo, "get-message options", KVGMO_VERSION_2_LENGTH);

  // Registered without a Python base class, so a GetMessageOptions3 is no instance of
  // GetMessageOptions; the shared properties are added by a second call of addRecord.
  py::class_<KvoGmo3> gmo3(module, "GetMessageOptions3", R"doc(
Get-message options of version 3 (C++ KvoGmo3): the whole 100-byte record,
with the message token.
)doc");
  addCodes(gmo3);
  gmo3.def(py::init<>());
  addRecord(gmo3, "get-message options", KVGMO_VERSION_3_LENGTH);
  // The cast names the setter's exact signature, which picks the KvoBin form where the name is
  // overloaded.
  addBytes(gmo3, "message_token", &KvoGmo3::messageToken,
           static_cast<bool (KvoGmo3::*)(const KvoBin&)>(&KvoGmo3::setMessageToken),
           "The 16-byte message token; b'' sets zero bytes.");

  py::class_<KvoChl> chl(module, "ChannelDefinition", R"doc(
A channel definition (C++ KvoChl): the record that says how to reach a queue
manager, with its two exit lists. The password is never shown by repr.
)doc");
  addCodes(chl);
  chl.def(py::init<>())
      .def("__copy__", [](const KvoChl& self) { return KvoChl(self); })
      .def("__deepcopy__", [](const KvoChl& self, py::handle) { return KvoChl(self); })
      .def("__repr__", [](const KvoChl& self) {
        // py::repr quotes and escapes both names, so a quote or control character in one cannot
        // break the output.
        return "<kvoi.ChannelDefinition channel_name=" +
               py::repr(toStr(self.channelName())).cast<std::string>() + " connection_name=" +
               py::repr(toStr(self.connectionName())).cast<std::string>() + ">";
      });
  const char* doc = "A text field.";
  // The width limits here and below are taken with sizeof from the record's own members, which
  // needs no object, so they follow the header if a field changes size.
  addText(chl, "channel_name", &KvoChl::channelName, &KvoChl::setChannelName,
          sizeof(KVCD::channelName), doc);
  addText(chl, "mode_name", &KvoChl::modeName, &KvoChl::setModeName, sizeof(KVCD::modeName), doc);
  addText(chl, "transaction_program_name", &KvoChl::transactionProgramName,
          &KvoChl::setTransactionProgramName, sizeof(KVCD::transactionProgramName), doc);
  addText(chl, "security_exit_name", &KvoChl::securityExitName, &KvoChl::setSecurityExitName,
          sizeof(KVCD::securityExitName), doc);
  addText(chl, "security_user_data", &KvoChl::securityUserData, &KvoChl::setSecurityUserData,
          sizeof(KVCD::securityUserData), doc);
  addText(chl, "user_id", &KvoChl::userId, &KvoChl::setUserId, sizeof(KVCD::userId), doc);
  addText(chl, "password", &KvoChl::password, &KvoChl::setPassword, sizeof(KVCD::password), doc);
  addText(chl, "connection_name", &KvoChl::connectionName, &KvoChl::setConnectionName,
          sizeof(KVCD::connectionName),
          "The connection name, up to 264 characters (also written, cut to 20, into the short "
          "connection name).");
  addInt(chl, "transport_type", &KvoChl::transportType, &KvoChl::setTransportType,
         "The transport type.");
  addInt(chl, "maximum_message_length", &KvoChl::maximumMessageLength,
         &KvoChl::setMaximumMessageLength, "The maximum message length.");
  addInt(chl, "heart_beat_interval", &KvoChl::heartBeatInterval, &KvoChl::setHeartBeatInterval,
         "The heartbeat interval in seconds.");
  // The counts have no setter; they come from the same functions that readList uses to size its
  // result.
  addReadOnlyInt(chl, "receive_exit_count", &KvoChl::receiveExitCount,
                 "The number of receive exits.");
  addReadOnlyInt(chl, "send_exit_count", &KvoChl::sendExitCount, "The number of send exits.");
  // The order must be that of ExitList: count, names, data, setNames, setData. Names and data have
  // the same pointer types, so swapping them would still compile and exchange the two properties.
  // The casts select the overloads that work on whole lists.
  addExitList(chl, "receive",
              {&KvoChl::receiveExitCount,
               static_cast<bool (KvoChl::*)(unsigned, KvoStr**)>(&KvoChl::receiveExitNames),
               static_cast<bool (KvoChl::*)(unsigned, KvoStr**)>(&KvoChl::receiveUserData),
               static_cast<bool (KvoChl::*)(unsigned, const char**)>(&KvoChl::setReceiveExitNames),
               static_cast<bool (KvoChl::*)(unsigned, const char**)>(&KvoChl::setReceiveUserData)});
  // All five must be send functions; a receive function in their place has the same type and would
  // compile.
  addExitList(chl, "send",
              {&KvoChl::sendExitCount,
               static_cast<bool (KvoChl::*)(unsigned, KvoStr**)>(&KvoChl::sendExitNames),
               static_cast<bool (KvoChl::*)(unsigned, KvoStr**)>(&KvoChl::sendUserData),
               static_cast<bool (KvoChl::*)(unsigned, const char**)>(&KvoChl::setSendExitNames),
               static_cast<bool (KvoChl::*)(unsigned, const char**)>(&KvoChl::setSendUserData)});
}

}  // namespace kvoi_python
