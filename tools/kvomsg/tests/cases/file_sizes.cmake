# Files too long for a message are refused by their size, before any of them
# is read: sparse files take no room on disk (skipped where the file system
# cannot make them).
execute_process(COMMAND truncate -s 5G huge.kvm WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE result ERROR_QUIET)
if(NOT result EQUAL 0)
  message(STATUS "no sparse file of 5 GiB here: the case is not run")
  return()
endif()
kvomsg(1 ERR_MATCHES "^kvomsg show: huge.kvm holds 5368709120 bytes, more than 4294967295, the longest message file \\(a 364-byte descriptor and 4294966931 bytes of data\\)\n$"
  ARGS show huge.kvm)
kvomsg(1 ERR_MATCHES "huge.kvm holds 5368709120 bytes" ARGS show --json huge.kvm)

# A byte string holds at most 2^32 - 1 bytes: a file of 4 GiB is refused, not
# cut to its size modulo 2^32.
execute_process(COMMAND truncate -s 4G four.bin WORKING_DIRECTORY "${WORK_DIR}")
kvomsg(1 ERR_MATCHES "^kvomsg build: --bytes four.bin holds 4294967296 bytes, more than 4294966931, the most data a message file holds\n$"
  ARGS build -o four.kvm --bytes four.bin)
if(EXISTS "${WORK_DIR}/four.kvm")
  message(FATAL_ERROR "a refused build wrote its file")
endif()
file(REMOVE "${WORK_DIR}/huge.kvm" "${WORK_DIR}/four.bin")

# A sparse file of 2 GiB whose first header is wrong fails on that header:
# the file is mapped, not read, so only the pages looked at are touched.
kvomsg(0 ARGS build -o sparse.kvm --empty --dlh)
damage(sparse.kvm patch 364 584c4820)
execute_process(COMMAND truncate -s 2G sparse.kvm WORKING_DIRECTORY "${WORK_DIR}")
kvomsg(1 ERR_MATCHES "sparse.kvm: item 1 \\(KvoDlh\\) at data offset 0 cannot be read: reason 6107"
  ARGS show sparse.kvm)
kvomsg(1 OUT json ARGS show --json sparse.kvm)
string(JSON unread GET "${json}" unreadBytes)
if(NOT unread EQUAL 2147483284)
  message(FATAL_ERROR "unreadBytes ${unread} for the 2 GiB file")
endif()
file(REMOVE "${WORK_DIR}/sparse.kvm")
