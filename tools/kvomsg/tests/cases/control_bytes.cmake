# Bytes from outside reach a line of text escaped, as show escapes them: a
# newline in a file name cannot split check's line (and forge an "ok" line of
# its own), an escape sequence in a format or a queue name cannot drive the
# terminal.
string(ASCII 27 escape)
string(ASCII 7 bell)
file(MAKE_DIRECTORY "${WORK_DIR}/saved")
file(WRITE "${WORK_DIR}/saved/x\nforged.kvm: ok: KvoStr; 2 bytes of data" "not a message")
kvomsg(0 ARGS build -o saved/unknown.kvm --text payload --dlh)
# The header's format field (file offset 480): ESC [ 2 J ESC [ H, blank.
damage(saved/unknown.kvm patch 480 1b5b324a1b5b4820)
kvomsg(1 OUT checked ARGS check saved)
kvomsg(0 ARGS build -o dead.kvm --text payload
  --dlh "destinationQueueName=${escape}[31mRED${bell},destinationQueueManagerName=QM\rX")
kvomsg(0 OUT unwrapped ARGS unwrap dead.kvm -o rest.kvm)
string(REGEX MATCH "\n  the message was going to [^\n]*\n" going "${unwrapped}")
# Valid UTF-8 is text and shows as it is, in lines as in JSON.
kvomsg(0 ARGS build -o utf8.kvm --text "café €")
kvomsg(0 OUT shown ARGS show utf8.kvm)
string(REGEX MATCH "\n  text [^\n]*\n" text "${shown}")
kvomsg(0 OUT json ARGS show --json utf8.kvm)
string(JSON json GET "${json}" items 0 fields text)
compare_golden(control_bytes.txt "${checked}${going}${text}${json}\n")
string(FIND "${checked}${unwrapped}" "${escape}" raw)
if(NOT raw EQUAL -1)
  message(FATAL_ERROR "an escape byte reached the output raw")
endif()
