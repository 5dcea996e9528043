# The README's first command: the demo message, built and shown.
kvomsg(0 GOLDEN demo.txt ARGS demo -o demo.kvm)
kvomsg(0 GOLDEN demo.json ARGS show --json demo.kvm)

# Without -o it goes to a new temporary file, whose name it prints.
kvomsg(0 OUT out ARGS demo)
if(NOT out MATCHES "written to ([^\n]*kvomsg-demo-[0-9a-f]+\\.kvm)\n")
  message(FATAL_ERROR "the demo names no temporary file:\n${out}")
endif()
set(temporary "${CMAKE_MATCH_1}")
kvomsg(0 OUT again ARGS show "${temporary}")
file(REMOVE "${temporary}")
string(FIND "${out}" "${again}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the temporary file does not show as the demo did")
endif()
