# Brokers for the tests: each fixture is a RabbitMQ broker of its own, started
# by scripts/kvoi-broker in ${CMAKE_BINARY_DIR}/brokers/NAME before the first
# test that requires it and stopped after the last, so that a test run by hand
# (ctest -R NAME) gets its broker too. A broker start costs about 10 s: tests
# share a fixture rather than start one each.
#
#   kvoi_broker_fixture(NAME [NODES 3] [TLS] [SERIAL])
#       SERIAL: some of its tests stop or restart nodes, so every test on it
#       takes the fixture's lock and they run one at a time.
#   kvoi_require_broker(NAME TEST... [STOPS_NODES])
#       the tests require the fixture and find it through KVOI_BROKER_ENV, the
#       file of shell assignments the script writes (broker.env), and the
#       script through KVOI_BROKER_SCRIPT. STOPS_NODES is allowed only on a
#       SERIAL fixture.
#
# The fixtures every suite may use are defined here: `broker` (one node, for
# every ordinary broker test), `cluster` (three nodes) and `tls` (one node
# with TLS); `cluster` and `tls` are SERIAL.
#
# Without KVOI_TEST_BROKER, or without a RabbitMQ server on the machine, the
# tests that require a broker are registered but disabled, and configuring
# says why.

option(KVOI_TEST_BROKER "Run the tests that need a RabbitMQ broker (scripts/kvoi-broker starts it)" OFF)

set(KVOI_BROKER_SCRIPT ${PROJECT_SOURCE_DIR}/scripts/kvoi-broker)
set(KVOI_BROKER_TESTS OFF)
if(KVOI_TEST_BROKER)
  find_program(KVOI_OPENSSL openssl)
  if(CMAKE_CROSSCOMPILING OR NOT CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux")
    message(STATUS "*** broker tests skipped: they run natively on Linux only")
  elseif(NOT EXISTS /usr/lib/rabbitmq/bin/rabbitmq-server)
    message(STATUS "*** broker tests skipped: rabbitmq-server is not installed "
                   "(apt-get install rabbitmq-server, or run .ci/run as root)")
  elseif(NOT KVOI_OPENSSL)
    message(STATUS "*** broker tests skipped: openssl, which makes the TLS certificates, is not installed")
  else()
    set(KVOI_BROKER_TESTS ON)
  endif()
endif()

function(kvoi_broker_fixture name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "TLS;SERIAL" "NODES" "")
  get_property(defined GLOBAL PROPERTY kvoi_broker_fixture_${name} DEFINED)
  if(defined)
    message(FATAL_ERROR "kvoi_broker_fixture: ${name} is defined twice")
  endif()
  define_property(GLOBAL PROPERTY kvoi_broker_fixture_${name} BRIEF_DOCS "serial" FULL_DOCS "serial")
  set_property(GLOBAL PROPERTY kvoi_broker_fixture_${name} ${arg_SERIAL})
  if(NOT KVOI_BROKER_TESTS)
    return()
  endif()
  set(options)
  if(arg_NODES)
    list(APPEND options --nodes ${arg_NODES})
  endif()
  if(arg_TLS)
    list(APPEND options --tls)
  endif()
  set(dir ${CMAKE_BINARY_DIR}/brokers/${name})
  # The script binds its watchdog to the process that runs it, ctest here:
  # should ctest be killed, the broker stops too.
  add_test(NAME broker_${name}_start COMMAND ${KVOI_BROKER_SCRIPT} start ${dir} ${options})
  add_test(NAME broker_${name}_stop COMMAND ${KVOI_BROKER_SCRIPT} stop ${dir})
  set_tests_properties(broker_${name}_start PROPERTIES FIXTURES_SETUP kvoi_broker_${name} TIMEOUT 300)
  set_tests_properties(broker_${name}_stop PROPERTIES FIXTURES_CLEANUP kvoi_broker_${name} TIMEOUT 120)
endfunction()

function(kvoi_require_broker name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "STOPS_NODES" "" "")
  get_property(defined GLOBAL PROPERTY kvoi_broker_fixture_${name} DEFINED)
  if(NOT defined)
    message(FATAL_ERROR "kvoi_require_broker: no broker fixture ${name}")
  endif()
  get_property(serial GLOBAL PROPERTY kvoi_broker_fixture_${name})
  if(arg_STOPS_NODES AND NOT serial)
    message(FATAL_ERROR "kvoi_require_broker: tests that stop nodes need a SERIAL fixture, not ${name}")
  endif()
  set(tests ${arg_UNPARSED_ARGUMENTS})
  if(NOT KVOI_BROKER_TESTS)
    set_tests_properties(${tests} PROPERTIES DISABLED TRUE)
    return()
  endif()
  set_property(TEST ${tests} APPEND PROPERTY FIXTURES_REQUIRED kvoi_broker_${name})
  set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT
    KVOI_BROKER_ENV=${CMAKE_BINARY_DIR}/brokers/${name}/broker.env KVOI_BROKER_SCRIPT=${KVOI_BROKER_SCRIPT})
  if(serial)
    set_property(TEST ${tests} APPEND PROPERTY RESOURCE_LOCK kvoi_broker_${name})
  endif()
endfunction()

kvoi_broker_fixture(broker)
kvoi_broker_fixture(cluster NODES 3 SERIAL)
kvoi_broker_fixture(tls TLS SERIAL)

# The script itself: it starts and stops cleanly, hands the command its
# environment and exit status, and leaves no process and nothing in HOME
# behind; its watchdog stops a broker whose caller has gone.
if(KVOI_BROKER_TESTS)
  add_test(NAME kvoi_broker_script
    COMMAND ${PROJECT_SOURCE_DIR}/tests/broker/kvoi_broker_test.sh ${KVOI_BROKER_SCRIPT}
      ${CMAKE_BINARY_DIR}/brokers/script_test)
  set_tests_properties(kvoi_broker_script PROPERTIES TIMEOUT 300)
endif()
