// Chain (KvoChain) as a Python iterator over the items of a message.
#include <pybind11/pybind11.h>

#include <kvoi/kvobin.hpp>
#include <kvoi/kvochain.hpp>
#include <kvoi/kvodlh.hpp>
#include <kvoi/kvohih.hpp>
#include <kvoi/kvorfh.hpp>
#include <kvoi/kvostr.hpp>
#include <kvoi/kvotih.hpp>
#include <kvoi/kvotrg.hpp>
#include <kvoi/kvowih.hpp>
#include <kvoi/kvowire.hpp>

#include <cstring>
#include <string>
#include <utility>

#include "bindings.hpp"
#include "conversions.hpp"
#include "fields.hpp"

namespace kvoi_python {

namespace {

// The reader and the message it walks, kept alive together.
struct PyChain {
  PyChain(py::object message, unsigned offset)
      : message(std::move(message)), chain(offset) {}

  py::object message;
  KvoChain chain;
  bool reported = false;
};

// The item that the chain holds, as a Python object. Headers are copied, as
// the chain replaces them with the next item. The application data end the
// chain, which then holds them for good: a string is moved out, a byte
// string stays where it is and is handed out as a view into the chain, kept
// alive by the result, so that the data are not copied again.
py::object takeItem(PyChain& self, py::handle owner) {
  KvoChain& chain = self.chain;
  if (const auto* header = chain.itemAs<KvoDlh>()) {
    return py::cast(KvoDlh(*header));
  }
  if (const auto* header = chain.itemAs<KvoTih>()) {
    return py::cast(KvoTih(*header));
  }
  if (const auto* header = chain.itemAs<KvoHih>()) {
    return py::cast(KvoHih(*header));
  }
  if (const auto* header = chain.itemAs<KvoWih>()) {
    return py::cast(KvoWih(*header));
  }
  if (const auto* header = chain.itemAs<KvoRfh>()) {
    return py::cast(KvoRfh(*header));
  }
  if (const auto* trigger = chain.itemAs<KvoTrg>()) {
    return py::cast(KvoTrg(*trigger));
  }
  if (auto* text = chain.itemAs<KvoStr>()) {
    return py::cast(std::move(*text));
  }
  if (auto* bytes = chain.itemAs<KvoBin>()) {
    return py::cast(bytes, py::return_value_policy::reference_internal, owner);
  }
  return py::none();
}

py::str formatOf(const KvoChain& chain) {
  return py::str(chain.format(), std::strlen(chain.format()));
}

// The next item, or a null object at the end (without raising StopIteration,
// which costs more than reading an item).
py::object nextItem(py::handle owner) {
  PyChain& self = owner.cast<PyChain&>();
  PyMessage& message = self.message.cast<PyMessage&>();
  if (self.chain.next(message)) {
    return takeItem(self, owner);
  }
  if (self.chain.failed() && !self.reported) {
    // The damaged item's codes, where it stood, and the item as far as it
    // was read, on the error.
    self.reported = true;
    const std::string where = "Chain: the item at offset " + std::to_string(self.chain.offset()) +
                              " (format " + py::repr(formatOf(self.chain)).cast<std::string>() +
                              ")";
    try {
      raiseCodes(self.chain, where.c_str());
    } catch (py::error_already_set& error) {
      py::object value = error.value();
      value.attr("offset") = self.chain.offset();
      value.attr("format") = formatOf(self.chain);
      value.attr("item") = self.chain.item() == nullptr ? py::none() : takeItem(self, owner);
      throw;
    }
  }
  return py::object();
}

py::object next(py::object owner) {
  py::object item = nextItem(owner);
  if (!item) {
    throw py::stop_iteration();
  }
  return item;
}

// The iterator slot that for loops call: the end is a null result with no
// exception set, as the slot's protocol allows.
PyObject* iterNext(PyObject* owner) {
  try {
    return nextItem(owner).release().ptr();
  } catch (py::error_already_set& error) {
    error.restore();
  } catch (py::builtin_exception& error) {
    error.set_error();
  } catch (const std::exception& error) {
    PyErr_SetString(PyExc_RuntimeError, error.what());
  }
  return nullptr;
}

}  // namespace

void bindChain(py::module_& module) {
  py::class_<PyChain> cls(module, "Chain", R"doc(
Reads a message's data item after item (C++ KvoChain), each with the class
that reads the format the message names at that point:

    for item in kvoi.Chain(message):
        ...

A header hands on the format of the item behind it; anything else is the
application data and ends the chain (data of a format no class reads come as
a ByteString, format_known False). An item that cannot be read raises
kvoi.Error with that item's codes, its offset, format and the item as far as
it was read (error.offset, error.format, error.item); the iteration then ends.
The message's data pointer stands behind the last item read, and its format,
encoding and character set are those that the last header handed on (as
Message.read_item leaves them): to walk a message twice, load it twice.
)doc");
  cls.def(py::init([](py::object message, unsigned offset) {
            message.cast<PyMessage&>();
            return new PyChain(std::move(message), offset);
          }),
          py::arg("message"), py::arg("offset") = 0u,
          "The first item is read from the data offset given.")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", &next)
      .def_property_readonly(
          "message", [](const PyChain& self) { return self.message; }, "The message walked.")
      .def_property_readonly(
          "offset", [](const PyChain& self) { return self.chain.offset(); },
          "Where the last item began, as a data offset.")
      .def_property_readonly(
          "length", [](const PyChain& self) { return self.chain.length(); },
          "How many bytes the last item took (0 for one that failed).")
      .def_property_readonly(
          "format", [](const PyChain& self) { return formatOf(self.chain); },
          "The 8-character format under which the last item was read.")
      .def_property_readonly(
          "format_known", [](const PyChain& self) { return self.chain.formatKnown(); },
          "False when no class of the library reads that format.")
      .def_property_readonly(
          "failed", [](const PyChain& self) { return self.chain.failed(); },
          "True after an item could not be read.")
      .def_property_readonly(
          "completion_code", [](const PyChain& self) { return self.chain.completionCode(); },
          "The completion code of the failed item.")
      .def_property_readonly(
          "reason_code", [](const PyChain& self) { return self.chain.reasonCode(); },
          "The reason code of the failed item.");
  // After __next__ is defined (which sets the slot to call it), the slot gets
  // the direct function.
  reinterpret_cast<PyTypeObject*>(cls.ptr())->tp_iternext = &iterNext;
}

}  // namespace kvoi_python
