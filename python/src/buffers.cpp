/*
 * Counts the views that Python has open on each object's bytes, and holds the Python memory that a
 * message uses as its buffer. getBuffer raises an object's count, releaseBuffer lowers it, and
 * refuseWhileExported reads it to stop an operation that could move the bytes. HeldBuffer is the
 * opposite side: it takes a view of someone else's object and gives it back exactly once.
 */
#include "buffers.hpp"

#include <limits>
#include <string>
#include <unordered_map>

#include "conversions.hpp"

namespace kvoi_python {

namespace {

// Views per object, keyed by the C++ object (the interpreter lock guards it).
std::unordered_map<const void*, long>& viewCounts() {
  // Never deleted, so a view released late in the interpreter's shutdown still finds the map.
  static auto* counts = new std::unordered_map<const void*, long>();
  return *counts;
}

}  // namespace

long exports(const void* object) {
  const auto found = viewCounts().find(object);
  return found == viewCounts().end() ? 0 : found->second;
}

void refuseWhileExported(const void* object, const char* operation) {
  if (exports(object) > 0) {
    throw py::buffer_error(std::string(operation) +
                           ": the bytes are viewed (a memoryview of them exists); release the "
                           "view first");
  }
}

namespace detail {

int getBuffer(PyObject* object, Py_buffer* view, int flags, void* bytes, std::size_t length,
              bool readOnly, const void* key) {
  static char empty = 0;
  // Null bytes become a zero-length view of a static byte. A refused request, such as a writable
  // view of read-only bytes, is not counted.
  if (PyBuffer_FillInfo(view, object, bytes == nullptr ? &empty : bytes,
                        static_cast<Py_ssize_t>(bytes == nullptr ? 0 : length), readOnly ? 1 : 0,
                        flags) != 0) {
    return -1;
  }
  // The key travels in the view, so that the release finds the count even
  // when the view outlives nothing but its object.
  view->internal = const_cast<void*>(key);
  ++viewCounts()[key];
  return 0;
}

void releaseBuffer(PyObject*, Py_buffer* view) {
  auto& counts = viewCounts();
  const auto found = counts.find(view->internal);
  if (found != counts.end() && --found->second == 0) {
    counts.erase(found);
  }
}

}  // namespace detail

void HeldBuffer::hold(py::handle object) {
  Py_buffer view;
  if (PyObject_GetBuffer(object.ptr(), &view, PyBUF_WRITABLE | PyBUF_C_CONTIGUOUS) != 0) {
    throw py::error_already_set();
  }
  // The old hold goes only once the new one is granted.
  release();
  view_ = view;
  held_ = true;
}

unsigned HeldBuffer::length32(const char* operation) const {
  if (length() > std::numeric_limits<unsigned>::max()) {
    raiseError(KVCC_FAILED, KVRC_OUT_OF_STORAGE, operation);
  }
  return static_cast<unsigned>(length());
}

void HeldBuffer::release() {
  if (held_) {
    held_ = false;
    PyBuffer_Release(&view_);
  }
}

void HeldBuffer::take(HeldBuffer& other) {
  if (&other == this) {
    return;
  }
  release();
  view_ = other.view_;
  held_ = other.held_;
  // Ownership has moved, so the other must not release the view.
  other.held_ = false;
}

}  // namespace kvoi_python
