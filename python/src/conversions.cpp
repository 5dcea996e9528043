/*
 * Converts between Python values and the library's types, and turns the library's codes into
 * Python exceptions. Input is checked in full before it is handed on, so a value that does not fit
 * raises and is not cut short or wrapped. The raise functions all end in one helper that sets the
 * Python error and throws, which means they need the interpreter lock and do not return.
 */
#include "conversions.hpp"

#include <cstdint>
#include <cstring>
#include <limits>

namespace kvoi_python {

namespace {

// kvoi.Error and kvoi.FieldWidthError live in kvoi/_error.py; they are
// looked up when first raised, by which time the package is imported.
py::object errorClass(const char* name) {
  return py::module_::import("kvoi._error").attr(name);
}

// The order matters: error_already_set picks up the pending Python error when it is constructed,
// so the error has to be set first.
[[noreturn]] void raise(const py::object& error) {
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
  throw py::error_already_set();
}

}  // namespace

void raiseError(long completion, long reason, const std::string& operation) {
  raise(errorClass("Error")(completion, reason, operation, kvoReasonName(reason),
                            kvoReasonText(reason), kvoCompletionName(completion)));
}

void raiseCodes(const KvoErr& codes, const char* operation) {
  long completion = codes.completionCode();
  // A false result with no failure recorded still is a failure.
  if (completion == KVCC_OK) {
    // Only the completion code is replaced; the reason code is passed on as it stands.
    completion = KVCC_FAILED;
  }
  raiseError(completion, codes.reasonCode(), operation);
}

void raiseWidth(const std::string& field, const std::string& detail) {
  raise(errorClass("FieldWidthError")(KVCC_FAILED, KVRC_DATA_TRUNCATED, field,
                                      field + ": " + detail));
}

std::string textBytes(py::handle value, const char* field) {
  std::string bytes;
  if (PyUnicode_Check(value.ptr())) {
    PyObject* encoded = PyUnicode_AsEncodedString(value.ptr(), "utf-8", "surrogateescape");
    if (encoded == nullptr) {
      throw py::error_already_set();
    }
    // Owns the new reference, so the encoded bytes are freed even if the copy below throws.
    py::object owner = py::reinterpret_steal<py::object>(encoded);
    bytes.assign(PyBytes_AS_STRING(encoded), static_cast<std::size_t>(PyBytes_GET_SIZE(encoded)));
  } else if (PyBytes_Check(value.ptr())) {
    bytes.assign(PyBytes_AS_STRING(value.ptr()),
                 static_cast<std::size_t>(PyBytes_GET_SIZE(value.ptr())));
  } else {
    throw py::type_error(std::string(field) + ": a str is needed, not " +
                         py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>());
  }
  // The text is handed on as a C string: "AB\0C" would arrive as "AB".
  if (bytes.find('\0') != std::string::npos) {
    raiseWidth(field, "a NUL character would end the text there");
  }
  return bytes;
}

// The width counts UTF-8 bytes, not characters: four "é" take 8 bytes and are refused by a field
// of 7.
std::string fieldText(py::handle value, const char* field, std::size_t width) {
  std::string bytes = textBytes(value, field);
  if (bytes.size() > width) {
    raiseWidth(field, "the text is " + std::to_string(bytes.size()) +
                          " bytes in UTF-8, the field holds " + std::to_string(width));
  }
  return bytes;
}

py::str toStr(const char* text) {
  if (text == nullptr) {
    return py::str("");
  }
  PyObject* decoded =
      PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(std::strlen(text)), "surrogateescape");
  if (decoded == nullptr) {
    throw py::error_already_set();
  }
  return py::reinterpret_steal<py::str>(decoded);
}

py::bytes toBytes(const KvoBin& bytes) {
  return py::bytes(reinterpret_cast<const char*>(bytes.dataPointer()), bytes.dataLength());
}

KvoBin toBin(py::handle value, const char* field) {
  if (PyUnicode_Check(value.ptr())) {
    throw py::type_error(std::string(field) + ": bytes are needed, not str");
  }
  Py_buffer view;
  if (PyObject_GetBuffer(value.ptr(), &view, PyBUF_SIMPLE) != 0) {
    throw py::error_already_set();
  }
  // Tested before the cast to unsigned, which would turn a length of 4294967296 into 0.
  if (static_cast<std::uint64_t>(view.len) > std::numeric_limits<unsigned>::max()) {
    PyBuffer_Release(&view);
    raiseError(KVCC_FAILED, KVRC_OUT_OF_STORAGE, field);
  }
  KvoBin result(view.buf, static_cast<unsigned>(view.len));
  // Released before the result is tested, since raiseCodes throws and would leave the object's
  // buffer locked.
  PyBuffer_Release(&view);
  if (result.completionCode() == KVCC_FAILED) {
    raiseCodes(result, field);
  }
  return result;
}

long toInt32(py::handle value, const char* field) {
  if (!PyLong_Check(value.ptr())) {
    throw py::type_error(std::string(field) + ": an int is needed");
  }
  int overflow = 0;
  const long long number = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  // -1 is also a valid number, so only a pending error marks a failure. Overflow sets no error and
  // is reported through the flag.
  if (number == -1 && PyErr_Occurred()) {
    throw py::error_already_set();
  }
  // Compared with the 32-bit limits because long may be wider: 2147483647 passes, 2147483648
  // raises.
  if (overflow != 0 || number < std::numeric_limits<std::int32_t>::min() ||
      number > std::numeric_limits<std::int32_t>::max()) {
    raiseWidth(field, "the value " + py::str(value).cast<std::string>() +
                          " does not fit in the field's 32 bits");
  }
  return static_cast<long>(number);
}

}  // namespace kvoi_python
