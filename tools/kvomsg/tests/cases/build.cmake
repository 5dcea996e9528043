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

# Values that do not fit their field say the field's width and form: a text
# longer than its field is cut with a warning and the build goes on (0); a
# value the library refuses gives 1 with its reason; one that does not parse
# gives 2, and so does a date or time that is none of the calendar (never cut
# to fit), a setting given twice and an empty setting.
set(log)
transcript(log 0 build -o cut.kvm --empty --md userId=a-much-too-long-user)
transcript(log 0 build -o cut.kvm --empty --dlh putDate=20240229,putTime=23595999)
transcript(log 0 build -o cut.kvm --empty --dlh putDate=,putTime=)
transcript(log 2 build -o refused.kvm --empty --dlh putDate=2026122212)
transcript(log 2 build -o refused.kvm --empty --dlh putDate=2026-12-22T10:00)
transcript(log 2 build -o refused.kvm --empty --md putDate=2026-12-24)
transcript(log 2 build -o refused.kvm --empty --md putDate=20261399)
transcript(log 2 build -o refused.kvm --empty --md putDate=20230229)
transcript(log 2 build -o refused.kvm --empty --md putDate=00001224)
transcript(log 2 build -o refused.kvm --empty --dlh putTime=10:00)
transcript(log 2 build -o refused.kvm --empty --md putTime=25000000)
transcript(log 2 build -o refused.kvm --empty --md putTime=12600000)
transcript(log 2 build -o refused.kvm --empty --md putTime=12006000)
transcript(log 2 build -o refused.kvm --empty --md userId=a,userId=b)
transcript(log 2 build -o refused.kvm --empty --md userId=a --md putDate=20261224 --md userId=b)
transcript(log 2 build -o refused.kvm --empty --md userId=bob,)
transcript(log 2 build -o refused.kvm --empty --md userId=a,,putDate=20261224)
transcript(log 1 build -o refused.kvm --empty --hih transactionInstanceId=0102)
transcript(log 1 build -o refused.kvm --empty --tih version=3)
transcript(log 1 build -o refused.kvm --empty --md messageId=0102)
transcript(log 2 build -o refused.kvm --empty --md messageId=zz)
transcript(log 2 build -o refused.kvm --empty --md messageId=abc)
transcript(log 2 build -o refused.kvm --empty --wih serviceStep=1,headerFlags=x)
transcript(log 2 build -o refused.kvm --empty --dlh destinationQueueNam=Q)
compare_golden(field_errors.txt "${log}")
if(EXISTS "${WORK_DIR}/refused.kvm")
  message(FATAL_ERROR "a refused build wrote its file")
endif()

# A backslash is kept as typed unless it escapes a comma or a backslash:
# Windows paths and user names arrive whole.
kvomsg(0 ARGS build -o paths.kvm --text hi --md "userId=A\\B"
  --rfh "sourceName=C:\\outbox\\a.txt,destinationName=one\\,two\\\\three,sourceEnvironment=end\\")
kvomsg(0 OUT json ARGS show --json paths.kvm)
string(JSON user GET "${json}" descriptor userId)
string(JSON source GET "${json}" items 0 fields sourceName)
string(JSON destination GET "${json}" items 0 fields destinationName)
string(JSON environment GET "${json}" items 0 fields sourceEnvironment)
if(NOT user STREQUAL "A\\B" OR NOT source STREQUAL "C:\\outbox\\a.txt"
   OR NOT destination STREQUAL "one,two\\three" OR NOT environment STREQUAL "end\\")
  message(FATAL_ERROR "backslashes lost: ${user} ${source} ${destination} ${environment}")
endif()
