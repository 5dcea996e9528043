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

# Output that cannot be written is a failed write, not a success: 3, with
# the command and the system's reason, whatever else the command found.
if(EXISTS /dev/full)
  kvomsg(0 ARGS build -o damaged.kvm --text x)
  damage(damaged.kvm truncate 100)
  foreach(case "0;show;file.kvm" "0;check;file.kvm" "1;check;file.kvm;damaged.kvm"
          "0;check;--json;file.kvm" "0;--help")
    list(POP_FRONT case alone)
    list(GET case 0 command)
    if(command STREQUAL "--help")
      set(command "")
    else()
      set(command " ${command}")
    endif()
    execute_process(COMMAND "${KVOMSG}" ${case} OUTPUT_FILE /dev/null
      WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE without)
    execute_process(COMMAND "${KVOMSG}" ${case} OUTPUT_FILE /dev/full
      WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result ERROR_VARIABLE err)
    if(NOT without EQUAL alone OR NOT result EQUAL 3 OR NOT err MATCHES
       "kvomsg${command}: standard output could not be written: No space left on device\n$")
      message(FATAL_ERROR "kvomsg ${case} > /dev/full: ${without} then ${result} ${err}")
    endif()
  endforeach()
endif()

# Binary output to a terminal is refused, and so is a terminal as the
# message to read, both as a wrong command line (2); script(1) gives the tool
# one.
find_program(SCRIPT script)
if(SCRIPT)
  execute_process(COMMAND "${SCRIPT}" -qec "'${KVOMSG}' build -o - --text hi" /dev/null
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result OUTPUT_VARIABLE out)
  if(NOT result EQUAL 2 OR NOT out MATCHES "kvomsg build: standard output is a terminal")
    message(FATAL_ERROR "build -o - on a terminal: ${result}\n${out}")
  endif()
  foreach(command "show -" "check -" "wrap - -o x.kvm --dlh" "build -o x.kvm --bytes -")
    string(REGEX MATCH "^[a-z]+" name "${command}")
    execute_process(COMMAND "${SCRIPT}" -qec "'${KVOMSG}' ${command}" /dev/null
      WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result OUTPUT_VARIABLE out)
    if(NOT result EQUAL 2 OR NOT out MATCHES "kvomsg ${name}: [^\n]*standard input is a terminal")
      message(FATAL_ERROR "${command} on a terminal: ${result}\n${out}")
    endif()
  endforeach()
else()
  message(STATUS "script(1) is not installed: the terminal case is not run")
endif()
