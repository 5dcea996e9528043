# An interrupt, a termination or a hang-up while the build waits for its
# data leaves no temporary file, and ends the tool by the signal. The build
# opens its output first, then waits on a FIFO that nobody writes. A shell
# starts background jobs with SIGINT ignored, which env --default-signal
# undoes.
execute_process(COMMAND mkfifo data.fifo WORKING_DIRECTORY "${WORK_DIR}")
foreach(signal INT:130 TERM:143 HUP:129)
  string(REPLACE ":" ";" pair "${signal}")
  list(GET pair 0 name)
  list(GET pair 1 expected)
  execute_process(COMMAND sh -c [[
    env --default-signal=INT "$0" build -o out.kvm --bytes data.fifo &
    pid=$!
    tries=0
    until ls -a | grep -q '^\.out\.kvm\..*\.tmp$'; do
      tries=$((tries + 1))
      if [ $tries -gt 400 ]; then echo "no temporary file"; kill -KILL $pid; exit 1; fi
      sleep 0.05
    done
    kill -$1 $pid
    wait $pid
    echo "status $?"
    ]] "${KVOMSG}" ${name}
    WORKING_DIRECTORY "${WORK_DIR}" TIMEOUT 60 OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(GLOB left "${WORK_DIR}/.*.tmp")
  if(NOT out STREQUAL "status ${expected}\n" OR left OR EXISTS "${WORK_DIR}/out.kvm")
    message(FATAL_ERROR "SIG${name} during a build: ${out} ${err} left: ${left}")
  endif()
endforeach()
