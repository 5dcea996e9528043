# Runs one test case of kvomsg in a scratch directory. The case file calls the
# functions below; any failed expectation stops the script with an error, so
# that CTest reports the case as failed.
#
#   -DKVOMSG=<tool> -DDAMAGE=<kvomsg_damage> -DMAKE_CHAIN=<kvomsg_make_chain>
#   -DCASE_FILE=<case> -DGOLDEN_DIR=<dir> -DSANITIZE=<the build's sanitizers, if any>
#   -DBROKER=<ON where put and get are built>
#   -DWORK_DIR=<scratch directory>
#
# With the environment variable KVOMSG_UPDATE_GOLDEN set, golden files are
# written from the output instead of compared with it.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

function(compare_golden name actual)
  set(golden "${GOLDEN_DIR}/${name}")
  if(DEFINED ENV{KVOMSG_UPDATE_GOLDEN})
    file(WRITE "${golden}" "${actual}")
    return()
  endif()
  if(NOT EXISTS "${golden}")
    message(FATAL_ERROR "no golden file ${golden}; the output was:\n${actual}")
  endif()
  file(READ "${golden}" expected)
  if(NOT BROKER)
    # Without the broker layer the tool has no put and get.
    string(REGEX REPLACE "\n  (put|get)  [^\n]*" "" expected "${expected}")
    string(REPLACE ", put, get" "" expected "${expected}")
  endif()
  if(NOT actual STREQUAL expected)
    file(WRITE "${WORK_DIR}/${name}.actual" "${actual}")
    execute_process(COMMAND diff -u "${golden}" "${WORK_DIR}/${name}.actual" OUTPUT_VARIABLE diff)
    message(FATAL_ERROR "output differs from ${golden}:\n${diff}")
  endif()
endfunction()

# kvomsg(<exit status> [GOLDEN <file>] [GOLDEN_ERR <file>] [ERR_MATCHES <regex>]
#        [OUT <variable>] ARGS <arguments>...)
# Runs the tool and checks its exit status, its output against golden files and
# its error output against a regular expression.
function(kvomsg status)
  cmake_parse_arguments(PARSE_ARGV 1 RUN "" "GOLDEN;GOLDEN_ERR;ERR_MATCHES;OUT" "ARGS")
  execute_process(COMMAND "${KVOMSG}" ${RUN_ARGS} WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result STREQUAL status)
    message(FATAL_ERROR "kvomsg ${RUN_ARGS}\nexit status ${result}, expected ${status}\n"
      "output:\n${out}\nerror output:\n${err}")
  endif()
  if(RUN_GOLDEN)
    compare_golden("${RUN_GOLDEN}" "${out}")
  endif()
  if(RUN_GOLDEN_ERR)
    compare_golden("${RUN_GOLDEN_ERR}" "${err}")
  endif()
  if(DEFINED RUN_ERR_MATCHES AND NOT err MATCHES "${RUN_ERR_MATCHES}")
    message(FATAL_ERROR "kvomsg ${RUN_ARGS}\n"
      "error output does not match \"${RUN_ERR_MATCHES}\":\n${err}")
  endif()
  if(RUN_OUT)
    set(${RUN_OUT} "${out}" PARENT_SCOPE)
  endif()
endfunction()

# transcript(<variable> <exit status> <arguments>...)
# Runs the tool, checks its exit status and appends the command line and its
# error output to the variable: a golden file of many short runs.
function(transcript variable status)
  execute_process(COMMAND "${KVOMSG}" ${ARGN} WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(JOIN " " line ${ARGN})
  if(NOT result STREQUAL status)
    message(FATAL_ERROR "kvomsg ${line}\nexit status ${result}, expected ${status}\n"
      "output:\n${out}\nerror output:\n${err}")
  endif()
  set(${variable} "${${variable}}$ kvomsg ${line}\n${err}" PARENT_SCOPE)
endfunction()

# damage(<file> truncate <length>) or damage(<file> patch <offset> <hex>)
function(damage)
  execute_process(COMMAND "${DAMAGE}" ${ARGN} WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "kvomsg_damage ${ARGN} failed")
  endif()
endfunction()

function(without_trailing_blanks variable)
  string(REGEX REPLACE " +$" "" text "${${variable}}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# expect_fields(<json> <path>... SET <name=value>... [EXPECT <name=value>...])
# The JSON object at path must hold exactly the named fields, each with its
# value (trailing blanks aside, as fixed-width fields pad with them): SET names
# the fields that the build set, EXPECT those the library filled.
function(expect_fields json)
  cmake_parse_arguments(PARSE_ARGV 1 FIELDS "" "" "PATH;SET;EXPECT")
  set(named)
  foreach(pair IN LISTS FIELDS_SET FIELDS_EXPECT)
    string(FIND "${pair}" "=" equals)
    string(SUBSTRING "${pair}" 0 ${equals} name)
    math(EXPR start "${equals} + 1")
    string(SUBSTRING "${pair}" ${start} -1 expected)
    string(JSON actual ERROR_VARIABLE missing GET "${json}" ${FIELDS_PATH} ${name})
    if(missing)
      message(FATAL_ERROR "${FIELDS_PATH}: no field ${name}")
    endif()
    without_trailing_blanks(actual)
    without_trailing_blanks(expected)
    if(NOT actual STREQUAL expected)
      message(FATAL_ERROR "${FIELDS_PATH} ${name}: \"${actual}\", expected \"${expected}\"")
    endif()
    list(APPEND named ${name})
  endforeach()
  string(JSON count LENGTH "${json}" ${FIELDS_PATH})
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    string(JSON name MEMBER "${json}" ${FIELDS_PATH} ${index})
    if(NOT name IN_LIST named)
      message(FATAL_ERROR "${FIELDS_PATH}: field ${name} is not checked by the case")
    endif()
  endforeach()
endfunction()

# round_trip(<option> <item index> SET <name=value>... [EXPECT <name=value>...])
# Builds a message with the option's settings: a header in front of a short
# string, the descriptor of a message holding one, or a trigger message; shows
# it as JSON (left in the variable json) and checks every field of the item.
function(round_trip option index)
  cmake_parse_arguments(PARSE_ARGV 2 TRIP "" "" "SET;EXPECT")
  string(JOIN "," settings ${TRIP_SET})
  set(data --text payload)
  if(option STREQUAL "--trigger")
    set(data)
  endif()
  kvomsg(0 ARGS build -o trip.kvm ${data} ${option} "${settings}")
  kvomsg(0 OUT json ARGS show --json trip.kvm)
  if(index STREQUAL "descriptor")
    set(path descriptor)
  else()
    set(path items ${index} fields)
  endif()
  expect_fields("${json}" PATH ${path} SET ${TRIP_SET} EXPECT ${TRIP_EXPECT})
  set(json "${json}" PARENT_SCOPE)
endfunction()

include("${CASE_FILE}")
