# Headers are written innermost first: the last given is read first.
kvomsg(0 ARGS build -o chain.kvm --text payload --wih serviceName=inner --dlh --rfh --hih --tih
  --dlh destinationQueueName=OUTER)
kvomsg(0 OUT json ARGS show --json chain.kvm)
set(expected KvoDlh KvoTih KvoHih KvoRfh KvoDlh KvoWih KvoStr)
foreach(index RANGE 6)
  string(JSON class GET "${json}" items ${index} class)
  list(GET expected ${index} want)
  if(NOT class STREQUAL want)
    message(FATAL_ERROR "item ${index} is ${class}, expected ${want}")
  endif()
endforeach()
string(JSON outer GET "${json}" items 0 fields destinationQueueName)
string(JSON inner GET "${json}" items 5 fields serviceName)
if(NOT outer STREQUAL "OUTER" OR NOT inner MATCHES "^inner +$")
  message(FATAL_ERROR "the settings went to the wrong headers: \"${outer}\", \"${inner}\"")
endif()
kvomsg(0 GOLDEN build_chain.txt ARGS show chain.kvm)

# A backslash escapes a comma; settings of one option may come in several.
kvomsg(0 ARGS build -o escaped.kvm --text payload "--rfh=sourceName=a\\,b,destinationName=c\\\\d"
  --md userId=one --md putApplicationName=two)
kvomsg(0 OUT json ARGS show --json escaped.kvm)
expect_fields("${json}" PATH items 0 fields SET "sourceName=a,b" "destinationName=c\\d"
  EXPECT encoding=546 characterSet=0 format=KVSTR headerFlags=1 referenceType= sourceEnvironment=
         destinationEnvironment= instanceId=000000000000000000000000000000000000000000000000)
string(JSON user GET "${json}" descriptor userId)
string(JSON application GET "${json}" descriptor putApplicationName)
if(NOT user STREQUAL "one" OR NOT application STREQUAL "two")
  message(FATAL_ERROR "descriptor settings of two --md lost: \"${user}\", \"${application}\"")
endif()

# A text longer than its field is cut with a warning, and the build goes on.
kvomsg(0 ERR_MATCHES "warning: KvoDlh putDate: \"2026122212\" was cut to \"20261222\": reason 6115 KVRC_DATA_TRUNCATED \\(completion 1\\)"
  ARGS build -o cut.kvm --empty --dlh putDate=2026122212)

# Values that the library refuses give 1 with its reason.
kvomsg(1 ERR_MATCHES "KvoHih transactionInstanceId: the value \"0102\" was refused: reason 6111 KVRC_BINARY_LENGTH_MISMATCH"
  ARGS build -o refused.kvm --empty --hih transactionInstanceId=0102)
kvomsg(1 ERR_MATCHES "KvoTih version: the value \"3\" was refused: reason 6128 KVRC_VERSION_NOT_SUPPORTED"
  ARGS build -o refused.kvm --empty --tih version=3)
kvomsg(1 ERR_MATCHES "KvoMsg messageId: the value \"01\" was refused: reason 6111"
  ARGS build -o refused.kvm --empty --md messageId=01)
if(EXISTS "${WORK_DIR}/refused.kvm")
  message(FATAL_ERROR "a refused build wrote its file")
endif()
