# The bash completion: subcommands, options, files and field names, each
# after the words before it; and every subcommand and option that --help
# lists completes.
find_program(BASH bash)
if(NOT BASH)
  message(STATUS "bash is not installed: the completion is not tried")
  return()
endif()
file(WRITE "${WORK_DIR}/saved.kvm" "")
file(WRITE "${WORK_DIR}/sample.txt" "")
execute_process(COMMAND "${BASH}" "${CMAKE_CURRENT_LIST_DIR}/../completion.bash"
    "${COMPLETION}" "${KVOMSG}"
    "kvomsg "
    "kvomsg sh"
    "kvomsg -"
    "kvomsg --ver"
    "kvomsg help un"
    "kvomsg show sa"
    "kvomsg show --"
    "kvomsg check --json s"
    "kvomsg unwrap saved.kvm -o x.kvm --"
    "kvomsg build -o out.kvm --text "
    "kvomsg build -o out.kvm --bytes sam"
    "kvomsg build -o out.kvm --md put"
    "kvomsg build -o out.kvm --md userId=bob,put"
    "kvomsg build -o out.kvm --md userId=bo"
    "kvomsg wrap saved.kvm -o x.kvm --dlh destinationQueue"
    "kvomsg build --trigger q"
  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "completion: ${result} ${err}\n${out}")
endif()
compare_golden(completion.txt "${out}")
