// Message (KvoMsg) and MessageBytes (KvoMsgBytes), with the saving and
// loading of a message's bytes.
#include <pybind11/pybind11.h>

#include <kvoi/kvoitm.hpp>
#include <kvoi/kvomsg.hpp>
#include <kvoi/kvomsgbytes.hpp>
#include <kvoi/kvowire.hpp>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "bindings.hpp"
#include "buffers.hpp"
#include "conversions.hpp"
#include "fields.hpp"

namespace kvoi_python {

namespace {

// Converts a Python int to the library's 32-bit lengths and offsets, with TypeError for other
// types and kvoi.FieldWidthError for values out of range. toInt32 would not do here, as it ends at
// 2147483647.
unsigned toLength(py::handle value, const char* operation) {
  // True and False pass, since bool is a subclass of int; a float such as 3.0 does not.
  if (!PyLong_Check(value.ptr())) {
    throw py::type_error(std::string(operation) + ": an int is needed");
  }
  int overflow = 0;
  // A number too big for long long, such as 2**70, sets overflow and returns -1 without a Python
  // exception. It therefore ends in the same width error as 4294967296 and not in an
  // OverflowError.
  const long long length = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  // -1 is both the error mark and an ordinary value, so the pending exception decides. A plain -1
  // goes on to the range check.
  if (length == -1 && PyErr_Occurred()) {
    throw py::error_already_set();
  }
  if (overflow != 0 || length < 0 ||
      static_cast<unsigned long long>(length) > std::numeric_limits<unsigned>::max()) {
    raiseWidth(operation, "a length or offset is 0 to 4294967295");
  }
  return static_cast<unsigned>(length);
}

// A buffer operation on one length that may move or free the buffer.
auto resizing(bool (KvoCac::*operation)(unsigned), const char* name) {
  // The returned function keeps the pointer name, not a copy of the text, so callers must pass a
  // string that outlives the binding, such as a literal.
  return [operation, name](PyMessage& self, py::handle value) {
    // The conversion comes before the test for views, so a wrong argument is reported as such even
    // while a view exists. Nothing is changed until both have passed.
    const unsigned length = toLength(value, name);
    refuseWhileExported(&self, name);
    check((self.*operation)(length), self, name);
  };
}

// Saves the message into a new bytes object of exactly its length: the
// library writes straight into the object's storage, so the data is copied
// once, as into KvoMsgBytes' own buffer.
py::bytes saveToBytes(const PyMessage& message) {
  KvoMsgBytes writer;
  unsigned length = 0;
  // This first write is given no room: it is expected to fail with KVRC_BUFFER_TOO_SMALL and to
  // leave the size needed in length. A failure for another reason is raised.
  if (!writer.write(message, nullptr, 0, length) && writer.reasonCode() != KVRC_BUFFER_TOO_SMALL) {
    raiseCodes(writer, "Message.save");
  }
  // With nullptr Python allocates the object without filling it. Its storage may be written
  // because no other code has seen the object yet.
  PyObject* bytes = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(length));
  if (bytes == nullptr) {
    throw py::error_already_set();
  }
  // Takes over the one reference before the second write, so that the object is freed if the check
  // raises.
  py::bytes result = py::reinterpret_steal<py::bytes>(bytes);
  unsigned written = 0;
  check(writer.write(message, PyBytes_AS_STRING(bytes), length, written), writer, "Message.save");
  return result;
}

// Writes the message's bytes into a caller's writable buffer; the length.
unsigned saveInto(const PyMessage& message, py::handle target) {
  // Lives until the function returns, so the target's memory is held throughout the write. When
  // the writer reports a failure, its codes are raised and no length is returned.
  HeldBuffer buffer;
  buffer.hold(target);
  KvoMsgBytes writer;
  unsigned length = 0;
  check(writer.write(message, buffer.bytes(), buffer.length32("Message.save_into"), length),
        writer, "Message.save_into");
  return length;
}

// The message of the bytes: copied into its own automatic buffer, or, with
// copy false, the data used in place (the object is held while it is).
PyMessage* loadFrom(py::handle source, bool copy) {
  // Owned here until the end, so an error on the way deletes the message. release() then passes it
  // to Python, which the return policy of _load makes the owner.
  auto message = std::make_unique<PyMessage>();
  KvoMsgBytes reader;
  if (copy) {
    // The view is needed just for the copy and is let go at the end of this branch; the source may
    // change afterwards without touching the message.
    ReadView view(source);
    check(reader.read(view.bytes(), view.length("kvoi.load"), *message), reader, "kvoi.load");
  } else {
    HeldBuffer held;
    held.hold(source);
    check(reader.adopt(held.bytes(), held.length32("kvoi.load"), *message), reader,
          "kvoi.load");
    // The hold moves to the message after adopt has succeeded. If adopt fails, check raises first
    // and the hold stays with the local variable, which ends with this block.
    message->held.take(held);
    message->syncHold();
  }
  return message.release();
}

// The view begins at the buffer start, not at the data pointer, so moving data_offset does not
// shift it. Its length is the message length at the time the view is made.
Exported messageView(PyMessage& message) {
  return {message.bufferPointer(), message.messageLength()};
}

Exported bytesView(KvoMsgBytes& bytes) {
  return {const_cast<char*>(bytes.bytes()), bytes.length()};
}

// The buffer operations that may move or free the buffer.
void mayResize(const PyMessage& message, const char* operation) {
  // Called before an operation changes the message. The read and read_item methods do without it,
  // as they take data out and move the data pointer.
  refuseWhileExported(&message, operation);
}

}  // namespace

