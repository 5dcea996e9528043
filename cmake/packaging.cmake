# Debian packages, made by `cpack -G DEB` in a release build of the shared
# library:
#   libkvoi0     the shared library (runtime component)
#   libkvoi-dev  headers, CMake package and kvoi.pc (dev); needs libkvoi0 of
#                the same version
#   kvoi-tools   kvomsg (tools); needs libkvoi0
#   python3-kvoi the Python package (python; cmake/package_python.cmake)
# The packages install under /usr. A static build packages only dev and tools.
set(CPACK_PACKAGE_NAME kvoi)
set(CPACK_PACKAGE_VENDOR "kvoi")
set(CPACK_PACKAGE_CONTACT "kvoi maintainers <maintainers@users.noreply.c-seed-18b4cd08.example>")
# Each package's description is its own: its first line is the summary.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)

set(CPACK_DEB_COMPONENT_INSTALL ON)
if(KVOI_SHARED)
  set(CPACK_COMPONENTS_ALL runtime dev tools)
else()
  set(CPACK_COMPONENTS_ALL dev tools)
endif()
if(NOT TARGET kvomsg)
  list(REMOVE_ITEM CPACK_COMPONENTS_ALL tools)
endif()

set(kvoi_runtime_package libkvoi${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
# Dependencies on the C and C++ run times from dpkg-shlibdeps where it is
# installed (Debian's dpkg-dev); the one on the library is given below.
find_program(KVOI_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KVOI_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # kvomsg's libkvoi.so.0 is found in the build tree; it belongs to no
  # installed package, which dpkg-shlibdeps is told to accept.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/lib/kvoi)
endif()

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${kvoi_runtime_package})
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "kvoi message value classes of a message-queuing interface: shared library
The messages, items, headers, get-message options and channel definitions
of the kvoi messaging interface, as a C++17 shared library.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libkvoi-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
if(KVOI_SHARED)
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${kvoi_runtime_package} (= ${PROJECT_VERSION})")
endif()
set(CPACK_DEBIAN_DEV_DESCRIPTION
  "kvoi message value classes of a message-queuing interface: development files
Headers, CMake package (find_package(kvoi)) and pkg-config file (kvoi.pc)
for building programs with the kvoi library.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME kvoi-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
if(KVOI_SHARED)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${kvoi_runtime_package} (>= ${PROJECT_VERSION})")
endif()
set(CPACK_DEBIAN_TOOLS_DESCRIPTION
  "kvoi message value classes of a message-queuing interface: kvomsg tool
kvomsg builds, shows, unwraps, wraps and checks message files (a message descriptor
followed by the message data) with the kvoi library.")

include(cmake/package_python.cmake)
include(CPack)
