kvomsg(0 GOLDEN help.txt ARGS --help)
kvomsg(0 GOLDEN help_build.txt ARGS build --help)
kvomsg(0 GOLDEN help_show.txt ARGS show --help)
kvomsg(0 GOLDEN help_demo.txt ARGS demo --help)
