# Builds and runs the C++ snippets of README.md (its "```cpp compiled"
# blocks) as the README says they stand: each the body of a main that
# includes <kvoi/kvoi.hpp>, <cstdio> and <vector>, with the application's
# storage and transport of application.hpp. They are compiled against this
# build installed into a scratch prefix, with the flags of its kvoi.pc, at
# -Wall -Wextra -Wconversion -Werror, and each must exit with 0.
#   -DBUILD_DIR=<build> -DREADME=<README.md>, and what
#   ../consumer/consumers.cmake reads
cmake_policy(VERSION 3.25)
include(${CONSUMER_DIR}/consumers.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/blocks.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
kvoi_run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
kvoi_pkgconfig_flags(${prefix} flags)

kvoi_readme_blocks(${README} cpp ${WORK_DIR} count)
if(count LESS 2)
  message(FATAL_ERROR "README.md has ${count} C++ snippets marked \"```cpp compiled\", expected 2")
endif()
set(ENV{LD_LIBRARY_PATH} "${prefix}/${LIBDIR}")
foreach(n RANGE 1 ${count})
  set(source ${WORK_DIR}/snippet-${n}.cpp)
  file(WRITE ${source} "#include <kvoi/kvoi.hpp>\n\n#include <cstdio>\n#include <vector>\n\n"
    "#include \"application.hpp\"\n\nint main() {\n#include \"cpp-${n}.txt\"\n}\n")
  set(program ${WORK_DIR}/snippet-${n})
  kvoi_run(${CXX} -std=c++17 -Wall -Wextra -Wconversion -Werror -I${CMAKE_CURRENT_LIST_DIR}
    -I${WORK_DIR} ${source} ${CMAKE_CURRENT_LIST_DIR}/application.cpp ${flags} -o ${program})
  execute_process(COMMAND ${program} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "README snippet ${n} exits with ${result}:\n${out}${err}")
  endif()
endforeach()
message(STATUS "README's ${count} snippets build without a warning and run")
