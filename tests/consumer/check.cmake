# Installs the build in BUILD_DIR into a scratch prefix, then builds and runs
# the consumer program against it, once with find_package and once with
# pkg-config (consumers.cmake says what else it reads). With -DTOOL=ON the
# installed kvomsg must run from the prefix, and from the prefix moved
# elsewhere, with nothing but its own run path to find the installed library.
include(${CMAKE_CURRENT_LIST_DIR}/consumers.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

kvoi_run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
kvoi_check_cmake_consumer(${prefix})
kvoi_check_pkgconfig_consumer(${prefix})

if(TOOL)
  kvoi_check_installed_tool(${prefix}/${BINDIR})
  set(moved ${WORK_DIR}/moved)
  file(RENAME ${prefix} ${moved})
  kvoi_check_installed_tool(${moved}/${BINDIR})
  message(STATUS "installed kvomsg runs from the prefix and from the moved prefix")
endif()
message(STATUS "installed package builds and runs with CMake and pkg-config")
