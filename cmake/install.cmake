# Package files: the CMake package (find_package(kvoi)), kvoi.pc, the licence,
# and, for the top-level project, the Debian packages.
include(CMakePackageConfigHelpers)
install(EXPORT kvoiTargets NAMESPACE kvoi:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/kvoi
  COMPONENT dev)
configure_package_config_file(cmake/kvoiConfig.cmake.in
  ${PROJECT_BINARY_DIR}/kvoiConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/kvoi)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/kvoiConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/kvoiConfig.cmake ${PROJECT_BINARY_DIR}/kvoiConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/kvoi COMPONENT dev)

# A static library's consumers need its export mark emptied, the reference
# that links the entry routine, and its own dependencies.
set(kvoi_pc_cflags "")
set(kvoi_pc_libs "")
set(kvoi_pc_libs_private "")
if(NOT KVOI_SHARED)
  set(kvoi_pc_cflags " -DKVOI_STATIC_DEFINE")
  set(kvoi_pc_libs " -Wl,-u,${KVOI_ENTRY_SYMBOL}")
  if(NOT WIN32)
    set(kvoi_pc_libs_private "${CMAKE_THREAD_LIBS_INIT}")
  endif()
endif()
file(RELATIVE_PATH kvoi_pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
configure_file(cmake/kvoi.pc.in ${PROJECT_BINARY_DIR}/kvoi.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kvoi.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT dev)
if(KVOI_SHARED)
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)
else()
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT dev)
endif()

if(PROJECT_IS_TOP_LEVEL)
  include(cmake/packaging.cmake)
endif()
