# Installs the build in BUILD_DIR into a scratch prefix and builds and runs the
# broker layer's consumer against it, with find_package(kvoi COMPONENTS amqp)
# and with pkg-config kvoi-amqp. CONSUMERS names tests/consumer/consumers.cmake,
# whose functions it shares with the core's package test.
include(${CONSUMERS})
set(CONSUMER_DIR ${CMAKE_CURRENT_LIST_DIR})
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
kvoi_run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
kvoi_check_cmake_consumer(${prefix})

find_program(PKG_CONFIG pkg-config REQUIRED)
set(ENV{PKG_CONFIG_LIBDIR} "${prefix}/${LIBDIR}/pkgconfig:/usr/lib/${MULTIARCH}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
# A static kvoi_amqp brings rabbitmq-c along only through Requires.private,
# which its users ask for with --static.
set(static "")
if(NOT SHARED)
  set(static --static)
endif()
execute_process(COMMAND ${PKG_CONFIG} ${static} --cflags --libs kvoi-amqp OUTPUT_VARIABLE flags
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know kvoi-amqp in ${prefix}/${LIBDIR}/pkgconfig")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
set(program ${WORK_DIR}/pkgconfig-consumer)
kvoi_run(${CXX} -std=c++17 ${CONSUMER_DIR}/main.cpp ${flags} -o ${program})
set(ENV{LD_LIBRARY_PATH} "${prefix}/${LIBDIR}")
kvoi_run(${program})
message(STATUS "installed kvoi_amqp builds and runs with CMake and pkg-config")
