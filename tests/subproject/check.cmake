# Configures a host project that adds kvoi with the FetchContent block of
# README.md (this directory's CMakeLists.txt), where GoogleTest, CLI11 and
# Google Benchmark cannot be found, builds it, and runs its consumer program.
# kvoi must then build its library alone: no tests, tools, examples or
# benchmarks, no -Werror on its code and no install rules.
#   -DSOURCE_DIR=<kvoi> -DWORK_DIR=<scratch> -DCXX=<compiler> -DGENERATOR=<generator>
file(REMOVE_RECURSE ${WORK_DIR})
set(build ${WORK_DIR}/build)

include(${CMAKE_CURRENT_LIST_DIR}/../consumer/consumers.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../readme/blocks.cmake)
kvoi_readme_blocks(${SOURCE_DIR}/README.md cmake ${WORK_DIR} count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "README.md has ${count} CMake blocks marked \"```cmake compiled\", expected 1")
endif()

set(unfindable)
foreach(package GTest CLI11 benchmark)
  list(APPEND unfindable -DCMAKE_DISABLE_FIND_PACKAGE_${package}=ON)
endforeach()
kvoi_run(${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${build} -G ${GENERATOR}
    -DKVOI_SOURCE_DIR=${SOURCE_DIR} -DKVOI_FETCH_BLOCK=${WORK_DIR}/cmake-1.txt
    -DFETCHCONTENT_SOURCE_DIR_KVOI=${SOURCE_DIR} -DFETCHCONTENT_FULLY_DISCONNECTED=ON
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Debug
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF ${unfindable})
kvoi_run(${CMAKE_COMMAND} --build ${build})
kvoi_run(${build}/app)

file(READ ${build}/compile_commands.json commands)
if(commands MATCHES "-Werror")
  message(FATAL_ERROR "kvoi as a subproject compiles with -Werror")
endif()
if(NOT commands MATCHES "kvoerr\\.cpp")
  message(FATAL_ERROR "the host did not compile kvoi's library")
endif()

# Installing the host installs nothing of kvoi's.
kvoi_run(${CMAKE_COMMAND} --install ${build} --prefix ${WORK_DIR}/prefix)
file(GLOB_RECURSE installed ${WORK_DIR}/prefix/*)
if(installed)
  message(FATAL_ERROR "kvoi as a subproject installed: ${installed}")
endif()
message(STATUS "kvoi builds as a subproject with its library alone")
