# Makes the Debian packages of the release build in BUILD_DIR, checks
# python3-kvoi's contents and dependencies, unpacks it with the library's
# package into a scratch root (dpkg-deb -x), and there imports kvoi and runs
# the packaged examples with that root alone on the paths.
#   -DCPACK=<cpack> -DBUILD_DIR=<build> -DWORK_DIR=<scratch> -DPYTHON=<interpreter>
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGN}: ${result}\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(packages ${WORK_DIR}/packages)
set(root ${WORK_DIR}/root)
run(${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${packages})

file(GLOB deb ${packages}/python3-kvoi_*.deb)
# The shared libraries the extension links: the library's and, where it is
# built, the broker layer's.
file(GLOB runtime ${packages}/libkvoi[0-9]*_*.deb ${packages}/libkvoi-amqp[0-9]*_*.deb)
if(NOT deb OR NOT runtime)
  message(FATAL_ERROR "cpack made no python3-kvoi or no library package in ${packages}")
endif()
run(dpkg-deb --field ${deb} Depends)
if(NOT output MATCHES "libkvoi[0-9]+ \\(>= " OR NOT output MATCHES "python3 \\(>= 3\\.[0-9]+\\)"
   OR NOT output MATCHES "python3 \\(<< 3\\.[0-9]+\\)")
  message(FATAL_ERROR "python3-kvoi must depend on the library and its interpreter: ${output}")
endif()
run(dpkg-deb --contents ${deb})
foreach(pattern "/usr/lib/python3/dist-packages/kvoi/__init__\\.py"
                "/usr/lib/python3/dist-packages/kvoi/__init__\\.pyi"
                "/usr/lib/python3/dist-packages/kvoi/py\\.typed"
                "/usr/lib/python3/dist-packages/kvoi/_kvoi\\.cpython-[^ ]*\\.so"
                "/usr/share/doc/python3-kvoi/examples/dead_letters\\.py")
  if(NOT output MATCHES "${pattern}")
    message(FATAL_ERROR "python3-kvoi holds nothing that matches ${pattern}:\n${output}")
  endif()
endforeach()
if(output MATCHES "libkvoi\\.so|/usr/include/")
  message(FATAL_ERROR "python3-kvoi holds what belongs to other packages:\n${output}")
endif()
run(dpkg-deb -x ${deb} ${root})
foreach(library IN LISTS runtime)
  run(dpkg-deb -x ${library} ${root})
endforeach()

# Only the root: no build tree or source folder on the paths.
file(GLOB libdir LIST_DIRECTORIES true ${root}/usr/lib/*-linux-gnu)
if(NOT libdir)
  set(libdir ${root}/usr/lib)
endif()
set(site ${root}/usr/lib/python3/dist-packages)
set(examples ${root}/usr/share/doc/python3-kvoi/examples)
set(env ${CMAKE_COMMAND} -E env --unset=PYTHONPATH PYTHONPATH=${site} LD_LIBRARY_PATH=${libdir}
  PYTHONDONTWRITEBYTECODE=1)
run(${env} ${PYTHON} -c "import kvoi, sys; assert kvoi.__file__.startswith('${site}/'), kvoi.__file__; print(kvoi.__version__)")
file(MAKE_DIRECTORY ${WORK_DIR}/letters)
run(${env} ${PYTHON} ${examples}/chain_roundtrip.py ${WORK_DIR}/letters)
if(NOT output MATCHES "DeadLetterHeader")
  message(FATAL_ERROR "chain_roundtrip.py printed:\n${output}")
endif()
run(${env} ${PYTHON} ${examples}/dead_letters.py ${WORK_DIR}/letters)
if(NOT output MATCHES "ORDERS\\.IN +KVRC_INSUFFICIENT_DATA")
  message(FATAL_ERROR "dead_letters.py printed:\n${output}")
endif()
message(STATUS "python3-kvoi imports and runs its examples from ${root}")
