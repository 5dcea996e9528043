# What the package tests share: building and running the consumer program
# against an installed kvoi, with find_package and with pkg-config, and running
# an installed kvomsg. Included by the package tests' scripts, which define:
#   CONSUMER_DIR  this directory
#   WORK_DIR      a scratch directory of the test's own
#   CXX           the compiler; GENERATOR  the CMake generator
#   LIBDIR        the library folder under the prefix (lib, or lib/<multiarch>)
#   TOOLCHAIN     for a cross build, its toolchain file; EMULATOR then runs
#                 the programs built (wine)

function(kvoi_run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " shown "${ARGV}")
    message(FATAL_ERROR "failed (${result}): ${shown}")
  endif()
endfunction()

# Runs a program built for the target, under the emulator where there is one.
# A Windows program finds the DLL beside it: the prefix's DLLs are copied there.
function(kvoi_run_program prefix program)
  if(TOOLCHAIN)
    file(GLOB dlls ${prefix}/bin/*.dll)
    get_filename_component(directory ${program} DIRECTORY)
    if(dlls)
      file(COPY ${dlls} DESTINATION ${directory})
    endif()
  endif()
  kvoi_run(${EMULATOR} ${program})
endfunction()

# The consumer with find_package(kvoi), against the package in prefix alone: no
# user package registry. A cross toolchain searches only its own root, so there
# the package's directory is named.
function(kvoi_check_cmake_consumer prefix)
  set(build ${WORK_DIR}/cmake-consumer)
  set(arguments -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
  if(TOOLCHAIN)
    list(APPEND arguments -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -Dkvoi_DIR=${prefix}/${LIBDIR}/cmake/kvoi
      "-DCMAKE_EXE_LINKER_FLAGS=-static-libgcc -static-libstdc++ -static")
  else()
    list(APPEND arguments -DCMAKE_PREFIX_PATH=${prefix})
  endif()
  kvoi_run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${build} -G ${GENERATOR} ${arguments})
  kvoi_run(${CMAKE_COMMAND} --build ${build})
  kvoi_run_program(${prefix} ${build}/consumer${SUFFIX})
endfunction()

# The compiler and linker flags that pkg-config gives for the kvoi.pc in
# prefix alone, as a list.
function(kvoi_pkgconfig_flags prefix variable)
  find_program(PKG_CONFIG pkg-config REQUIRED)
  set(pcdir ${prefix}/${LIBDIR}/pkgconfig)
  set(ENV{PKG_CONFIG_LIBDIR} ${pcdir})
  set(ENV{PKG_CONFIG_PATH} "")
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs kvoi OUTPUT_VARIABLE flags
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "pkg-config does not know kvoi in ${pcdir}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${variable} ${flags} PARENT_SCOPE)
endfunction()

# The consumer compiled with the flags of pkg-config for the kvoi.pc in prefix
# alone, and run with the prefix's library directory on the loader's path.
function(kvoi_check_pkgconfig_consumer prefix)
  kvoi_pkgconfig_flags(${prefix} flags)
  set(build ${WORK_DIR}/pkgconfig-consumer)
  file(MAKE_DIRECTORY ${build})
  set(program ${build}/consumer${SUFFIX})
  # A Windows program carries the C++ and thread run times itself, as kvoi's
  # own Windows programs do (-static), but finds -lkvoi as the linker would
  # without it: the import library of the DLL, or the static library.
  set(static_start "")
  if(TOOLCHAIN)
    set(static_start -static)
    set(flags -Wl,-Bdynamic ${flags} -Wl,-Bstatic)
  endif()
  kvoi_run(${CXX} -std=c++17 ${static_start} ${CONSUMER_DIR}/main.cpp ${flags} -o ${program})
  set(ENV{LD_LIBRARY_PATH} "${prefix}/${LIBDIR}")
  kvoi_run_program(${prefix} ${program})
  unset(ENV{LD_LIBRARY_PATH})
endfunction()

# Runs kvomsg from bindir: the demo, then show on a message file that it
# builds.
function(kvoi_check_installed_tool bindir)
  set(tool ${bindir}/kvomsg)
  set(file ${WORK_DIR}/installed.kvm)
  foreach(arguments IN ITEMS "demo"
          "build;-o;${file};--text;from the installed tool;--dlh;destinationQueueName=Q1"
          "show;${file}")
    execute_process(COMMAND ${tool} ${arguments} RESULT_VARIABLE result
                    OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
      string(REPLACE ";" " " shown "${arguments}")
      message(FATAL_ERROR "${tool} ${shown} failed (${result}):\n${out}${err}")
    endif()
  endforeach()
  if(NOT out MATCHES "from the installed tool" OR NOT out MATCHES "KVDEAD")
    message(FATAL_ERROR "${tool} show did not show the message:\n${out}")
  endif()
  # The bash completion, where bash-completion looks for it, completes with
  # the installed tool.
  set(completion ${bindir}/../share/bash-completion/completions/kvomsg)
  find_program(BASH bash)
  if(BASH)
    execute_process(COMMAND ${BASH} -c "source \"$0\" && PATH=\"$1:$PATH\" &&
        COMP_LINE='kvomsg build --md user' && COMP_POINT=\${#COMP_LINE} && _kvomsg &&
        echo \"\${COMPREPLY[*]}\"" ${completion} ${bindir}
      RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0 OR NOT out STREQUAL "userId=\n")
      message(FATAL_ERROR "${completion} did not complete with the installed tool: ${result} "
        "${err}${out}")
    endif()
  endif()
endfunction()
