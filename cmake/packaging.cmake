# Debian packages, made by `cpack -G DEB` in a release build of the shared
# library:
#   libkvoi0     the shared library (runtime component), with its shlibs file
#                and the ldconfig trigger
#   libkvoi-dev  headers, CMake package and kvoi.pc (dev); needs libkvoi0 of
#                the same version
#   kvoi-tools   kvomsg and kvodlq with their manual pages (tools); needs
#                libkvoi0
#   kvoi-doc     the API reference (HTML, where doxygen made it) and docs/*.md
#                (doc), under /usr/share/doc/kvoi
# The packages install under /usr, libraries in the multiarch folder
# (cmake/libdir.cmake), and are lintian-clean: tests/deb/check.cmake runs
# lintian over every package that cpack makes. A static build packages only
# dev, tools and doc.
#
# Their version is kvoi_debian_version (the project's version with the Debian
# revision, 0.1.0-1): a package that needs another of the same version depends
# on "libkvoi0 (= ${kvoi_debian_version})" (the package test fails on a
# dependency that no package made here satisfies); "(>= ${PROJECT_VERSION})"
# takes any revision.
#
# A package of another component is added in a cmake file of its own, included
# below before include(CPack): it appends its component to CPACK_COMPONENTS_ALL
# and sets its CPACK_DEBIAN_<COMPONENT>_* variables. What Debian wants of every
# package is then done for it when cpack stages the files
# (debian/package_files.cmake): binaries stripped (CPACK_STRIP_FILES), manual
# pages compressed, /usr/share/doc/<package> with the machine-readable
# copyright file, changelog.Debian.gz and the upstream changelog
# (changelog.gz), the ldconfig trigger for a package that holds a shared
# library in a library folder (CPack adds the shlibs file); a plain install
# carries none of this. A component says more where it needs to with
#   kvoi_debian_package_files(<component> [<package name>] [SHARED_LIBRARY]
#                             [COPYRIGHT <file>])
# called after it has set its package's name: COPYRIGHT names the package's
# own copyright file, for one whose files are not all under kvoi's licence (a
# library compiled into it, say); SHARED_LIBRARY gives it the ldconfig trigger
# whatever its files; the package name, if given, must be the one set.
set(CPACK_PACKAGE_NAME kvoi)
set(CPACK_PACKAGE_VENDOR "kvoi")
set(CPACK_PACKAGE_CONTACT "kvoi maintainers <maintainers@users.noreply.c-seed-18b4cd08.example>")
# Each package's description is its own: its first line is the summary.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(kvoi_debian_version ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/package_files.cmake)

set(CPACK_DEB_COMPONENT_INSTALL ON)
if(KVOI_SHARED)
  set(CPACK_COMPONENTS_ALL runtime dev tools doc)
else()
  set(CPACK_COMPONENTS_ALL dev tools doc)
endif()
if(NOT TARGET kvomsg)
  list(REMOVE_ITEM CPACK_COMPONENTS_ALL tools)
endif()