void bindMessage(py::module_& module) {
  // PyMessage is registered without naming its C++ bases, so Python sees no class for them.
  // Members of KvoMsg, KvoMtr and KvoCac still work as properties because they are called on a
  // PyMessage.
  py::class_<PyMessage> cls(module, "Message", py::buffer_protocol(), R"doc(
A message: its 364-byte descriptor and its data buffer (C++ KvoMsg).

A new message has an empty automatic buffer and the default descriptor:
format 8 blanks, encoding 546, character set 0, empty texts, zero
identifiers. Descriptor fields are properties; items are written with
write_item (a data item replaces the data, a header goes in front of it)
and read with read_item or kvoi.Chain. A failed operation raises kvoi.Error
with the library's codes, which the message also keeps (completion_code,
reason_code).

The data are reachable without a copy: memoryview(message), or message.data,
views the message data from the buffer start to the message length. While
such a view exists, operations that could move the buffer raise BufferError.
)doc");
  addBufferProtocol<PyMessage>(cls, &messageView, false);
  addCodes(cls);
  // copy(), copy.copy() and copy.deepcopy() run the same copy constructor, so even the shallow
  // protocol gives a message that does not share its buffer.
  cls.def(py::init<>())
      .def("copy", [](const PyMessage& self) { return PyMessage(self); },
           "A deep copy with an automatic buffer of its own.")
      .def("__copy__", [](const PyMessage& self) { return PyMessage(self); })
      .def("__deepcopy__", [](const PyMessage& self, py::handle) { return PyMessage(self); })
      .def_static(
          "set_version_supported",
          [](py::handle version) { KvoMsg::setVersionSupported(toInt32(version, "version")); },
          "The descriptor version of messages constructed from now on (2 unless changed).");

  // The descriptor.
  addText(cls, "format", &KvoMsg::format, &KvoMsg::setFormat, KVFMT_LENGTH,
          "The 8-character format of the message data, blanks kept; a shorter name is padded.");
  cls.def("format_is", [](const PyMessage& self, const std::string& name) {
    return kvoFormatIs(self, name.c_str());
  }, "True when the format is name padded with blanks to 8 characters.");
  addInt(cls, "encoding", &KvoMsg::encoding, &KvoMsg::setEncoding,
         "The encoding of the message data (546: integers little-endian).");
  addInt(cls, "character_set", &KvoMsg::characterSet, &KvoMsg::setCharacterSet,
         "The character set of the message data.");
  addInt(cls, "feedback", &KvoMtr::feedback, &KvoMtr::setFeedback, "The feedback code.");
  // Since it lies outside the descriptor, and a saved message is the descriptor and the data, this
  // value is not among the saved bytes.
  addInt(cls, "auxiliary_value", &KvoMsg::auxiliaryValue, &KvoMsg::setAuxiliaryValue,
         "A 32-bit value the message holds for its user; not part of the descriptor.");
  cls.def_property(
      "version", [](const PyMessage& self) { return static_cast<long>(self.KVMD()->version); },
      [](PyMessage& self, py::handle value) {
        // Writes straight into the descriptor record, with no library setter to judge the number:
        // 7 is stored here although 1 or 2 is needed for saving. toInt32 has checked the range, so
        // the cast cuts nothing.
        self.KVMD()->version = static_cast<std::int32_t>(toInt32(value, "Message.version"));
      },
      "The descriptor's version field (1 or 2 can be saved).");
  cls.def_property(
      "put_application_type",
      [](const PyMessage& self) { return static_cast<long>(self.KVMD()->putApplicationType); },
      [](PyMessage& self, py::handle value) {
        self.KVMD()->putApplicationType =
            static_cast<std::int32_t>(toInt32(value, "Message.put_application_type"));
      },
      "The descriptor's put application type.");
  // The library judges the length: 24 bytes or b'' are taken, while 23 bytes make the setter
  // return false and raise an error named "Message.message_id".
  addBytes(cls, "message_id", &KvoMtr::messageId,
           static_cast<bool (KvoMtr::*)(const KvoBin&)>(&KvoMtr::setMessageId),
           "The 24-byte message identifier; b'' sets zero bytes.");
  addBytes(cls, "correlation_id", &KvoMtr::correlationId,
           static_cast<bool (KvoMtr::*)(const KvoBin&)>(&KvoMtr::setCorrelationId),
           "The 24-byte correlation identifier; b'' sets zero bytes.");
  addBytes(cls, "group_id", &KvoMtr::groupId,
           static_cast<bool (KvoMtr::*)(const KvoBin&)>(&KvoMtr::setGroupId),
           "The 24-byte group identifier; b'' sets zero bytes.");
  addBytes(cls, "accounting_token", &KvoMtr::accountingToken,
           static_cast<bool (KvoMtr::*)(const KvoBin&)>(&KvoMtr::setAccountingToken),
           "The 32-byte accounting token; b'' sets zero bytes.");
  const char* textDoc = "A descriptor text field.";
  addText(cls, "application_id_data", &KvoMsg::applicationIdData, &KvoMsg::setApplicationIdData,
          sizeof(KVMD::applicationIdData), textDoc);
  addText(cls, "application_origin_data", &KvoMsg::applicationOriginData,
          &KvoMsg::setApplicationOriginData, sizeof(KVMD::applicationOriginData), textDoc);
  addText(cls, "put_application_name", &KvoMsg::putApplicationName,
          &KvoMsg::setPutApplicationName, sizeof(KVMD::putApplicationName), textDoc);
  addText(cls, "put_date", &KvoMsg::putDate, &KvoMsg::setPutDate, sizeof(KVMD::putDate),
          "The put date, 8 characters YYYYMMDD.");
  addText(cls, "put_time", &KvoMsg::putTime, &KvoMsg::setPutTime, sizeof(KVMD::putTime),
          "The put time, 8 characters HHMMSSTH.");
  addText(cls, "reply_to_queue_manager_name", &KvoMsg::replyToQueueManagerName,
          &KvoMsg::setReplyToQueueManagerName, sizeof(KVMD::replyToQueueManagerName), textDoc);
  addText(cls, "reply_to_queue_name", &KvoMsg::replyToQueueName, &KvoMsg::setReplyToQueueName,
          sizeof(KVMD::replyToQueueName), textDoc);
  addText(cls, "user_id", &KvoMsg::userId, &KvoMsg::setUserId, sizeof(KVMD::userId), textDoc);
  cls.def_property(
      "descriptor",
      [](const PyMessage& self) {
        return py::bytes(reinterpret_cast<const char*>(self.KVMD()), sizeof(KVMD));
      },
      [](PyMessage& self, py::handle value) {
        ReadView view(value);
        // The length must be exact because the memcpy takes the whole record's size whatever the
        // source holds; from 363 bytes it would read one past the end. The refusal comes before
        // the record is touched.
        if (view.length("Message.descriptor") != sizeof(KVMD)) {
          raiseWidth("Message.descriptor", "the descriptor record is 364 bytes");
        }
        // The record is replaced as a whole and its fields are not checked singly, so the version
        // is whatever the bytes carry.
        std::memcpy(self.KVMD(), view.bytes(), sizeof(KVMD));
      },
      "The whole 364-byte descriptor record as it travels.");

  // The buffer.
  cls.def_property_readonly(
         "data", [](py::object self) { return py::memoryview(self); },
         "A writable view of the message data (buffer start to message length), without a copy.")
      .def_property_readonly("data_length", &KvoMsg::dataLength,
                             "The bytes from the data pointer to the end of the message data.")
      .def_property_readonly("buffer_length", &KvoMsg::bufferLength, "The buffer's length.")
      .def_property_readonly("automatic_buffer", &KvoMsg::automaticBuffer,
                             "True while the buffer is the message's own.")
      .def_property(
          "message_length", &KvoMsg::messageLength,
          resizing(&KvoCac::setMessageLength, "Message.message_length"),
          "The bytes of message data from the buffer start; setting it grows an automatic "
          "buffer as needed.")
      .def_property(
          "data_offset", &KvoMsg::dataOffset,
          [](PyMessage& self, py::handle value) {
            const unsigned offset = toLength(value, "Message.data_offset");
            // Moving within the message leaves the buffer where it is and is allowed while a view
            // exists. Going past the end extends the message and may move the buffer. With 10
            // bytes of data and an open view, offset 10 passes and 11 raises BufferError.
            if (offset > self.messageLength()) {
              mayResize(self, "Message.data_offset");
            }
            check(self.setDataOffset(offset), self, "Message.data_offset");
          },
          "Where the next read or write happens; past the message length it extends the message.")
      .def(
          "clear_message",
          [](PyMessage& self) { check(self.clearMessage(), self, "Message.clear_message"); },
          "Sets the message length and the data offset to 0; the buffer stays.")
      .def(
          "more_bytes", resizing(&KvoCac::moreBytes, "Message.more_bytes"), py::arg("length"),
          "Ensures room for length bytes after the data pointer.")
      .def(
          "resize_buffer", resizing(&KvoCac::resizeBuffer, "Message.resize_buffer"),
          py::arg("length"),
          "Reallocates an automatic buffer to exactly length bytes, keeping what fits.")
      .def(
          "write",
          [](PyMessage& self, py::handle data) {
            ReadView view(data);
            const unsigned length = view.length("Message.write");
            // Must stay behind the opening of the view on data. If data is this message itself,
            // that view counts as an export, and the write is refused before the memory it would
            // copy from can move.
            mayResize(self, "Message.write");
            check(self.write(length, view.bytes()), self, "Message.write");
          },
          "Copies the bytes to the data pointer and moves it behind them.")
      .def(
          "read",
          [](PyMessage& self, py::handle length) {
            const unsigned count = toLength(length, "Message.read");
            if (count > self.dataLength()) {
              // The library reports the shortage itself; nothing is allocated for it.
              char* none = nullptr;
              check(self.read(count, none), self, "Message.read");
            }
            // The count is now at most the data length, so the allocation is bounded by the bytes
            // the message really has.
            PyObject* bytes = PyBytes_FromStringAndSize(nullptr, count);
            if (bytes == nullptr) {
              throw py::error_already_set();
            }
            py::bytes result = py::reinterpret_steal<py::bytes>(bytes);
            char* target = PyBytes_AS_STRING(bytes);
            check(self.read(count, target), self, "Message.read");
            return result;
          },
          "The next length bytes after the data pointer, which moves behind them.")
      .def(
          "use_empty_buffer",
          [](PyMessage& self, py::handle buffer) {
            // Switching buffers gives up the present one, into which an open view would still
            // point.
            mayResize(self, "Message.use_empty_buffer");
            HeldBuffer held;
            // None leaves held without an object. The empty hold then gives useEmptyBuffer a
            // length of 0, which takes the message back to an automatic buffer.
            if (!buffer.is_none()) {
              held.hold(buffer);
            }
            const unsigned length = held.length32("Message.use_empty_buffer");
            check(self.useEmptyBuffer(held.bytes(), length), self,
                  "Message.use_empty_buffer");
            // The new hold is taken after the message has switched its memory, so the earlier
            // object is not let go while still in use. If the switch fails, check raises first and
            // the message keeps the hold it had.
            self.held.take(held);
            // Follows the take, here as in use_full_buffer, loadFrom and MessageBytes.adopt;
            // MessageBytes.read calls it too, without a take, because reading into a message may
            // also change its buffer.
            self.syncHold();
          },
          py::arg("buffer"),
          "Uses the writable object's memory (a bytearray, a writable memoryview) as the "
          "message's buffer with no data in it; the object is held while it is used. None (or "
          "an empty object) goes back to an automatic buffer.")
      .def(
          "use_full_buffer",
          [](PyMessage& self, py::handle buffer) {
            mayResize(self, "Message.use_full_buffer");
            HeldBuffer held;
            // None has no special case here, unlike in use_empty_buffer.
            held.hold(buffer);
            check(self.useFullBuffer(held.bytes(), held.length32("Message.use_full_buffer")), self,
                  "Message.use_full_buffer");
            self.held.take(held);
            self.syncHold();
          },
          py::arg("buffer"), "As use_empty_buffer, with the whole buffer as message data.")
      .def_property_readonly(
          "buffer_owner",
          [](const PyMessage& self) -> py::object {
            if (!self.held.held()) {
              return py::none();
            }
            // Borrowing adds a reference for the caller, so the object stays alive even when the
            // message lets go of it later.
            return py::reinterpret_borrow<py::object>(self.held.object());
          },
          "The object whose memory is the application buffer, None for an automatic one.");

  // Items and bytes.
  cls.def(
         "write_item",
         [](PyMessage& self, KvoItm& item) {
           // Replacing the data and putting a header in front can both need a larger buffer. The
           // item is not const because a header takes over the message's description when it is
           // written.
           mayResize(self, "Message.write_item");
           check(self.writeItem(item), self, "Message.write_item");
         },
         py::arg("item"),
         "Writes the item: a data item replaces the message data, a header goes in front of it.")
      .def(
          "read_item",
          [](PyMessage& self, KvoItm& item) {
            check(self.readItem(item), self, "Message.read_item");
          },
          py::arg("item"), "Reads the item at the data pointer and moves the pointer behind it.")
      .def(
          "save",
          [](const PyMessage& self, py::object path) -> py::object {
            // The bytes are complete before the path is looked at, so a message that cannot be
            // saved raises without the file being touched.
            py::bytes bytes = saveToBytes(self);
            if (path.is_none()) {
              return std::move(bytes);
            }
            py::module_::import("kvoi._files").attr("write_file")(path, bytes);
            return py::none();
          },
          py::arg("path") = py::none(),
          "The message's bytes (the descriptor, then the message data) as bytes; with a path "
          "(str or os.PathLike), writes them to that file instead, whole or not at all, and "
          "returns None.")
      .def("save_into", &saveInto, py::arg("buffer"),
           "Writes the message's bytes into the writable buffer; returns their length.")
      .def("__repr__", [](const PyMessage& self) {
        // repr() shows the format in quotes with its blanks, as 'KVSTR   ', and escapes lone
        // surrogates, which the cast to std::string could not encode.
        return "<kvoi.Message format=" +
               py::repr(toStr(self.format())).cast<std::string>() +
               " message_length=" + std::to_string(self.messageLength()) +
               " data_offset=" + std::to_string(self.dataOffset()) + ">";
      });

  // loadFrom returns a bare pointer that nothing else owns; the policy makes pybind11 delete the
  // message together with its Python object.
  module.def("_load", &loadFrom, py::arg("source"), py::arg("copy") = true,
             py::return_value_policy::take_ownership);

  py::class_<KvoMsgBytes> bytes(module, "MessageBytes", py::buffer_protocol(), R"doc(
A whole message as one run of bytes (C++ KvoMsgBytes): the descriptor, then
the message data. write(message) makes them; memoryview(bytes) views them
without a copy until the next write; read and adopt make a message of bytes.
)doc");
  addBufferProtocol<KvoMsgBytes>(bytes, &bytesView, true);
  addCodes(bytes);
  bytes.def(py::init<>())
      .def(
          "write",
          [](KvoMsgBytes& self, const PyMessage& message) {
            // Writing replaces the bytes that a memoryview of this object points into, so the test
            // comes first.
            refuseWhileExported(&self, "MessageBytes.write");
            check(self.write(message), self, "MessageBytes.write");
          },
          py::arg("message"), "Makes these bytes those of the message.")
      .def("__len__", &KvoMsgBytes::length)
      .def_property_readonly("length", &KvoMsgBytes::length, "The number of bytes.")
      .def(
          "read",
          [](KvoMsgBytes& self, py::handle source, PyMessage& message) {
            // The message is what changes here, so its views are tested, not those of this object.
            mayResize(message, "MessageBytes.read");
            ReadView view(source);
            // The codes raised are those of this object, which did the reading, not those of the
            // message.
            check(self.read(view.bytes(), view.length("MessageBytes.read"), message), self,
                  "MessageBytes.read");
            message.syncHold();
          },
          py::arg("source"), py::arg("message"),
          "Reads a message from the bytes into message, copying the data into its buffer.")
      .def(
          "adopt",
          [](KvoMsgBytes& self, py::handle source, PyMessage& message) {
            mayResize(message, "MessageBytes.adopt");
            HeldBuffer held;
            held.hold(source);
            check(self.adopt(held.bytes(), held.length32("MessageBytes.adopt"), message), self,
                  "MessageBytes.adopt");
            // The hold goes to the message, not to this object, so the MessageBytes can be used
            // again or dropped while the message goes on using the source's memory.
            message.held.take(held);
            message.syncHold();
          },
          py::arg("source"), py::arg("message"),
          "As read, but the message uses the writable object's memory in place as its buffer.");
}

}  // namespace kvoi_python
