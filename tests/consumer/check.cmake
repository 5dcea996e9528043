# Installs the build in BUILD_DIR into a scratch prefix, then builds and runs
# the consumer program against it, once with find_package and once with
# pkg-config. With -DTOOL=ON the installed kvomsg must run from the prefix, and
# from the prefix moved elsewhere, with nothing but its own run path to find
# the installed library.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " shown "${ARGV}")
    message(FATAL_ERROR "failed (${result}): ${shown}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# Only the scratch prefix: no package registry of the user's, so that nothing
# but this install can be found.
run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/cmake -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake)
run(${WORK_DIR}/cmake/consumer)

find_program(PKG_CONFIG pkg-config REQUIRED)
file(GLOB pcdir LIST_DIRECTORIES true ${prefix}/lib*/pkgconfig)
set(ENV{PKG_CONFIG_PATH} ${pcdir})
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs kvoi OUTPUT_VARIABLE flags
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know kvoi")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CXX} -std=c++17 ${CONSUMER_DIR}/main.cpp ${flags} -o ${WORK_DIR}/pkgconfig-consumer)
file(GLOB libdir LIST_DIRECTORIES true ${prefix}/lib*)
set(ENV{LD_LIBRARY_PATH} "${libdir}")
run(${WORK_DIR}/pkgconfig-consumer)
unset(ENV{LD_LIBRARY_PATH})

# Runs the installed tool in the prefix at root: the demo, then show on a
# message file that the tool builds.
function(run_installed_tool root)
  set(tool ${root}/${BINDIR}/kvomsg)
  set(file ${WORK_DIR}/installed.kvm)
  foreach(arguments IN ITEMS "demo"
          "build;-o;${file};--text;from the installed tool;--dlh;destinationQueueName=Q1"
          "show;${file}")
    execute_process(COMMAND ${tool} ${arguments} RESULT_VARIABLE result
                    OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
      string(REPLACE ";" " " shown "${arguments}")
      message(FATAL_ERROR "installed kvomsg ${shown} in ${root} failed (${result}):\n${out}${err}")
    endif()
  endforeach()
  if(NOT out MATCHES "from the installed tool" OR NOT out MATCHES "KVDEAD")
    message(FATAL_ERROR "installed kvomsg show in ${root} did not show the message:\n${out}")
  endif()
endfunction()

if(TOOL)
  run_installed_tool(${prefix})
  set(moved ${WORK_DIR}/moved)
  file(RENAME ${prefix} ${moved})
  run_installed_tool(${moved})
  message(STATUS "installed kvomsg runs from the prefix and from the moved prefix")
endif()
message(STATUS "installed package builds and runs with CMake and pkg-config")
