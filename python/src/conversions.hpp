// What every binding shares: raising kvoi.Error from an object's codes, and
// the conversions between Python values and the library's fields, with the
// checks that keep a value from being cut or changed on its way in.
#ifndef KVOI_PYTHON_CONVERSIONS_HPP
#define KVOI_PYTHON_CONVERSIONS_HPP

#include <pybind11/pybind11.h>

#include <kvoi/kvobin.hpp>
#include <kvoi/kvoerr.hpp>
#include <kvoi/kvostr.hpp>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace kvoi_python {

namespace py = pybind11;

/// Raises kvoi.Error with the object's codes; operation names the call in
/// the Python spelling ("Message.read_item").
[[noreturn]] void raiseCodes(const KvoErr& codes, const char* operation);
/// Raises kvoi.Error with the given codes.
[[noreturn]] void raiseError(long completion, long reason, const std::string& operation);
/// Raises kvoi.FieldWidthError (a kvoi.Error and a ValueError) for a value
/// that its field cannot hold unchanged.
[[noreturn]] void raiseWidth(const std::string& field, const std::string& detail);

/// raiseCodes when result is false.
inline void check(bool result, const KvoErr& codes, const char* operation) {
  if (!result) {
    raiseCodes(codes, operation);
  }
}

/// A text as the library reads it: the bytes of a str in UTF-8 (lone
/// surrogates from undecodable bytes written back as those bytes), or of a
/// bytes object as they stand. A NUL would end the text early in every
/// field, so it is refused.
std::string textBytes(py::handle value, const char* field);
/// textBytes, refused when it is longer than width bytes.
std::string fieldText(py::handle value, const char* field, std::size_t width);
/// A library text as str: UTF-8, bytes that are not kept as lone surrogates
/// so that they travel back unchanged. None for a string without storage is
/// given as "".
py::str toStr(const char* text);
inline py::str toStr(const KvoStr& text) { return toStr(static_cast<const char*>(text)); }
py::bytes toBytes(const KvoBin& bytes);
/// A bytes-like value as a byte string; raises the byte string's codes when
/// it cannot hold them.
KvoBin toBin(py::handle value, const char* field);
/// A 32-bit field's value: refused outside -2^31 .. 2^31-1.
long toInt32(py::handle value, const char* field);

// A read-only view of a bytes-like object, released with it.
class ReadView {
public:
  explicit ReadView(py::handle object) {
    if (PyUnicode_Check(object.ptr())) {
      throw py::type_error("bytes are needed, not str");
    }
    if (PyObject_GetBuffer(object.ptr(), &view_, PyBUF_C_CONTIGUOUS) != 0) {
      throw py::error_already_set();
    }
  }
  ReadView(const ReadView&) = delete;
  ReadView& operator=(const ReadView&) = delete;
  ~ReadView() { PyBuffer_Release(&view_); }

  const char* bytes() const { return static_cast<const char*>(view_.buf); }
  /// The length, refused beyond the 32 bits that the library counts in.
  unsigned length(const char* operation) const {
    if (static_cast<std::uint64_t>(view_.len) > std::numeric_limits<unsigned>::max()) {
      raiseError(KVCC_FAILED, KVRC_OUT_OF_STORAGE, operation);
    }
    return static_cast<unsigned>(view_.len);
  }

private:
  Py_buffer view_{};
};

}  // namespace kvoi_python

#endif
