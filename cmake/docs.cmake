# The API reference: a docs target that runs Doxygen (Debian's doxygen) over
# the start page, the groups and the public headers, where it is installed; it
# is part of every build that installs, so that the install and the kvoi-doc
# package carry the HTML reference beside docs/*.md. With KVOI_TEST_DOCS the
# test docs_complete fails on any warning, an undocumented public member among
# them, and checks what the reference must show (tests/docs/check.cmake).
option(KVOI_TEST_DOCS "Test that the API reference builds without a warning (needs doxygen)" OFF)
file(GLOB kvoi_docs_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
if(KVOI_INSTALL)
  install(FILES ${kvoi_docs_pages} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT doc)
endif()

find_package(Doxygen QUIET)
# The input filter of the headers (docs/member_groups.awk).
find_program(AWK_EXECUTABLE NAMES awk mawk gawk)
if(NOT DOXYGEN_FOUND OR NOT AWK_EXECUTABLE)
  # The build goes on without the reference; the check says what is missing.
  if(KVOI_TEST_DOCS AND KVOI_BUILD_TESTS)
    add_test(NAME docs_complete COMMAND ${CMAKE_COMMAND} -E echo
      "doxygen or awk is not installed (Debian: doxygen): the API reference cannot be checked")
    set_tests_properties(docs_complete PROPERTIES WILL_FAIL ON)
  endif()
  return()
endif()

string(REPLACE ";" " " kvoi_docs_input "${KVOI_PUBLIC_HEADERS}")
set(kvoi_docs_sources ${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${PROJECT_SOURCE_DIR}/docs/mainpage.md
  ${PROJECT_SOURCE_DIR}/docs/groups.dox ${PROJECT_SOURCE_DIR}/docs/member_groups.awk
  ${KVOI_PUBLIC_HEADERS})

function(kvoi_doxyfile file output warn_as_error xml)
  set(kvoi_docs_output ${output})
  set(kvoi_docs_warn_as_error ${warn_as_error})
  set(kvoi_docs_xml ${xml})
  configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${file} @ONLY)
endfunction()

# Doxygen adds to its output folder: it is emptied first, so that a page of a
# class that is gone goes too.
set(kvoi_docs_html ${PROJECT_BINARY_DIR}/docs/html)
kvoi_doxyfile(${PROJECT_BINARY_DIR}/Doxyfile ${PROJECT_BINARY_DIR}/docs NO NO)
add_custom_command(OUTPUT ${kvoi_docs_html}/index.html
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${kvoi_docs_html}
  COMMAND ${DOXYGEN_EXECUTABLE} ${PROJECT_BINARY_DIR}/Doxyfile
  DEPENDS ${kvoi_docs_sources}
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  COMMENT "API reference: ${kvoi_docs_html}/index.html" VERBATIM)
if(KVOI_INSTALL)
  add_custom_target(docs ALL DEPENDS ${kvoi_docs_html}/index.html)
  install(DIRECTORY ${kvoi_docs_html} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT doc)
else()
  add_custom_target(docs DEPENDS ${kvoi_docs_html}/index.html)
endif()

if(KVOI_TEST_DOCS AND KVOI_BUILD_TESTS)
  kvoi_doxyfile(${PROJECT_BINARY_DIR}/Doxyfile-check ${PROJECT_BINARY_DIR}/docs-check
    FAIL_ON_WARNINGS YES)
  add_test(NAME docs_complete
    COMMAND ${CMAKE_COMMAND} -DDOXYGEN=${DOXYGEN_EXECUTABLE}
      -DDOXYFILE=${PROJECT_BINARY_DIR}/Doxyfile-check -DOUTPUT=${PROJECT_BINARY_DIR}/docs-check
      -DCODES=${PROJECT_SOURCE_DIR}/lib/kvoi/kvoerr.hpp
      -P ${PROJECT_SOURCE_DIR}/tests/docs/check.cmake
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
endif()
