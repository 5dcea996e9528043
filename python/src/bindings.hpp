// The parts of the extension module, each adding its classes to it, and the
// message class that they share.
#ifndef KVOI_PYTHON_BINDINGS_HPP
#define KVOI_PYTHON_BINDINGS_HPP

#include <pybind11/pybind11.h>

#include <kvoi/kvomsg.hpp>

#include "buffers.hpp"

namespace kvoi_python {

namespace py = pybind11;

/// The message as Python holds it: a KvoMsg, and the hold on the Python
/// object whose memory is its application buffer while it has one.
class PyMessage : public KvoMsg {
public:
  PyMessage() = default;
  /// The copy has an automatic buffer of its own, so it holds nothing.
  PyMessage(const PyMessage& other) : KvoErr(other), KvoMsg(other) {}
  PyMessage& operator=(const PyMessage&) = delete;

  /// Lets go of the held object once the message no longer uses its memory
  /// (after any operation that may change the buffer).
  void syncHold() {
    if (automaticBuffer()) {
      held.release();
    }
  }

  HeldBuffer held;
};

void bindCodes(py::module_& module);
void bindMessage(py::module_& module);
void bindItems(py::module_& module);
void bindHeaders(py::module_& module);
void bindOptions(py::module_& module);
void bindChain(py::module_& module);
/// The broker layer, where the package is built with it.
void bindAmqp(py::module_& module);

}  // namespace kvoi_python

#endif
