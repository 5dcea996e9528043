# Files too long for a message are refused by their size, before any of them
# is read: sparse files take no room on disk (skipped where the file system
# cannot make them).
execute_process(COMMAND truncate -s 5G huge.kvm WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE result ERROR_QUIET)
if(NOT result EQUAL 0)
  message(STATUS "no sparse file of 5 GiB here: the case is not run")
  return()
endif()
kvomsg(1 ERR_MATCHES "^kvomsg show: huge.kvm holds 5368709120 bytes, more than 4294967659, the longest message file: a 364-byte descriptor and 4294967295 bytes of data\n$"
  ARGS show huge.kvm)
kvomsg(1 ERR_MATCHES "huge.kvm holds 5368709120 bytes" ARGS show --json huge.kvm)

# A byte string holds at most 2^32 - 1 bytes: a file of 4 GiB is refused, not
# cut to its size modulo 2^32.
execute_process(COMMAND truncate -s 4G four.bin WORKING_DIRECTORY "${WORK_DIR}")
kvomsg(1 ERR_MATCHES "^kvomsg build: --bytes four.bin holds 4294967296 bytes, more than 4294967295, the longest byte string\n$"
  ARGS build -o four.kvm --bytes four.bin)
if(EXISTS "${WORK_DIR}/four.kvm")
  message(FATAL_ERROR "a refused build wrote its file")
endif()
file(REMOVE "${WORK_DIR}/huge.kvm" "${WORK_DIR}/four.bin")