set(kvoi_runtime_package libkvoi${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# Dependencies on the C and C++ run times from dpkg-shlibdeps where it is
# installed (Debian's dpkg-dev); the one on the library is given below.
find_program(KVOI_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KVOI_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # kvomsg's libkvoi.so.0 is found in the build tree; it belongs to no
  # installed package, which dpkg-shlibdeps is told to accept.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/lib/kvoi)
endif()

# The files of /usr/share/doc/<package> that Debian wants in each package,
# made once in the build tree for debian/package_files.cmake. The Debian changelog's entry carries the date
# of the version's entry in CHANGELOG.md (today's while it has none).
set(kvoi_debian_dir ${PROJECT_BINARY_DIR}/debian)
set(CPACK_KVOI_DEBIAN_DIR ${kvoi_debian_dir})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  ${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in)
file(READ ${PROJECT_SOURCE_DIR}/CHANGELOG.md kvoi_changelog)
string(REPLACE "." "\\." kvoi_version_pattern ${PROJECT_VERSION})
if(kvoi_changelog MATCHES "\n## ${kvoi_version_pattern} - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])")
  set(kvoi_release_day ${CMAKE_MATCH_1})
else()
  string(TIMESTAMP kvoi_release_day "%Y-%m-%d" UTC)
endif()
execute_process(COMMAND date -u -R -d ${kvoi_release_day} OUTPUT_VARIABLE kvoi_debian_date
  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE kvoi_date_result)
if(NOT kvoi_date_result EQUAL 0)
  message(FATAL_ERROR "date cannot write ${kvoi_release_day} as the Debian changelog wants it")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${kvoi_debian_dir}/changelog.Debian @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${kvoi_debian_dir}/copyright COPYONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/triggers ${kvoi_debian_dir}/triggers COPYONLY)
foreach(kvoi_pair IN ITEMS "changelog.Debian=changelog.Debian.gz" "${PROJECT_SOURCE_DIR}/CHANGELOG.md=changelog.gz")
  string(REPLACE "=" ";" kvoi_pair "${kvoi_pair}")
  list(GET kvoi_pair 0 kvoi_from)
  list(GET kvoi_pair 1 kvoi_to)
  execute_process(COMMAND gzip -9n -c ${kvoi_from} WORKING_DIRECTORY ${kvoi_debian_dir}
    OUTPUT_FILE ${kvoi_debian_dir}/${kvoi_to} RESULT_VARIABLE kvoi_gzip_result)
  if(NOT kvoi_gzip_result EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${kvoi_from}")
  endif()
endforeach()

function(kvoi_debian_package_files component)
  cmake_parse_arguments(PARSE_ARGV 1 arg "SHARED_LIBRARY" "COPYRIGHT" "")
  string(TOUPPER ${component} upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  if(arg_UNPARSED_ARGUMENTS AND NOT arg_UNPARSED_ARGUMENTS STREQUAL "${package}")
    message(FATAL_ERROR "kvoi_debian_package_files(${component} ${arg_UNPARSED_ARGUMENTS}): "
      "the package of ${component} is \"${package}\" (CPACK_DEBIAN_${upper}_PACKAGE_NAME)")
  endif()
  if(arg_COPYRIGHT)
    get_filename_component(copyright ${arg_COPYRIGHT} ABSOLUTE)
    set(CPACK_KVOI_COPYRIGHT_${upper} ${copyright} PARENT_SCOPE)
  endif()
  if(arg_SHARED_LIBRARY)
    set(CPACK_KVOI_SHARED_LIBRARY_${upper} ON PARENT_SCOPE)
  endif()
endfunction()

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${kvoi_runtime_package})
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "kvoi message value classes of a message-queuing interface: shared library
The messages, items, headers, get-message options and channel definitions
of the kvoi messaging interface, as a C++17 shared library.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libkvoi-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
if(KVOI_SHARED)
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${kvoi_runtime_package} (= ${kvoi_debian_version})")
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
  "kvoi message value classes of a message-queuing interface: kvomsg and kvodlq
kvomsg builds, shows, unwraps, wraps and checks message files (a message
descriptor followed by the message data) with the kvoi library. kvodlq
handles the messages of a dead-letter queue on a RabbitMQ broker by the rules
of a file.")

set(CPACK_DEBIAN_DOC_PACKAGE_NAME kvoi-doc)
set(CPACK_DEBIAN_DOC_PACKAGE_SECTION doc)
set(CPACK_DEBIAN_DOC_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DOC_DESCRIPTION
  "kvoi message value classes of a message-queuing interface: documentation
The API reference of the kvoi library (HTML, /usr/share/doc/kvoi/html), its
architecture and performance notes and the kvomsg documentation, with every
command, exit status and JSON key (/usr/share/doc/kvoi/kvomsg.md).")
# The reference registered with doc-base, where doxygen made it.
if(TARGET docs)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/doc-base.in ${kvoi_debian_dir}/kvoi-doc.kvoi-reference
    @ONLY)
  install(FILES ${kvoi_debian_dir}/kvoi-doc.kvoi-reference
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc-base COMPONENT doc EXCLUDE_FROM_ALL)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/package_amqp.cmake)
include(CPack)
