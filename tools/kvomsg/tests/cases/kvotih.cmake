# Version 2 carries every field the application sets; the fields only the
# bridge fills come from the message, here patched into the written record.
set(settable headerFlags=1 UOWControl=17 getWaitInterval=5000 linkType=2 outputDataLength=4096
    facilityKeepTime=30 ADSDescriptor=1 conversationalTask=1 facilityToken=0102030405060708
    authenticator=PASSWORD replyToFormat=KVSTR transactionIdentifier=PAYR facilityLike=TERM
    attentionIdentifier=ENTR startCode=TD bridgeCancelCode=CNCL)
set(bridge bridgeReturnCode=0 bridgeCompletionCode=0 bridgeReasonCode=0 taskEndStatus=0 function=
    bridgeAbendCode= nextTransactionIdentifier= bridgeErrorOffset=0)
round_trip(--tih 0 SET version=2 ${settable} cursorPosition=81
  EXPECT encoding=546 characterSet=0 format=KVSTR ${bridge})
string(JSON length GET "${json}" items 0 length)
if(NOT length EQUAL 180)
  message(FATAL_ERROR "a version-2 header took ${length} bytes, not 180")
endif()
kvomsg(0 GOLDEN show_kvotih.txt ARGS show trip.kvm)

# A version-1 header is 164 bytes and has no cursor position.
round_trip(--tih 0 SET version=1 ${settable}
  EXPECT encoding=546 characterSet=0 format=KVSTR ${bridge} cursorPosition=0)
string(JSON length GET "${json}" items 0 length)
if(NOT length EQUAL 164)
  message(FATAL_ERROR "a version-1 header took ${length} bytes, not 164")
endif()

# The bridge's reply: return code 5 at offset 32, function "REPL" at 84 and the
# error offset 9 at 168 of the record, which starts at file offset 364.
kvomsg(0 ARGS build -o reply.kvm --text payload --tih)
damage(reply.kvm patch 396 05000000)
damage(reply.kvm patch 448 5245504c)
damage(reply.kvm patch 532 09000000)
kvomsg(0 OUT json ARGS show --json reply.kvm)
foreach(check "bridgeReturnCode;5" "function;REPL" "bridgeErrorOffset;9")
  list(GET check 0 name)
  list(GET check 1 expected)
  string(JSON actual GET "${json}" items 0 fields ${name})
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${name} of the reply: \"${actual}\", expected \"${expected}\"")
  endif()
endforeach()
