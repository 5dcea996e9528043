// Item (KvoItm), ByteString (KvoBin), CharacterString (KvoStr) and Trigger
// (KvoTrg).
#include <pybind11/pybind11.h>

#include <kvoi/kvobin.hpp>
#include <kvoi/kvoitm.hpp>
#include <kvoi/kvostr.hpp>
#include <kvoi/kvotrg.hpp>

#include <memory>
#include <string>

#include "bindings.hpp"
#include "buffers.hpp"
#include "conversions.hpp"
#include "fields.hpp"

namespace kvoi_python {

namespace {

// The cast makes the pointer fit Exported; nothing here writes through it. Pointer and length hold
// until the bytes are replaced or emptied, which is why setBin and clear first ask whether a view
// exists.
Exported binView(KvoBin& bytes) {
  return {const_cast<unsigned char*>(bytes.dataPointer()), bytes.dataLength()};
}

// Serves both set() and the data property, so an error from assigning to data is also named
// "ByteString.set".
void setBin(KvoBin& self, py::handle value) {
  refuseWhileExported(&self, "ByteString.set");
  // Holds the source's memory for the time of the copy and lets go of it on leaving, also when
  // check raises.
  const ReadView view(value);
  // length() refuses more than 4294967295 bytes before set() runs, so the old bytes are still in
  // place then.
  check(self.set(view.bytes(), view.length("ByteString.set")), self, "ByteString.set");
}

void setStr(KvoStr& self, py::handle value) {
  const std::string text = textBytes(value, "CharacterString.text");
  // The limit is one below the largest unsigned: 4294967294 bytes and a terminator make
  // 4294967295, which still fits 32 bits. One byte more and the size with its terminator could not
  // be counted.
  if (text.size() > 0xFFFFFFFEu) {
    raiseError(KVCC_FAILED, KVRC_OUT_OF_STORAGE, "CharacterString.text");
  }
  check(self.set(text.data(), static_cast<unsigned>(text.size())), self, "CharacterString.text");
}

// Counts bytes, not characters: "x" passes, while an empty text and é, which is two bytes in
// UTF-8, raise ValueError.
char oneCharacter(const std::string& text, const char* operation) {
  if (text.size() != 1) {
    throw py::value_error(std::string(operation) + ": one character is needed");
  }
  return text[0];
}

}  // namespace

// Item is registered before the classes that name it as their base. PyMessage appears just as an
// argument type, which pybind11 looks up when the function is called, so the Message class may be
// registered later.
void bindItems(py::module_& module) {
  py::class_<KvoItm> item(module, "Item", R"doc(
Anything that is written into a message's data and read back from it (C++
KvoItm): the data items ByteString, CharacterString and Trigger, and the
headers. Message.write_item and Message.read_item take one.
)doc");
  // Defined once on the base, so the data items and the headers inherit the two codes and their
  // reset.
  addCodes(item);
  item.def_static(
      "structure_id_is",
      [](const std::string& structureId, const PyMessage& message) {
        return KvoItm::structureIdIs(structureId.c_str(), message);
      },
      py::arg("structure_id"), py::arg("message"),
      "True when the 4 bytes at the message's data pointer are the structure identifier.");

