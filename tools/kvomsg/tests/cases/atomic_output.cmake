# A write that fails part-way (the file size limit of 1 block is far below
# the message) leaves no file, no temporary file, and an existing file as it
# was.
string(REPEAT "0123456789" 400 text)
set(limited sh -c "ulimit -f 1 && exec \"$0\" \"$@\"" "${KVOMSG}")
execute_process(COMMAND ${limited} build -o new.kvm --text "${text}"
  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result ERROR_VARIABLE err)
if(NOT result EQUAL 3 OR NOT err MATCHES "^kvomsg build: new.kvm: File too large")
  message(FATAL_ERROR "a build beyond the size limit: ${result} ${err}")
endif()
if(EXISTS "${WORK_DIR}/new.kvm")
  message(FATAL_ERROR "a failed build left new.kvm")
endif()

kvomsg(0 ARGS build -o old.kvm --text before)
file(READ "${WORK_DIR}/old.kvm" before HEX)
execute_process(COMMAND ${limited} build -o old.kvm --text "${text}"
  WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result ERROR_VARIABLE err)
file(READ "${WORK_DIR}/old.kvm" after HEX)
if(NOT result EQUAL 3 OR NOT after STREQUAL before)
  message(FATAL_ERROR "a failed build changed old.kvm: ${result} ${err}")
endif()
file(GLOB left "${WORK_DIR}/.*")
if(left)
  message(FATAL_ERROR "a failed build left a temporary file: ${left}")
endif()

# A build that succeeds replaces the file whole.
kvomsg(0 ARGS build -o old.kvm --text "${text}")
kvomsg(0 OUT json ARGS show --json old.kvm)
string(JSON shown GET "${json}" items 0 fields text)
if(NOT shown STREQUAL text)
  message(FATAL_ERROR "the replaced file does not hold the new message")
endif()

# A symbolic link stays, and the file it names is replaced.
file(CREATE_LINK old.kvm "${WORK_DIR}/link.kvm" SYMBOLIC)
kvomsg(0 ARGS build -o link.kvm --text "through the link")
kvomsg(0 OUT json ARGS show --json old.kvm)
string(JSON shown GET "${json}" items 0 fields text)
if(NOT IS_SYMLINK "${WORK_DIR}/link.kvm" OR NOT shown STREQUAL "through the link")
  message(FATAL_ERROR "the link was replaced, or old.kvm not written through it")
endif()

# A dangling link stays too, and the file it names is created: its name is
# read relative to the link's folder, through a chain of links.
file(MAKE_DIRECTORY "${WORK_DIR}/links")
file(CREATE_LINK next.kvm "${WORK_DIR}/links/dangling.kvm" SYMBOLIC)
file(CREATE_LINK named.kvm "${WORK_DIR}/links/next.kvm" SYMBOLIC)
kvomsg(0 ARGS build -o links/dangling.kvm --text "at the end of the links")
kvomsg(0 OUT json ARGS show --json links/named.kvm)
string(JSON shown GET "${json}" items 0 fields text)
if(NOT IS_SYMLINK "${WORK_DIR}/links/dangling.kvm" OR NOT IS_SYMLINK "${WORK_DIR}/links/next.kvm"
   OR NOT shown STREQUAL "at the end of the links")
  message(FATAL_ERROR "a dangling link was replaced, or the file it names not written")
endif()
file(GLOB left "${WORK_DIR}/links/.*.tmp")
if(left)
  message(FATAL_ERROR "writing through a dangling link left a temporary file: ${left}")
endif()
# Links that go round in a loop name no file.
file(CREATE_LINK loop-b.kvm "${WORK_DIR}/links/loop-a.kvm" SYMBOLIC)
file(CREATE_LINK loop-a.kvm "${WORK_DIR}/links/loop-b.kvm" SYMBOLIC)
kvomsg(3 ERR_MATCHES "^kvomsg build: links/loop-a.kvm: Too many levels of symbolic links\n$"
  ARGS build -o links/loop-a.kvm --text x)
