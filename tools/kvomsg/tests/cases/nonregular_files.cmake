# Files that are no regular files: FIFOs and devices in a folder are skipped
# unopened, and one named is read as standard input is; each line is printed
# as soon as it is known.
kvomsg(0 ARGS build -o good.kvm --text hi)
file(MAKE_DIRECTORY "${WORK_DIR}/saved")
file(COPY_FILE "${WORK_DIR}/good.kvm" "${WORK_DIR}/saved/a.kvm")
file(COPY_FILE "${WORK_DIR}/good.kvm" "${WORK_DIR}/saved/d.kvm")
execute_process(COMMAND mkfifo saved/b.fifo named.fifo WORKING_DIRECTORY "${WORK_DIR}")
file(CREATE_LINK /dev/zero "${WORK_DIR}/saved/c-zero" SYMBOLIC)
foreach(flag "" --json)
  execute_process(COMMAND "${KVOMSG}" check ${flag} saved WORKING_DIRECTORY "${WORK_DIR}"
    TIMEOUT 60 RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result STREQUAL "0")
    message(FATAL_ERROR "check ${flag} of a folder with a FIFO and /dev/zero: ${result} ${err}\n${out}")
  endif()
  string(APPEND both "${out}")
endforeach()
compare_golden(check_nonregular.txt "${both}")

# Only a FIFO in the folder: nothing was checked.
file(MAKE_DIRECTORY "${WORK_DIR}/fifos")
execute_process(COMMAND mkfifo fifos/only WORKING_DIRECTORY "${WORK_DIR}")
kvomsg(3 ERR_MATCHES "^kvomsg check: no files to check: the folders given hold no regular file\n$"
  ARGS check fifos)

# A FIFO named is read to its end, as standard input is.
execute_process(
  COMMAND sh -c "cat good.kvm > named.fifo"
  COMMAND "${KVOMSG}" check good.kvm named.fifo
  WORKING_DIRECTORY "${WORK_DIR}" TIMEOUT 60 RESULTS_VARIABLE results OUTPUT_VARIABLE out)
if(NOT results STREQUAL "0;0" OR NOT out MATCHES "\nnamed.fifo: ok: KvoStr; 2 bytes of data\n")
  message(FATAL_ERROR "check of a FIFO with a writer: ${results}\n${out}")
endif()
# With no writer it waits; the line of the file before it is out already.
execute_process(COMMAND "${KVOMSG}" check good.kvm named.fifo WORKING_DIRECTORY "${WORK_DIR}"
  TIMEOUT 3 RESULT_VARIABLE result OUTPUT_VARIABLE out)
if(NOT out STREQUAL "good.kvm: ok: KvoStr; 2 bytes of data\n")
  message(FATAL_ERROR "check waiting on a FIFO printed no line for the file before it: "
    "${result}\n${out}")
endif()
