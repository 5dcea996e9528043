# Checks that the library exports its public API and nothing else: every
# exported symbol belongs to a class that an installed header exports
# (members, virtual tables, type information, thunks), or is a free function
# or object named in FREE_LIST; every such class and every listed name is
# exported.
#
#   -DLIBRARY=file      the shared library (ELF) or DLL (PE)
#   -DFORMAT=elf|pe     how to read its exports: nm -D, or objdump -p's table
#   -DTOOL=program      nm or objdump
#   -DDEMANGLER=program c++filt
#   -DHEADERS=a|b|...   the installed headers
#   -DFREE_LIST=file    the exported free functions and objects, demangled,
#                       one a line ('#' starts a comment)

function(run_tool output)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " shown "${ARGN}")
    message(FATAL_ERROR "failed (${result}): ${shown}")
  endif()
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

# The exported names, mangled, one a line.
if(FORMAT STREQUAL "elf")
  run_tool(table ${TOOL} -D --defined-only ${LIBRARY})
  string(REGEX REPLACE "[0-9a-fA-F]* [A-Za-z] ([^\n]*)" "\\1" names "${table}")
elseif(FORMAT STREQUAL "pe")
  run_tool(table ${TOOL} -p ${LIBRARY})
  # The rows of the name table, which follows its title up to a blank line:
  # "\t[  12] _ZN6KvoBin5clearEv".
  string(FIND "${table}" "[Ordinal/Name Pointer] Table" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${LIBRARY} has no export name table")
  endif()
  string(SUBSTRING "${table}" ${start} -1 table)
  string(FIND "${table}" "\n\n" end)
  string(SUBSTRING "${table}" 0 ${end} table)
  string(REGEX MATCHALL "\n\t\\[ *[0-9]+\\] [^\n]+" rows "${table}")
  set(names "")
  foreach(row IN LISTS rows)
    string(REGEX REPLACE "\n\t\\[ *[0-9]+\\] " "" name "${row}")
    string(APPEND names "${name}\n")
  endforeach()
else()
  message(FATAL_ERROR "FORMAT is elf or pe, not '${FORMAT}'")
endif()
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/exported-mangled.txt "${names}")
run_tool(demangled ${DEMANGLER} INPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/exported-mangled.txt)
string(REGEX REPLACE "\n$" "" demangled "${demangled}")
string(REPLACE ";" "\\;" demangled "${demangled}")
string(REPLACE "\n" ";" exported "${demangled}")
list(LENGTH exported exportedCount)
if(exportedCount EQUAL 0)
  message(FATAL_ERROR "${LIBRARY} exports nothing")
endif()

# The classes that the installed headers export.
string(REPLACE "|" ";" headers "${HEADERS}")
set(classes "")
foreach(header IN LISTS headers)
  file(STRINGS ${header} declarations REGEX "class KVOI_EXPORT [A-Za-z0-9_]+")
  foreach(declaration IN LISTS declarations)
    string(REGEX REPLACE ".*class KVOI_EXPORT ([A-Za-z0-9_]+).*" "\\1" class "${declaration}")
    list(APPEND classes ${class})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES classes)
string(REPLACE ";" "|" classPattern "${classes}")

file(STRINGS ${FREE_LIST} freeNames REGEX "^[^#]")

set(unexpected "")
set(seenClasses "")
set(seenFree "")
foreach(symbol IN LISTS exported)
  # What the symbol is of: the class of a member, table or thunk; the name of
  # a function up to its parameters.
  string(REGEX REPLACE "^(vtable|typeinfo|typeinfo name|VTT|construction vtable) for " "" of "${symbol}")
  string(REGEX REPLACE "^(non-)?virtual thunk to " "" of "${of}")
  string(REGEX REPLACE "\\(.*" "" head "${of}")
  if(head MATCHES "(^|[ ])(${classPattern})(::|$|-in-)")
    list(APPEND seenClasses ${CMAKE_MATCH_2})
  else()
    list(FIND freeNames "${symbol}" listed)
    if(listed EQUAL -1)
      list(APPEND unexpected "${symbol}")
    else()
      list(APPEND seenFree "${symbol}")
    endif()
  endif()
endforeach()

set(missing "")
foreach(class IN LISTS classes)
  list(FIND seenClasses ${class} found)
  if(found EQUAL -1)
    list(APPEND missing "class ${class}")
  endif()
endforeach()
foreach(name IN LISTS freeNames)
  list(FIND seenFree "${name}" found)
  if(found EQUAL -1)
    list(APPEND missing "${name}")
  endif()
endforeach()

list(LENGTH classes classCount)
list(LENGTH freeNames freeCount)
if(unexpected OR missing)
  string(REPLACE ";" "\n  " unexpected "${unexpected}")
  string(REPLACE ";" "\n  " missing "${missing}")
  message(FATAL_ERROR "${LIBRARY}: ${exportedCount} exported symbols\n"
    "exported but not public API:\n  ${unexpected}\n"
    "public API but not exported:\n  ${missing}")
endif()
message(STATUS "${exportedCount} exported symbols: ${classCount} public classes and "
  "${freeCount} listed free names, nothing else")
