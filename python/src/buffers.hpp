// The buffer protocol for the objects whose bytes Python may view in place
// (a message's data, a byte string, message bytes), and the hold on the
// Python objects whose memory a message uses as its buffer.
#ifndef KVOI_PYTHON_BUFFERS_HPP
#define KVOI_PYTHON_BUFFERS_HPP

#include <pybind11/pybind11.h>

#include <cstddef>

namespace kvoi_python {

namespace py = pybind11;

/// Where an object's bytes are, for a view of them.
struct Exported {
  void* bytes;
  std::size_t length;
};

/// Gives the Python class a buffer protocol over the bytes that view()
/// returns for an object (Class is the C++ class bound to it). While any
/// view exists the object counts as exported: operations that could move or
/// free its bytes call refuseWhileExported first, as bytearray refuses to
/// resize while viewed (BufferError). Views may write unless readOnly.
template <class Class>
void addBufferProtocol(py::handle cls, Exported (*view)(Class&), bool readOnly);

/// Raises BufferError while the object has views of its bytes.
void refuseWhileExported(const void* object, const char* operation);
/// The number of views of the object's bytes.
long exports(const void* object);

/// A Python object's memory, held (with the object) for as long as a message
/// uses it as its application buffer.
class HeldBuffer {
public:
  HeldBuffer() = default;
  HeldBuffer(const HeldBuffer&) = delete;
  HeldBuffer& operator=(const HeldBuffer&) = delete;
  ~HeldBuffer() { release(); }

  /// Holds the object's memory, writable; raises when it is not.
  void hold(py::handle object);
  void release();
  bool held() const { return held_; }
  char* bytes() const { return held_ ? static_cast<char*>(view_.buf) : nullptr; }
  std::size_t length() const { return held_ ? static_cast<std::size_t>(view_.len) : 0; }
  /// The length as the library counts it; raises kvoi.Error 2071 for more
  /// than 32 bits, as the library does for such a length.
  unsigned length32(const char* operation) const;
  /// The held object; null while nothing is held.
  PyObject* object() const { return held_ ? view_.obj : nullptr; }
  /// Moves the hold into this one.
  void take(HeldBuffer& other);

private:
  Py_buffer view_{};
  bool held_ = false;
};

namespace detail {
int getBuffer(PyObject* object, Py_buffer* view, int flags, void* bytes, std::size_t length,
              bool readOnly, const void* key);
void releaseBuffer(PyObject* object, Py_buffer* view);
}  // namespace detail

template <class Class>
void addBufferProtocol(py::handle cls, Exported (*view)(Class&), bool readOnly) {
  // pybind11 gives every class with py::buffer_protocol() a slot table of its
  // own in its heap type; the two functions here replace its default ones,
  // so that views are counted and the object stays alive while viewed.
  static Exported (*viewOf)(Class&) = view;
  static bool viewsReadOnly = readOnly;
  auto* type = reinterpret_cast<PyHeapTypeObject*>(cls.ptr());
  type->as_buffer.bf_getbuffer = [](PyObject* object, Py_buffer* target, int flags) -> int {
    try {
      Class& self = py::cast<Class&>(py::handle(object));
      const Exported bytes = viewOf(self);
      return detail::getBuffer(object, target, flags, bytes.bytes, bytes.length, viewsReadOnly,
                               &self);
    } catch (py::error_already_set& error) {
      error.restore();
    } catch (const std::exception& error) {
      PyErr_SetString(PyExc_BufferError, error.what());
    }
    target->obj = nullptr;
    return -1;
  };
  type->as_buffer.bf_releasebuffer = &detail::releaseBuffer;
}

}  // namespace kvoi_python

#endif
