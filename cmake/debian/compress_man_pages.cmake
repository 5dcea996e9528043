# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) over the staged files of every
# package, before it packs them: each manual page is compressed with gzip -9n
# (maximal, without name or time stamp, so that the package is reproducible),
# as Debian's policy wants it. An install outside the packages keeps its pages
# as they are.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(page IN LISTS pages)
  if(page MATCHES "/share/man/([a-z_A-Z.@]+/)?man[1-9][a-z]*/[^/]+\\.[1-9][a-z]*$"
     AND NOT IS_SYMLINK ${page})
    execute_process(COMMAND gzip -9nf ${page} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "gzip could not compress ${page}")
    endif()
  endif()
endforeach()
