# The README's first command: the demo message, built and shown.
kvomsg(0 GOLDEN demo.txt ARGS demo -o demo.kvm)
kvomsg(0 GOLDEN demo.json ARGS show --json demo.kvm)

# Without -o it goes to a temporary file only to be shown, and the file is
# gone when the demo ends: nothing is left in the temporary folder.
file(MAKE_DIRECTORY "${WORK_DIR}/tmp")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "TMPDIR=${WORK_DIR}/tmp" "${KVOMSG}" demo
  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
kvomsg(0 OUT again ARGS show demo.kvm)
string(FIND "${out}" "${again}" at)
if(NOT result EQUAL 0 OR NOT out MATCHES "^kvomsg demo: [^\n]*\n[^\n]*\"kvomsg demo -o FILE\" keeps the file"
   OR at EQUAL -1)
  message(FATAL_ERROR "demo without -o: ${result} ${err}\n${out}")
endif()
file(GLOB left "${WORK_DIR}/tmp/*" "${WORK_DIR}/tmp/.*")
if(left)
  message(FATAL_ERROR "the demo left files in the temporary folder: ${left}")
endif()
