# --version and the version subcommand name the tool's version and the loaded
# library's, which are the same in one build.
foreach(arguments IN ITEMS --version -V version)
  kvomsg(0 OUT out ARGS ${arguments})
  if(NOT out MATCHES "^kvomsg ([0-9]+\\.[0-9]+\\.[0-9]+)\nkvoi library ([0-9]+\\.[0-9]+\\.[0-9]+)\n$")
    message(FATAL_ERROR "kvomsg ${arguments} printed:\n${out}")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2)
    message(FATAL_ERROR "tool ${CMAKE_MATCH_1} with library ${CMAKE_MATCH_2}")
  endif()
endforeach()
