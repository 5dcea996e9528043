kvomsg(0 GOLDEN help.txt ARGS --help)
kvomsg(0 GOLDEN help_build.txt ARGS build --help)
kvomsg(0 GOLDEN help_show.txt ARGS show --help)
kvomsg(0 GOLDEN help_demo.txt ARGS demo --help)

# The help command prints the same as --help, for the tool and for each
# subcommand.
kvomsg(0 GOLDEN help.txt ARGS help)
foreach(command build show wrap unwrap check demo version help)
  kvomsg(0 OUT asked ARGS ${command} --help)
  kvomsg(0 OUT given ARGS help ${command})
  if(NOT asked STREQUAL given OR NOT given MATCHES "^[^\n]*\nUsage: kvomsg ${command} ")
    message(FATAL_ERROR "help ${command} differs from ${command} --help:\n${given}")
  endif()
endforeach()
