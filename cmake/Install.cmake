# What `cmake --install` puts under the prefix: the library (libcssfilter.so,
# or cssfilter.dll with its import library and cssfilter.def), the public
# headers, a CMake package (find_package(cssfilter) gives cssfilter::cssfilter)
# and a pkg-config file.  The tool adds itself, its manual page and its bash
# completion (cli/CMakeLists.txt).
include(CMakePackageConfigHelpers)

install(TARGETS cssfilter EXPORT cssfilterTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/cssfilter/cssfilter.h
              ${PROJECT_SOURCE_DIR}/include/cssfilter/host_memory.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/cssfilter)
if(WIN32)
  # For hosts whose linker makes its own import library from the exports.
  install(FILES ${PROJECT_SOURCE_DIR}/src/filter/cssfilter.def DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

set(CSSFILTER_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/cssfilter)
install(EXPORT cssfilterTargets NAMESPACE cssfilter:: DESTINATION ${CSSFILTER_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/cssfilterConfig.cmake.in
  ${PROJECT_BINARY_DIR}/cssfilterConfig.cmake INSTALL_DESTINATION ${CSSFILTER_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/cssfilterConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/cssfilterConfig.cmake ${PROJECT_BINARY_DIR}/cssfilterConfigVersion.cmake
        DESTINATION ${CSSFILTER_CMAKE_DIR})

# The pkg-config file finds the prefix from its own place, so that the
# installed tree may be moved or installed with --prefix.
configure_file(${PROJECT_SOURCE_DIR}/cmake/cssfilter.pc.in ${PROJECT_BINARY_DIR}/cssfilter.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/cssfilter.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
