# Memory that runs out gives 4 and says so, wherever it runs out: in the tool
# (no room to map the file, nor to read it) or in the library (no room for a
# copy of the data). The address-space limit of ulimit -v does that; the
# sanitizers reserve far more address space than any such limit, so their
# builds skip the case.
if(SANITIZE)
  message(STATUS "sanitizer build: the out-of-memory case is not run")
  return()
endif()
execute_process(COMMAND truncate -s 32M zeros.bin WORKING_DIRECTORY "${WORK_DIR}")
kvomsg(0 ARGS build -o big.kvm --bytes zeros.bin)
foreach(limit 24000 56000)
  foreach(arguments "show;big.kvm" "show;--json;big.kvm" "check;big.kvm"
          "build;-o;copy.kvm;--bytes;zeros.bin" "wrap;big.kvm;-o;copy.kvm;--dlh")
    execute_process(COMMAND sh -c "ulimit -v ${limit} && exec \"$0\" \"$@\"" "${KVOMSG}"
      ${arguments} WORKING_DIRECTORY "${WORK_DIR}"
      RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 4 OR NOT "${out}${err}" MATCHES "out of memory|2071 KVRC_OUT_OF_STORAGE")
      message(FATAL_ERROR "kvomsg ${arguments} within ${limit} KiB: ${result}\n${err}")
    endif()
  endforeach()
endforeach()
if(EXISTS "${WORK_DIR}/copy.kvm")
  message(FATAL_ERROR "a build or wrap out of memory wrote its file")
endif()
file(REMOVE "${WORK_DIR}/zeros.bin" "${WORK_DIR}/big.kvm")

# A device named that never ends fills the memory: its line says so, the
# files around it and the summary are still printed, and the status is 4.
kvomsg(0 ARGS build -o small.kvm --text x)
execute_process(COMMAND sh -c "ulimit -v 56000 && exec \"$0\" \"$@\"" "${KVOMSG}"
  check small.kvm /dev/zero small.kvm WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 4 OR NOT out MATCHES
   "^small.kvm: ok: [^\n]*\n/dev/zero: cannot be read: out of memory after [0-9]+ bytes\nsmall.kvm: ok: [^\n]*\n3 files: 2 read to the end, 0 damaged, 1 could not be read\n$")
  message(FATAL_ERROR "check of /dev/zero within 56000 KiB: ${result} ${err}\n${out}")
endif()