  py::class_<KvoBin, KvoItm> bin(module, "ByteString", py::buffer_protocol(), R"doc(
A run of bytes (C++ KvoBin). As message data it is the whole data under the
blank format. bytes(b) copies it, memoryview(b) views it in place; set()
and clear() raise BufferError while a view exists.
)doc");
  addBufferProtocol<KvoBin>(bin, &binView, true);
  bin.def(py::init<>())
      .def(py::init([](py::handle value) {
             // Built in place from the view: the bytes are copied once.
             const ReadView view(value);
             // The unique_ptr frees the new object if the check raises. release() then hands it to
             // pybind11, which owns it from there on.
             auto bytes = std::make_unique<KvoBin>(view.bytes(), view.length("ByteString"));
             // A constructor has no result to test, so the completion code is looked at instead. A
             // warning passes; a failure raises.
             check(bytes->completionCode() != KVCC_FAILED, *bytes, "ByteString");
             return bytes.release();
           }),
           py::arg("data"))
      .def("set", &setBin, py::arg("data"), "Replaces the bytes by a copy of data.")
      .def(
          "clear",
          [](KvoBin& self) {
            // Comes before clear() because an open memoryview points into the storage that is
            // being emptied.
            refuseWhileExported(&self, "ByteString.clear");
            self.clear();
          },
          "Empties the byte string.")
      .def("is_null", &KvoBin::isNull, "True when empty or all bytes are zero.")
      .def_property(
          "data", [](const KvoBin& self) { return toBytes(self); }, &setBin,
          "The bytes, as a copy; setting replaces them.")
      .def_property_readonly("data_length", &KvoBin::dataLength, "The number of bytes.")
      .def("__len__", &KvoBin::dataLength)
      .def("__eq__", [](const KvoBin& self, const KvoBin& other) { return self == other; })
      .def("__eq__",
           [](const KvoBin& self, py::bytes other) { return toBytes(self).equal(other); })
      .def("__copy__", [](const KvoBin& self) { return KvoBin(self); })
      .def("__deepcopy__", [](const KvoBin& self, py::handle) { return KvoBin(self); })
      .def("__repr__", [](const KvoBin& self) {
        return "<kvoi.ByteString data_length=" + std::to_string(self.dataLength()) + ">";
      });
  // Equality goes by content and the content can change, so a hash would go stale inside a dict or
  // set. None makes hash() raise TypeError.
  bin.attr("__hash__") = py::none();

  py::class_<KvoStr, KvoItm> str(module, "CharacterString", R"doc(
A character string (C++ KvoStr): a text without NUL characters. As message
data it travels without terminator under the format "KVSTR   ". str(s) is
its text.
)doc");
  str.def(py::init<>())
      .def(py::init([](py::handle value) {
             // The constructor goes through setStr, so a new object meets the same NUL and length
             // checks as a later assignment, and its errors are named "CharacterString.text".
             KvoStr text;
             setStr(text, value);
             return text;
           }),
           py::arg("text"))
      .def_property(
          "text", [](const KvoStr& self) { return toStr(self); }, &setStr,
          "The text; setting it replaces it (a NUL character raises kvoi.FieldWidthError).")
      .def_property_readonly("length", &KvoStr::length,
                             "The number of bytes before the terminator.")
      .def_property_readonly("storage", &KvoStr::storage,
                             "The bytes of storage held, terminator included.")
      .def("__str__", [](const KvoStr& self) { return toStr(self); })
      .def("__len__", &KvoStr::length)
      .def("__eq__", [](const KvoStr& self, const KvoStr& other) { return self == other; })
      .def("__eq__",
           [](const KvoStr& self, py::handle other) {
             // This overload accepts whatever is not a CharacterString, so comparing with a number
             // or with bytes gives False. Without it pybind11 would find no matching overload and
             // raise TypeError.
             if (!PyUnicode_Check(other.ptr())) {
               return false;
             }
             return toStr(self).equal(other);
           })
      .def("upper_case", &KvoStr::upperCase, "A copy with a to z made A to Z.")
      .def(
          "find",
          [](const KvoStr& self, py::handle pattern, unsigned offset) -> long {
            const std::string text = textBytes(pattern, "CharacterString.find");
            // Goes in as the place to start and comes out as the position found. Positions count
            // bytes: in "éa" the "a" is at 2. A negative offset does not convert to unsigned and
            // raises TypeError.
            unsigned at = offset;
            return self.find(KvoStr(text.c_str()), at) ? static_cast<long>(at) : -1L;
          },
          py::arg("pattern"), py::arg("offset") = 0u,
          "The position of the pattern at or after offset, -1 when it is not there.")
      .def(
          "strip_leading",
          [](KvoStr& self, const std::string& character) {
            // oneCharacter runs first, so a refused argument leaves the string unchanged.
            // Otherwise it is changed in place: stripping " " from "  ab" leaves "ab" and returns
            // 2.
            return self.stripLeading(oneCharacter(character, "CharacterString.strip_leading"));
          },
          py::arg("character"), "Removes the leading run of the character; its length.")
      .def(
          "strip_trailing",
          [](KvoStr& self, const std::string& character) {
            return self.stripTrailing(oneCharacter(character, "CharacterString.strip_trailing"));
          },
          py::arg("character"), "Removes the trailing run of the character; its length.")
      .def("__copy__", [](const KvoStr& self) { return KvoStr(self); })
      .def("__deepcopy__", [](const KvoStr& self, py::handle) { return KvoStr(self); })
      .def("__repr__", [](const KvoStr& self) {
        // repr() quotes the text and escapes lone surrogates. The cast to std::string encodes to
        // UTF-8 and would fail on the raw str of a text with undecodable bytes.
        return "kvoi.CharacterString(" + py::repr(toStr(self)).cast<std::string>() + ")";
      });
  str.attr("__hash__") = py::none();
  module.def("white_space", &WhiteSpace, py::arg("character"),
             "True for a blank and a horizontal tab.");
  module.def(
      "compare_text",
      [](py::handle first, py::handle second) {
        // Both temporary strings live until the call has ended, so the two pointers stay valid
        // while the library compares.
        return kvoCompareText(textBytes(first, "compare_text").c_str(),
                              textBytes(second, "compare_text").c_str());
      },
      "Negative, zero or positive as the library orders two texts, byte by byte.");

