# Compares the ABI of the shared library that was built with the baseline kept
# in this folder, as Debian's maintainers check a library's ABI:
# - the soname stays the one the baseline was taken under (libkvoi.so.0);
# - abidiff finds no removed and no changed function, variable or type.
# New functions and variables are allowed: they keep programs built against
# the baseline working.
#   -DABIDW=<abidw> -DABIDIFF=<abidiff> -DLIBRARY=<the built library>
#   -DDEBUG_INFO_DIR=<folder of its debug information> -DBASELINE=<baseline>
#   -DWORK_DIR=<folder for the library's current ABI>
#
# The baseline moves only with a deliberate soname change: then the current
# ABI that this check writes (WORK_DIR/libkvoi.so.N.abi) becomes the new
# baseline, named after the new soname.
foreach(tool ABIDW ABIDIFF)
  if(NOT EXISTS "${${tool}}")
    message(FATAL_ERROR "abidw and abidiff are not installed (Debian: abigail-tools): "
      "the ABI cannot be checked")
  endif()
endforeach()

# What abidw writes: the exported interfaces and the types they reach, without
# source locations or build paths, so that a baseline is the same from every
# checkout.
set(abidw_options --no-corpus-path --no-show-locs --no-comp-dir-path --exported-interfaces-only)

# The soname that an ABI corpus (abidw's XML) records.
function(corpus_soname corpus variable)
  file(STRINGS ${corpus} line REGEX "<abi-corpus " LIMIT_COUNT 1)
  if(NOT line MATCHES "soname='([^']*)'")
    message(FATAL_ERROR "${corpus} records no soname")
  endif()
  set(${variable} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

corpus_soname(${BASELINE} expected)
file(MAKE_DIRECTORY ${WORK_DIR})
set(current ${WORK_DIR}/current.abi)
execute_process(COMMAND ${ABIDW} ${abidw_options} --debug-info-dir ${DEBUG_INFO_DIR}
                  --out-file ${current} ${LIBRARY}
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "abidw cannot read ${LIBRARY} (exit ${result}):\n${errors}")
endif()
# Without debug information abidw would see symbols alone and miss every type.
file(STRINGS ${current} types REGEX "<class-decl name='KvoMsg'" LIMIT_COUNT 1)
if(NOT types)
  message(FATAL_ERROR "abidw found no types in ${LIBRARY}: its debug information is not "
    "in ${DEBUG_INFO_DIR}")
endif()
corpus_soname(${current} soname)
file(RENAME ${current} ${WORK_DIR}/${soname}.abi)
set(current ${WORK_DIR}/${soname}.abi)
if(NOT soname STREQUAL expected)
  message(FATAL_ERROR "the library's soname is ${soname}, the baseline's ${expected}: a new "
    "soname needs a new baseline (${current})")
endif()

# abidiff's exit status is a set of bits: 1 error, 2 usage error, 4 an ABI
# change, 8 an incompatible ABI change. Added functions and variables are
# left out of the report (--no-added-syms) and so set no bit; anything else
# that is reported is a removal or a change.
execute_process(COMMAND ${ABIDIFF} --no-added-syms ${BASELINE} ${current}
                RESULT_VARIABLE result OUTPUT_VARIABLE report ERROR_VARIABLE errors)
if(NOT result MATCHES "^[0-9]+$" OR result GREATER 15)
  message(FATAL_ERROR "abidiff did not run (${result}):\n${errors}")
endif()
math(EXPR failure "${result} & 3")
math(EXPR change "${result} & 12")
if(failure)
  message(FATAL_ERROR "abidiff failed (exit ${result}):\n${errors}${report}")
endif()
if(change)
  math(EXPR incompatible "${result} & 8")
  if(incompatible)
    set(kind "incompatible ABI change")
  else()
    set(kind "ABI change")
  endif()
  message(FATAL_ERROR "${LIBRARY}: ${kind} against ${BASELINE} (abidiff exit ${result}):\n"
    "${report}")
endif()
# What was added, for the log.
execute_process(COMMAND ${ABIDIFF} ${BASELINE} ${current} OUTPUT_VARIABLE added)
string(REGEX MATCHALL "\\[A\\] [^\n]*" added "${added}")
list(LENGTH added count)
string(REPLACE ";" "\n  " added "${added}")
message(STATUS "${soname}: no removed or changed symbol or type against the baseline; "
  "${count} added:\n  ${added}")
