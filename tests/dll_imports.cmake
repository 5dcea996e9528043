# Fails when the DLL named by LIBRARY imports abort, or refers to the
# compiler's emulated thread-local storage (__emutls_*): either would let a
# failure inside the library end the process that loaded it.
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT dump MATCHES "DLL Name")
  message(FATAL_ERROR "cannot read the import table of ${LIBRARY}")
endif()
execute_process(COMMAND ${OBJDUMP} -t ${LIBRARY} OUTPUT_VARIABLE symbols)
set(faults "")
# Import table lines: hint, then the imported name.
if(dump MATCHES "[ \t][0-9]+[ \t]+abort[\r\n]")
  list(APPEND faults "imports abort")
endif()
if(dump MATCHES "__emutls_" OR symbols MATCHES "__emutls_")
  list(APPEND faults "uses emulated thread-local storage")
endif()
if(faults)
  message(FATAL_ERROR "${LIBRARY}: ${faults}")
endif()
message(STATUS "${LIBRARY}: imports neither abort nor emulated thread-local storage")
