# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) over the staged files of the
# packages, before it packs them, so that every package is one that Debian's
# lintian accepts, whichever component made it:
# - each manual page is compressed with gzip -9n (maximal, without name or
#   time stamp, so that the package is reproducible);
# - /usr/share/doc/<package> gets the machine-readable copyright file (the
#   component's own where kvoi_debian_package_files named one), the Debian
#   changelog (changelog.Debian.gz) and the upstream one (changelog.gz);
# - /usr/share/lintian/overrides/<package> overrides the one warning that does
#   not apply to packages outside Debian's archive;
# - a package that holds a shared library in a library folder (or whose
#   component said SHARED_LIBRARY to kvoi_debian_package_files) gets the
#   ldconfig trigger.
# The files come from CPACK_KVOI_DEBIAN_DIR (made by packaging.cmake). An
# install outside the packages carries none of this.
set(debian ${CPACK_KVOI_DEBIAN_DIR})
set(prefix ${CPACK_PACKAGING_INSTALL_PREFIX})

foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  set(staged ${CPACK_TEMPORARY_DIRECTORY}/${component})
  if(NOT IS_DIRECTORY ${staged})
    continue()
  endif()
  string(TOUPPER ${component} upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  if(NOT package)
    string(TOLOWER "${CPACK_PACKAGE_NAME}-${component}" package)
  endif()

  file(GLOB_RECURSE files LIST_DIRECTORIES false ${staged}/*)
  set(shared_library FALSE)
  foreach(file IN LISTS files)
    if(IS_SYMLINK ${file})
      continue()
    endif()
    file(RELATIVE_PATH path ${staged} ${file})
    if(path MATCHES "/share/man/([^/]+/)?man[1-9][a-z]*/[^/]+\\.[1-9][a-z]*$")
      execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE result)
      if(NOT result EQUAL 0)
        message(FATAL_ERROR "gzip could not compress ${file}")
      endif()
    elseif(path MATCHES "^(usr/)?lib/([^/]+/)?lib[^/]+\\.so\\.[0-9][^/]*$")
      set(shared_library TRUE)
    endif()
  endforeach()

  set(doc ${staged}${prefix}/share/doc/${package})
  set(copyright ${debian}/copyright)
  if(CPACK_KVOI_COPYRIGHT_${upper})
    set(copyright ${CPACK_KVOI_COPYRIGHT_${upper}})
  endif()
  file(MAKE_DIRECTORY ${doc})
  configure_file(${copyright} ${doc}/copyright COPYONLY)
  configure_file(${debian}/changelog.Debian.gz ${doc}/changelog.Debian.gz COPYONLY)
  configure_file(${debian}/changelog.gz ${doc}/changelog.gz COPYONLY)
  file(WRITE ${staged}${prefix}/share/lintian/overrides/${package}
    "# Not uploaded to Debian's archive: no bug announced the package, so none is closed.\n"
    "${package}: initial-upload-closes-no-bugs\n")

  if(CPACK_KVOI_SHARED_LIBRARY_${upper})
    set(shared_library TRUE)
  endif()
  if(shared_library AND NOT CPACK_DEBIAN_${upper}_PACKAGE_CONTROL_EXTRA MATCHES "/triggers(;|$)")
    list(APPEND CPACK_DEBIAN_${upper}_PACKAGE_CONTROL_EXTRA ${debian}/triggers)
  endif()
endforeach()
