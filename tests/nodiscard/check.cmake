# Checks that KVOI_NODISCARD makes the compiler warn about a dropped result:
# dropped_results.cpp compiles without a warning when every result is used
# (case 0) and draws an unused-result warning for each case that drops one.
#   -DCXX=<compiler> -DINCLUDES=<include folders, |-separated>
#   -DSOURCE=<dropped_results.cpp> -DCASES=<number of dropping cases>
set(flags -std=c++17 -fsyntax-only)
string(REPLACE "|" ";" INCLUDES "${INCLUDES}")
foreach(folder IN LISTS INCLUDES)
  list(APPEND flags -I${folder})
endforeach()

execute_process(COMMAND ${CXX} ${flags} -Wall -Wextra -Werror -DKVOI_CASE=0 ${SOURCE}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "using every result does not compile cleanly:\n${output}")
endif()

set(silent "")
foreach(case RANGE 1 ${CASES})
  execute_process(COMMAND ${CXX} ${flags} -Werror=unused-result -DKVOI_CASE=${case} ${SOURCE}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  # g++ says [-Werror=unused-result], clang++ [-Werror,-Wunused-result].
  if(result EQUAL 0 OR NOT output MATCHES "[=W]unused-result\\]")
    list(APPEND silent "case ${case}: ${output}")
  endif()
endforeach()
if(silent)
  string(REPLACE ";" "\n" silent "${silent}")
  message(FATAL_ERROR "dropped results that drew no warning:\n${silent}")
endif()
message(STATUS "each of ${CASES} dropped results is warned about")
