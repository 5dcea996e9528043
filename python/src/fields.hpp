// Properties from the library's getter and setter pairs, one helper for each
// kind of field, so that every class converts and checks its values alike.
#ifndef KVOI_PYTHON_FIELDS_HPP
#define KVOI_PYTHON_FIELDS_HPP

#include <pybind11/pybind11.h>

#include <kvoi/kvoerr.hpp>

#include <string>
#include <type_traits>

#include "conversions.hpp"

namespace kvoi_python {

/// The operation name of a setter in errors: "DeadLetterHeader.put_date".
inline std::string qualified(const py::handle& cls, const char* name) {
  return py::str(cls.attr("__name__")).cast<std::string>() + "." + name;
}

/// completion_code, reason_code and clear_error_codes() on a class whose
/// objects carry the library's codes.
template <class Class, class... Options>
void addCodes(py::class_<Class, Options...>& cls) {
  cls.def_property_readonly(
         "completion_code", [](const Class& self) { return self.completionCode(); },
         "The completion code of the object's last failure or warning (0 while there was none).")
      .def_property_readonly(
          "reason_code", [](const Class& self) { return self.reasonCode(); },
          "The reason code of the object's last failure or warning (0 while there was none).")
      .def(
          "clear_error_codes", [](Class& self) { self.clearErrorCodes(); },
          "Sets both codes back to 0.");
}

/// A text field of width bytes. The setter refuses a text that does not fit
/// (kvoi.FieldWidthError) and raises the object's codes when the library
/// refuses it; Setter returns bool or nothing.
template <class Class, class... Options, class Getter, class Setter>
void addText(py::class_<Class, Options...>& cls, const char* name, Getter getter, Setter setter,
             std::size_t width, const char* doc) {
  const std::string field = qualified(cls, name);
  // pybind11 copies the docstring while it defines the property.
  const std::string fullDoc = std::string(doc) + " The field holds " + std::to_string(width) +
                              " bytes of UTF-8; a longer text raises kvoi.FieldWidthError.";
  cls.def_property(
      name, [getter](const Class& self) { return toStr((self.*getter)()); },
      [setter, field, width](Class& self, py::handle value) {
        const std::string text = fieldText(value, field.c_str(), width);
        if constexpr (std::is_same_v<decltype((self.*setter)(text.c_str())), bool>) {
          check((self.*setter)(text.c_str()), self, field.c_str());
        } else {
          (self.*setter)(text.c_str());
        }
      },
      fullDoc.c_str());
}

/// A text field without a setter.
template <class Class, class... Options, class Getter>
void addReadOnlyText(py::class_<Class, Options...>& cls, const char* name, Getter getter,
                     const char* doc) {
  cls.def_property_readonly(
      name, [getter](const Class& self) { return toStr((self.*getter)()); }, doc);
}

/// A 32-bit integer field; the setter refuses a value outside 32 bits.
template <class Class, class... Options, class Getter, class Setter>
void addInt(py::class_<Class, Options...>& cls, const char* name, Getter getter, Setter setter,
            const char* doc) {
  const std::string field = qualified(cls, name);
  cls.def_property(
      name, [getter](const Class& self) { return static_cast<long>((self.*getter)()); },
      [setter, field](Class& self, py::handle value) {
        const long number = toInt32(value, field.c_str());
        if constexpr (std::is_same_v<decltype((self.*setter)(number)), bool>) {
          check((self.*setter)(number), self, field.c_str());
        } else {
          (self.*setter)(number);
        }
      },
      doc);
}

template <class Class, class... Options, class Getter>
void addReadOnlyInt(py::class_<Class, Options...>& cls, const char* name, Getter getter,
                    const char* doc) {
  cls.def_property_readonly(
      name, [getter](const Class& self) { return static_cast<long>((self.*getter)()); }, doc);
}

/// A fixed-width byte field: bytes of exactly its width, or b"" for zero
/// bytes; any other length is refused by the library (6111).
template <class Class, class... Options, class Getter, class Setter>
void addBytes(py::class_<Class, Options...>& cls, const char* name, Getter getter, Setter setter,
              const char* doc) {
  const std::string field = qualified(cls, name);
  cls.def_property(
      name, [getter](const Class& self) { return toBytes((self.*getter)()); },
      [setter, field](Class& self, py::handle value) {
        const KvoBin bytes = toBin(value, field.c_str());
        check((self.*setter)(bytes), self, field.c_str());
      },
      doc);
}

}  // namespace kvoi_python

#endif
