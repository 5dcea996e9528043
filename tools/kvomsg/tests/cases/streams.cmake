# "-" is standard output for -o and standard input for the files read: a
# build piped into show shows what the file shows.
kvomsg(0 ARGS build -o file.kvm --text "through a pipe" --dlh destinationQueueName=Q1)
kvomsg(0 OUT expected ARGS show file.kvm)
execute_process(
  COMMAND "${KVOMSG}" build -o - --text "through a pipe" --dlh destinationQueueName=Q1
  COMMAND "${KVOMSG}" show -
  WORKING_DIRECTORY "${WORK_DIR}" RESULTS_VARIABLE results OUTPUT_VARIABLE piped
  ERROR_VARIABLE err)
if(NOT results STREQUAL "0;0" OR NOT piped STREQUAL expected)
  message(FATAL_ERROR "build -o - | show -: ${results}\n${err}\n${piped}")
endif()

# The bytes of --bytes from standard input, and a file shown from it.
execute_process(COMMAND "${KVOMSG}" build -o stdin.kvm --bytes - INPUT_FILE file.kvm
  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result ERROR_VARIABLE err)
kvomsg(0 OUT json ARGS show --json stdin.kvm)
file(READ "${WORK_DIR}/file.kvm" hex HEX)
string(JSON bytes GET "${json}" items 0 fields bytes)
if(NOT result EQUAL 0 OR NOT bytes STREQUAL hex)
  message(FATAL_ERROR "--bytes - did not take standard input: ${result} ${err}")
endif()
execute_process(COMMAND "${KVOMSG}" show - INPUT_FILE file.kvm WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE result OUTPUT_VARIABLE shown)
if(NOT result EQUAL 0 OR NOT shown STREQUAL expected)
  message(FATAL_ERROR "show - < file.kvm: ${result}\n${shown}")
endif()
# A damaged message on standard input is named as such.
execute_process(COMMAND "${KVOMSG}" show - INPUT_FILE /dev/null WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE result ERROR_VARIABLE err)
if(NOT result EQUAL 1 OR NOT err MATCHES "^kvomsg show: standard input: the file holds 0 bytes")
  message(FATAL_ERROR "show - < /dev/null: ${result} ${err}")
endif()

# Output that cannot be written is a failed write, not a success.
if(EXISTS /dev/full)
  execute_process(COMMAND "${KVOMSG}" show file.kvm OUTPUT_FILE /dev/full
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result ERROR_VARIABLE err)
  if(NOT result EQUAL 3 OR NOT err MATCHES "^kvomsg: standard output could not be written\n$")
    message(FATAL_ERROR "show > /dev/full: ${result} ${err}")
  endif()
endif()

# Binary output to a terminal is refused, and so is a terminal as the
# message to read; script(1) gives the tool one.
find_program(SCRIPT script)
if(SCRIPT)
  execute_process(COMMAND "${SCRIPT}" -qec "'${KVOMSG}' build -o - --text hi" /dev/null
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result OUTPUT_VARIABLE out)
  if(NOT result EQUAL 2 OR NOT out MATCHES "kvomsg build: standard output is a terminal")
    message(FATAL_ERROR "build -o - on a terminal: ${result}\n${out}")
  endif()
  execute_process(COMMAND "${SCRIPT}" -qec "'${KVOMSG}' show -" /dev/null
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result OUTPUT_VARIABLE out)
  if(NOT result EQUAL 3 OR NOT out MATCHES "kvomsg show: standard input is a terminal")
    message(FATAL_ERROR "show - on a terminal: ${result}\n${out}")
  endif()
else()
  message(STATUS "script(1) is not installed: the terminal case is not run")
endif()
