# unwrap takes headers off and gives back byte for byte the message that was
# built without them; wrap puts them on as build does; the two undo each other.
set(data --text "order 4711" --md userId=bob,putApplicationName=orders)
kvomsg(0 ARGS build -o plain.kvm ${data})
kvomsg(0 ARGS build -o dead.kvm ${data}
  --dlh destinationQueueName=ORDERS.IN,destinationQueueManagerName=QM.EAST,putDate=20261224)
kvomsg(0 ARGS build -o both.kvm ${data} --rfh referenceType=FILE,sourceName=/out/a.txt
  --dlh destinationQueueName=ORDERS.IN)

function(expect_same_bytes first second)
  file(READ "${WORK_DIR}/${first}" one HEX)
  file(READ "${WORK_DIR}/${second}" two HEX)
  if(NOT one STREQUAL two)
    message(FATAL_ERROR "${first} and ${second} differ:\n${one}\n${two}")
  endif()
endfunction()

kvomsg(0 GOLDEN unwrap_dead_letter.txt ARGS unwrap dead.kvm -o unwrapped.kvm)
expect_same_bytes(unwrapped.kvm plain.kvm)
kvomsg(0 GOLDEN unwrap_dead_letter.json ARGS unwrap --json dead.kvm -o unwrapped.kvm)
expect_same_bytes(unwrapped.kvm plain.kvm)

# One header at a time, or all of them at once. A dead-letter header that
# names no queue manager meant the local one, and its line names none.
kvomsg(0 GOLDEN unwrap_local_queue.txt ARGS unwrap both.kvm -o first.kvm)
kvomsg(0 OUT json ARGS show --json first.kvm)
string(JSON class GET "${json}" items 0 class)
if(NOT class STREQUAL "KvoRfh")
  message(FATAL_ERROR "unwrap took more than the dead-letter header: ${class} is first")
endif()
kvomsg(0 ARGS unwrap first.kvm -o second.kvm)
expect_same_bytes(second.kvm plain.kvm)
kvomsg(0 OUT json ARGS unwrap --all --json both.kvm -o all.kvm)
expect_same_bytes(all.kvm plain.kvm)
string(JSON count LENGTH "${json}" headers)
string(JSON queue GET "${json}" destination queueName)
if(NOT count EQUAL 2 OR NOT queue STREQUAL "ORDERS.IN")
  message(FATAL_ERROR "unwrap --all: ${count} headers, destination ${queue}")
endif()

# wrap gives what build gives with the same headers, and unwrap undoes it.
kvomsg(0 ARGS wrap plain.kvm -o wrapped.kvm --rfh referenceType=FILE,sourceName=/out/a.txt
  --dlh destinationQueueName=ORDERS.IN)
expect_same_bytes(wrapped.kvm both.kvm)
kvomsg(0 ARGS unwrap --all wrapped.kvm -o back.kvm)
expect_same_bytes(back.kvm plain.kvm)
foreach(message plain dead both)
  kvomsg(0 ARGS wrap ${message}.kvm -o once.kvm --dlh destinationQueueName=AGAIN)
  kvomsg(0 ARGS unwrap once.kvm -o undone.kvm)
  expect_same_bytes(undone.kvm ${message}.kvm)
endforeach()

# Through pipes: the message file on standard output, what was taken off on
# standard error.
execute_process(COMMAND "${KVOMSG}" wrap - -o - --dlh destinationQueueName=ORDERS.IN
  COMMAND "${KVOMSG}" unwrap - -o - COMMAND "${KVOMSG}" show -
  INPUT_FILE "${WORK_DIR}/plain.kvm" WORKING_DIRECTORY "${WORK_DIR}"
  RESULTS_VARIABLE results OUTPUT_VARIABLE piped ERROR_VARIABLE err)
kvomsg(0 OUT expected ARGS show plain.kvm)
if(NOT results STREQUAL "0;0;0" OR NOT piped STREQUAL expected OR NOT err MATCHES "ORDERS.IN")
  message(FATAL_ERROR "wrap | unwrap | show: ${results}\n${err}\n${piped}")
endif()

# What cannot be unwrapped or wrapped says why, and writes nothing.
kvomsg(0 ARGS demo -o demo.kvm)
damage(demo.kvm truncate 586)
kvomsg(0 ARGS build -o short.kvm --empty)
damage(short.kvm truncate 100)
set(log)
transcript(log 1 unwrap plain.kvm -o refused.kvm)
transcript(log 1 unwrap --all plain.kvm -o refused.kvm)
transcript(log 1 unwrap --all demo.kvm -o refused.kvm)
transcript(log 3 unwrap missing.kvm -o refused.kvm)
transcript(log 2 unwrap dead.kvm)
transcript(log 2 wrap plain.kvm -o refused.kvm)
transcript(log 2 wrap plain.kvm -o refused.kvm --dlh queueName=Q)
transcript(log 1 wrap short.kvm -o refused.kvm --dlh)
compare_golden(unwrap_errors.txt "${log}")
if(EXISTS "${WORK_DIR}/refused.kvm")
  message(FATAL_ERROR "a refused unwrap or wrap wrote its file")
endif()
