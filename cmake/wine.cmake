# Tests under wine: the wine prefix fixture that every test under wine requires,
# and the check, made once every directory is added, that none was left out.

# Under wine, the first start in a new wine prefix creates it, and wine
# processes started together race to do so (a test then fails at random with
# "created the configuration directory"). The test wine_prefix creates it
# first; every test that runs under wine requires it: each directory that adds
# tests calls kvoi_require_wine_prefix() after its last add_test.
#
# Wine is kept out of the home directory and off the network: no menu entries
# or file associations (winemenubuilder, which each new wine session would
# start), no Mono or Gecko (the tests need neither, and looking for them is slow).
set(kvoi_wine_environment "WINEDEBUG=-all" "WINEDLLOVERRIDES=mscoree,mshtml=\\;winemenubuilder.exe=d")
if(CMAKE_CROSSCOMPILING_EMULATOR AND KVOI_BUILD_TESTS)
  add_test(NAME wine_prefix COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot --init)
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix
    ENVIRONMENT "${kvoi_wine_environment}")
endif()
function(kvoi_require_wine_prefix)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    return()
  endif()
  get_property(tests DIRECTORY PROPERTY TESTS)
  list(REMOVE_ITEM tests wine_prefix)
  if(tests)
    set_property(TEST ${tests} APPEND PROPERTY FIXTURES_REQUIRED wine_prefix)
    set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT "${kvoi_wine_environment}")
  endif()
  set_property(GLOBAL APPEND PROPERTY kvoi_wine_test_directories ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# Every directory with tests that run under wine must have required the prefix.
function(kvoi_check_wine_tests directory)
  get_property(tests DIRECTORY ${directory} PROPERTY TESTS)
  list(REMOVE_ITEM tests wine_prefix)
  get_property(covered GLOBAL PROPERTY kvoi_wine_test_directories)
  if(tests AND NOT directory IN_LIST covered)
    message(FATAL_ERROR "${directory} adds tests that run under wine without the wine prefix: "
                        "call kvoi_require_wine_prefix() after its last add_test")
  endif()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    kvoi_check_wine_tests(${subdirectory})
  endforeach()
endfunction()

