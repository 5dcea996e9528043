# Makes the Debian packages of the release build in BUILD_DIR (cpack -G DEB),
# checks their names, versions, dependencies and files, runs lintian over
# every one of them (any error fails), unpacks them into a scratch root with
# dpkg-deb -x, and builds and runs the find_package and pkg-config consumers
# and the packaged kvomsg against that root alone. The packages install under
# /usr, so the root's library directory is put on the loader's path.
#   -DBUILD_DIR=<build> -DVERSION=<version> -DSOVERSION=<major>
#   -DLINTIAN=<lintian>, and what ../consumer/consumers.cmake reads (LIBDIR
#   among it)
cmake_policy(VERSION 3.25)
if(NOT LINTIAN)
  message(FATAL_ERROR "lintian is not installed (Debian: lintian): the packages cannot be checked")
endif()
include(${CONSUMER_DIR}/consumers.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
set(packages ${WORK_DIR}/packages)
set(root ${WORK_DIR}/root)

kvoi_run(${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${packages})

# The packages cpack was told to make, whichever component added them: one for
# each component, named as its CPACK_DEBIAN_<COMPONENT>_PACKAGE_NAME says.
include(${BUILD_DIR}/CPackConfig.cmake)
set(expected "")
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER ${component} upper)
  if(CPACK_DEBIAN_${upper}_PACKAGE_NAME)
    list(APPEND expected ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  else()
    list(APPEND expected ${CPACK_PACKAGE_NAME}-${component})
  endif()
endforeach()
set(runtime libkvoi${SOVERSION})
foreach(package IN ITEMS ${runtime} libkvoi-dev kvoi-tools kvoi-doc)
  if(NOT package IN_LIST expected)
    message(FATAL_ERROR "cpack is not told to make ${package}: ${expected}")
  endif()
endforeach()
set(debian_version ${VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})

execute_process(COMMAND dpkg-architecture -qDEB_HOST_MULTIARCH OUTPUT_VARIABLE multiarch
  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT multiarch)
  message(FATAL_ERROR "dpkg-architecture (Debian's dpkg-dev) cannot name the multiarch folder")
endif()
set(libdir "/usr/lib/${multiarch}")
string(REPLACE "." "\\." libdir_pattern "${libdir}")

# dpkg-deb's view of one package's control field.
function(field deb name variable)
  execute_process(COMMAND dpkg-deb --field ${deb} ${name} OUTPUT_VARIABLE value
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb cannot read ${deb}")
  endif()
  set(${variable} "${value}" PARENT_SCOPE)
endfunction()

file(GLOB debs ${packages}/*.deb)
set(found)
foreach(deb IN LISTS debs)
  field(${deb} Package package)
  field(${deb} Version version)
  field(${deb} Depends depends)
  if(NOT version STREQUAL debian_version)
    message(FATAL_ERROR "${package} has version ${version}, not ${debian_version}")
  endif()
  execute_process(COMMAND dpkg-deb --contents ${deb} OUTPUT_VARIABLE contents)
  set(must "")
  set(must_not "^$")
  if(package STREQUAL runtime)
    set(must " \\.${libdir_pattern}/libkvoi\\.so\\.${SOVERSION}\\.")
    set(must_not "/usr/include/|/usr/bin/|/libkvoi\\.so ")
  elseif(package STREQUAL "libkvoi-dev")
    set(must "/usr/include/kvoi/kvoi\\.hpp" "/usr/include/kvoi/kvover\\.hpp"
      " \\.${libdir_pattern}/cmake/kvoi/kvoiConfig\\.cmake" " \\.${libdir_pattern}/pkgconfig/kvoi\\.pc"
      " \\.${libdir_pattern}/libkvoi\\.so ")
    set(must_not "/libkvoi\\.so\\.${SOVERSION}|/usr/bin/")
    if(NOT depends MATCHES "(^|, )${runtime} \\(= ${debian_version}\\)")
      message(FATAL_ERROR "libkvoi-dev must depend on ${runtime} (= ${debian_version}): ${depends}")
    endif()
  elseif(package STREQUAL "kvoi-tools")
    set(must "/usr/bin/kvomsg" "/usr/share/man/man1/kvomsg\\.1\\.gz")
    set(must_not "/usr/include/|libkvoi\\.so|/man1/kvomsg\\.1\n")
    if(NOT depends MATCHES "(^|, )${runtime} \\(")
      message(FATAL_ERROR "kvoi-tools must depend on ${runtime}: ${depends}")
    endif()
  elseif(package STREQUAL "kvoi-doc")
    set(must "/usr/share/doc/kvoi/html/index\\.html" "/usr/share/doc/kvoi/html/group__codes\\.html"
      "/usr/share/doc/kvoi/kvomsg\\.md" "/usr/share/doc/kvoi/ARCHITECTURE\\.md")
    set(must_not "/usr/lib/|/usr/bin/|/usr/include/")
  endif()
  foreach(pattern IN LISTS must)
    if(NOT contents MATCHES "${pattern}")
      message(FATAL_ERROR "${package} holds nothing that matches ${pattern}:\n${contents}")
    endif()
  endforeach()
  if(contents MATCHES "${must_not}")
    message(FATAL_ERROR "${package} holds what belongs elsewhere (${must_not}):\n${contents}")
  endif()
  list(APPEND found ${package})
  set(depends_of_${package} "${depends}")
  kvoi_run(dpkg-deb -x ${deb} ${root})
endforeach()
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "packages ${found}, expected ${expected}")
endif()

# A dependency on a package made here holds for the version made here: one
# written with the project's version alone ("(= 0.1.0)") would leave the
# package uninstallable beside its Debian revision.
foreach(package IN LISTS found)
  string(REPLACE ", " ";" clauses "${depends_of_${package}}")
  foreach(clause IN LISTS clauses)
    if(NOT clause MATCHES "^([^ |]+) \\(([<>=]+) ([^)]+)\\)$")
      continue()
    endif()
    set(needed ${CMAKE_MATCH_1})
    set(relation ${CMAKE_MATCH_2})
    set(needed_version ${CMAKE_MATCH_3})
    if(NOT needed IN_LIST found)
      continue()
    endif()
    string(REPLACE "<<" "lt" relation "${relation}")
    string(REPLACE ">>" "gt" relation "${relation}")
    string(REPLACE "<=" "le" relation "${relation}")
    string(REPLACE ">=" "ge" relation "${relation}")
    string(REPLACE "=" "eq" relation "${relation}")
    execute_process(COMMAND dpkg --compare-versions ${debian_version} ${relation} ${needed_version}
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${package} depends on ${clause}, which ${needed} ${debian_version} "
        "does not satisfy (kvoi_debian_version in cmake/packaging.cmake)")
    endif()
  endforeach()
endforeach()

# Every package, those of other components included, as Debian's lintian sees
# it: its errors fail the test, its warnings are shown.
execute_process(COMMAND ${LINTIAN} --fail-on error --tag-display-limit 0 ${debs}
  OUTPUT_VARIABLE lintian_out ERROR_VARIABLE lintian_err RESULT_VARIABLE result)
string(REGEX MATCHALL "(^|\n)E: [^\n]*" errors "${lintian_out}")
if(NOT result EQUAL 0 OR errors)
  message(FATAL_ERROR "lintian finds errors in the packages (${result}):\n${lintian_out}${lintian_err}")
endif()
string(REGEX MATCHALL "(^|\n)W: [^\n]*" warnings "${lintian_out}")
list(LENGTH warnings warning_count)
message(STATUS "lintian: no error, ${warning_count} warnings\n${lintian_out}")

# The manual page's SEE ALSO names files that the packages install.
file(GLOB page ${root}/usr/share/man/man1/kvomsg.1.gz)
execute_process(COMMAND gzip -dc ${page} OUTPUT_VARIABLE manual RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT manual MATCHES "\n\\.SH SEE ALSO\n(.*)$")
  message(FATAL_ERROR "the packaged manual page of kvomsg has no SEE ALSO section")
endif()
string(REGEX REPLACE "\n\\.SH.*" "" see_also "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "/usr/[^ \n,;)]+" named "${see_also}")
if(NOT named)
  message(FATAL_ERROR "the manual page's SEE ALSO names no installed file:\n${see_also}")
endif()
foreach(path IN LISTS named)
  if(NOT EXISTS ${root}${path})
    message(FATAL_ERROR "the manual page's SEE ALSO names ${path}, which no package installs")
  endif()
endforeach()

kvoi_check_cmake_consumer(${root}/usr)
kvoi_check_pkgconfig_consumer(${root}/usr)
set(ENV{LD_LIBRARY_PATH} "${root}/usr/${LIBDIR}")
kvoi_check_installed_tool(${root}/usr/bin)
message(STATUS "packages ${found} are lintian-clean, unpack and serve both consumers and kvomsg")
