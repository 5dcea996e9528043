// The extension module kvoi._kvoi; the package kvoi (kvoi/__init__.py)
// re-exports it with the parts written in Python.
#include <pybind11/pybind11.h>

#include <kvoi/kvoerr.hpp>
#include <kvoi/kvover.hpp>
#include <kvoi/kvowire.hpp>

#include "bindings.hpp"

namespace kvoi_python {

// Stringizes each macro name into a module attribute, so the Python constants follow the same two
// lists as the C++ ones; a code added to a list appears here without an edit.
void bindCodes(py::module_& module) {
#define KVOI_PYTHON_COMPLETION(name, value) module.attr(#name) = value;
// The reason list passes three arguments, so the macro has to accept the text although it leaves
// it unused; Python gets texts through reason_text.
#define KVOI_PYTHON_REASON(name, value, text) module.attr(#name) = value;
  KVOI_COMPLETION_CODES(KVOI_PYTHON_COMPLETION)
  KVOI_REASON_CODES(KVOI_PYTHON_REASON)
#undef KVOI_PYTHON_COMPLETION
#undef KVOI_PYTHON_REASON
  module.def("reason_name", &kvoReasonName, py::arg("reason"),
             "The constant's name of a reason code (\"KVRC_INSUFFICIENT_DATA\"); "
             "\"KVRC_UNKNOWN\" for a code the library does not define.");
  module.def("reason_text", &kvoReasonText, py::arg("reason"),
             "What a reason code means, in one line.");
  module.def("completion_name", &kvoCompletionName, py::arg("completion"),
             "The constant's name of a completion code (\"KVCC_FAILED\").");

  // Unlike the codes above, these are written out one by one, so a new constant needs its own line
  // here.
  module.attr("KVFMT_NONE") = KVFMT_NONE;
  module.attr("KVFMT_STRING") = KVFMT_STRING;
  module.attr("KVFMT_TRIGGER") = KVFMT_TRIGGER;
  module.attr("KVFMT_DEAD_LETTER_HEADER") = KVFMT_DEAD_LETTER_HEADER;
  module.attr("KVFMT_TRANSACTION_SERVER_HEADER") = KVFMT_TRANSACTION_SERVER_HEADER;
  module.attr("KVFMT_TRANSACTION_DATABASE_HEADER") = KVFMT_TRANSACTION_DATABASE_HEADER;
  module.attr("KVFMT_WORK_INFORMATION_HEADER") = KVFMT_WORK_INFORMATION_HEADER;
  module.attr("KVFMT_REFERENCE_HEADER") = KVFMT_REFERENCE_HEADER;
  module.attr("KVENC_NATIVE") = KVENC_NATIVE;
  module.attr("KVMD_LENGTH") = KVMD_LENGTH;
  // Evaluated once, at import: Python sees a plain attribute, not a function.
  module.attr("library_version") = kvoVersion();
}

}  // namespace kvoi_python

// The first argument must equal the file name of the built extension, because Python looks for an
// init function of that name.
PYBIND11_MODULE(_kvoi, module) {
  module.doc() = "The kvoi library's classes; use them through the package kvoi.";
  kvoi_python::bindCodes(module);
  kvoi_python::bindMessage(module);
  kvoi_python::bindItems(module);
  kvoi_python::bindHeaders(module);
  kvoi_python::bindOptions(module);
  kvoi_python::bindChain(module);
#ifdef KVOI_PYTHON_AMQP
  kvoi_python::bindAmqp(module);
#else
  // Keeps the name defined in a build without the AMQP bindings, so Python code can test it
  // without an AttributeError.
  module.attr("amqp_available") = false;
#endif
}