  py::class_<KvoTrg, KvoItm> trg(module, "Trigger", R"doc(
A trigger message (C++ KvoTrg): one 684-byte record, the whole data under the
format "KVTRIG  ". A new trigger has version 1, application type 0 and empty
texts.
)doc");
  trg.def(py::init<>());
  const char* doc = "A text field.";
  addText(trg, "queue_name", &KvoTrg::queueName, &KvoTrg::setQueueName, sizeof(KVTM::queueName),
          doc);
  addText(trg, "process_name", &KvoTrg::processName, &KvoTrg::setProcessName,
          sizeof(KVTM::processName), doc);
  addText(trg, "trigger_data", &KvoTrg::triggerData, &KvoTrg::setTriggerData,
          sizeof(KVTM::triggerData), doc);
  addText(trg, "application_id", &KvoTrg::applicationId, &KvoTrg::setApplicationId,
          sizeof(KVTM::applicationId), doc);
  addText(trg, "environment_data", &KvoTrg::environmentData, &KvoTrg::setEnvironmentData,
          sizeof(KVTM::environmentData), doc);
  addText(trg, "user_data", &KvoTrg::userData, &KvoTrg::setUserData, sizeof(KVTM::userData), doc);
  addInt(trg, "application_type", &KvoTrg::applicationType, &KvoTrg::setApplicationType,
         "The application type.");
  trg.def(
         "character_form",
         [](KvoTrg& self) {
           // The type of the pointer tells copyOut to produce the character form, and sizeof(form)
           // is then the length of the result.
           KVTMC2 form{};
           check(self.copyOut(&form), self, "Trigger.character_form");
           // The bytes object takes a copy, since the form lives on the stack and is gone after
           // the return.
           return py::bytes(reinterpret_cast<const char*>(&form), sizeof(form));
         },
         "The 732-byte character form: every field a blank-padded text.")
      .def("__copy__", [](const KvoTrg& self) { return KvoTrg(self); })
      .def("__deepcopy__", [](const KvoTrg& self, py::handle) { return KvoTrg(self); });
}

}  // namespace kvoi_python
