# check of folders that give no files: an empty folder checks nothing, which
# must not pass for sound files, and a folder that cannot be listed is an
# unreadable entry, not an empty one.
file(MAKE_DIRECTORY "${WORK_DIR}/empty" "${WORK_DIR}/locked")
kvomsg(3 OUT none ERR_MATCHES "^kvomsg check: no files to check: the folders given hold none\n$"
  ARGS check empty)
if(NOT none STREQUAL "0 files: 0 read to the end, 0 damaged, 0 could not be read\n")
  message(FATAL_ERROR "check of an empty folder:\n${none}")
endif()

kvomsg(0 ARGS build -o empty-not.kvm --text x)
kvomsg(0 ARGS check empty empty-not.kvm)

# A folder without permission to read it; root reads any folder, so the tool
# runs as nobody there, where setpriv allows it.
file(CHMOD "${WORK_DIR}/locked" PERMISSIONS OWNER_EXECUTE)
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(as)
if(uid STREQUAL "0")
  find_program(SETPRIV setpriv)
  if(NOT SETPRIV)
    message(STATUS "no setpriv to drop root's rights: the unlistable folder is not tried")
    return()
  endif()
  set(as ${SETPRIV} --reuid=65534 --regid=65534 --clear-groups)
endif()
foreach(form text json)
  set(flag)
  if(form STREQUAL json)
    set(flag --json)
  endif()
  execute_process(COMMAND ${as} "${KVOMSG}" check ${flag} locked empty-not.kvm
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result OUTPUT_VARIABLE out)
  set(${form} "${out}")
  if(NOT result STREQUAL 3)
    message(FATAL_ERROR "check of an unlistable folder (${form}): exit ${result}\n${out}")
  endif()
endforeach()
if(NOT text STREQUAL "locked: cannot be read: Permission denied\nempty-not.kvm: ok: KvoStr; 1 bytes of data\n2 files: 1 read to the end, 0 damaged, 1 could not be read\n")
  message(FATAL_ERROR "check of an unlistable folder:\n${text}")
endif()
if(NOT json MATCHES "^{\"file\": \"locked\", \"status\": \"unreadable\", \"problem\": \"locked: Permission denied\"}\n")
  message(FATAL_ERROR "check --json of an unlistable folder:\n${json}")
endif()
