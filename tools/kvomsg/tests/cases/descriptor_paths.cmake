# -o with a path that names an open descriptor writes through it, in place:
# into a pipe, and appended to a file that standard output appends to.
kvomsg(0 ARGS build -o expected.kvm --text hi)
kvomsg(0 OUT shown ARGS show expected.kvm)
file(READ "${WORK_DIR}/expected.kvm" message HEX)
file(WRITE "${WORK_DIR}/earlier.txt" "earlier\n")
file(READ "${WORK_DIR}/earlier.txt" earlier HEX)
foreach(path /dev/stdout /dev/fd/1 /proc/self/fd/1)
  execute_process(COMMAND "${KVOMSG}" build -o ${path} --text hi COMMAND "${KVOMSG}" show -
    WORKING_DIRECTORY "${WORK_DIR}" RESULTS_VARIABLE results OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  if(NOT results STREQUAL "0;0" OR NOT out STREQUAL shown)
    message(FATAL_ERROR "build -o ${path} into a pipe: ${results} ${err}\n${out}")
  endif()
endforeach()
# Standard output appending to a file, and any other descriptor that does.
foreach(case "/dev/stdout:>>" "/dev/fd/1:>>" "/proc/self/fd/1:>>" "/dev/fd/7:7>>")
  string(REPLACE ":" ";" case "${case}")
  list(GET case 0 path)
  list(GET case 1 redirection)
  file(COPY_FILE "${WORK_DIR}/earlier.txt" "${WORK_DIR}/log.txt")
  execute_process(
    COMMAND sh -c "exec \"$0\" build -o ${path} --text hi ${redirection} log.txt" "${KVOMSG}"
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result ERROR_VARIABLE err)
  file(READ "${WORK_DIR}/log.txt" log HEX)
  if(NOT result EQUAL 0 OR NOT log STREQUAL "${earlier}${message}")
    message(FATAL_ERROR "build -o ${path} ${redirection} log.txt did not append: ${result} ${err}")
  endif()
endforeach()
# What unwrap prints goes to standard error when the message goes to
# standard output, by whatever name; the demo, which shows on standard
# output, takes no such name.
kvomsg(0 ARGS build -o dead.kvm --text hi --dlh destinationQueueName=Q)
execute_process(COMMAND "${KVOMSG}" unwrap dead.kvm -o /dev/fd/1 COMMAND "${KVOMSG}" show -
  WORKING_DIRECTORY "${WORK_DIR}" RESULTS_VARIABLE results OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT results STREQUAL "0;0" OR NOT out STREQUAL shown OR NOT err MATCHES "going to queue \"Q\"")
  message(FATAL_ERROR "unwrap -o /dev/fd/1 into a pipe: ${results} ${err}\n${out}")
endif()
execute_process(COMMAND "${KVOMSG}" demo -o /dev/stdout COMMAND cat
  WORKING_DIRECTORY "${WORK_DIR}" RESULTS_VARIABLE results ERROR_VARIABLE err)
if(NOT results STREQUAL "2;0" OR NOT err MATCHES "^kvomsg demo: -o takes a file name here")
  message(FATAL_ERROR "demo -o /dev/stdout: ${results} ${err}")
endif()
# A descriptor that is not open.
kvomsg(3 ERR_MATCHES "^kvomsg build: /dev/fd/9: Bad file descriptor\n$"
  ARGS build -o /dev/fd/9 --text hi)
file(GLOB left "${WORK_DIR}/.*")
if(left)
  message(FATAL_ERROR "writing through descriptors left temporary files: ${left}")
endif()
