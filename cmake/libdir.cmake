# The library folder of the installs and the Debian packages. On a Debian-style
# multiarch system (the compiler names a library architecture such as
# x86_64-linux-gnu) libraries, the CMake package and kvoi.pc go to
# lib/<architecture>, where Debian's own packages put them and where the
# loader, pkg-config and find_package look under /usr and /usr/local alike;
# GNUInstallDirs alone would choose it only for the prefix /usr. A value given
# on the command line (-DCMAKE_INSTALL_LIBDIR=lib) is kept; cross builds keep
# GNUInstallDirs' choice.
if(PROJECT_IS_TOP_LEVEL AND NOT CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_NAME STREQUAL "Linux"
   AND CMAKE_LIBRARY_ARCHITECTURE AND NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR})
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH
    "Object code libraries (LIBDIR)")
endif()
