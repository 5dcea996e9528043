# The Debian package python3-kvoi: the Python package kvoi (component python,
# python/CMakeLists.txt) for the interpreter it was built for, with its
# examples. Included by packaging.cmake when the package is built.
if(NOT TARGET kvoi_python)
  return()
endif()
list(APPEND CPACK_COMPONENTS_ALL python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-kvoi)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
# The extension is built for one minor version of the interpreter.
get_target_property(kvoi_python_major kvoi_python KVOI_PYTHON_MAJOR)
get_target_property(kvoi_python_minor kvoi_python KVOI_PYTHON_MINOR)
math(EXPR kvoi_python_next_minor "${kvoi_python_minor} + 1")
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
  "${kvoi_runtime_package} (>= ${PROJECT_VERSION}), python3 (>= ${kvoi_python_major}.${kvoi_python_minor}), python3 (<< ${kvoi_python_major}.${kvoi_python_next_minor})")
if(TARGET kvoi_amqp)
  # The extension binds the broker layer too.
  string(APPEND CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS ", ${kvoi_amqp_package} (>= ${PROJECT_VERSION})")
endif()
set(CPACK_DEBIAN_PYTHON_DESCRIPTION
  "kvoi message value classes of a message-queuing interface: Python package
The messages, items, headers, message bytes and chain reader of the kvoi
library for Python 3 (import kvoi), over the shared library, with type
stubs and examples.")
