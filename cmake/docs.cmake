# The API reference: a docs target that runs Doxygen (Debian's doxygen) over
# the public headers, where it is installed; with KVOI_TEST_DOCS the test
# docs_complete fails on any warning, an undocumented public member among them.
find_package(Doxygen QUIET)
option(KVOI_TEST_DOCS "Test that the API reference builds without a warning (needs doxygen)" OFF)
if(NOT DOXYGEN_FOUND)
  # The build goes on without the reference; the check says what is missing.
  if(KVOI_TEST_DOCS AND KVOI_BUILD_TESTS)
    add_test(NAME docs_complete COMMAND ${CMAKE_COMMAND} -E echo
      "doxygen is not installed (Debian: doxygen): the API reference cannot be checked")
    set_tests_properties(docs_complete PROPERTIES WILL_FAIL ON)
  endif()
  return()
endif()

string(REPLACE ";" " " kvoi_docs_input "${KVOI_PUBLIC_HEADERS}")

function(kvoi_doxyfile file output warn_as_error)
  set(kvoi_docs_output ${output})
  set(kvoi_docs_warn_as_error ${warn_as_error})
  configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${file} @ONLY)
endfunction()

kvoi_doxyfile(${PROJECT_BINARY_DIR}/Doxyfile ${PROJECT_BINARY_DIR}/docs NO)
add_custom_target(docs COMMAND ${DOXYGEN_EXECUTABLE} ${PROJECT_BINARY_DIR}/Doxyfile
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  COMMENT "API reference: ${PROJECT_BINARY_DIR}/docs/html/index.html" VERBATIM)

if(KVOI_TEST_DOCS AND KVOI_BUILD_TESTS)
  kvoi_doxyfile(${PROJECT_BINARY_DIR}/Doxyfile-check ${PROJECT_BINARY_DIR}/docs-check FAIL_ON_WARNINGS)
  add_test(NAME docs_complete COMMAND ${DOXYGEN_EXECUTABLE} ${PROJECT_BINARY_DIR}/Doxyfile-check
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
endif()
