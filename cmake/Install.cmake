# What `cmake --install` puts under the prefix, in three components (the
# packages of cmake/Packaging.cmake):
#   runtime  the library: libcssfilter.so.1 (with its version), or cssfilter.dll
#   dev      the public headers, libcssfilter.so (the link), a CMake package
#            (find_package(cssfilter) gives cssfilter::cssfilter) and a
#            pkg-config file; on Windows the import libraries and cssfilter.def
#   tool     the command-line tool, its manual page and bash completion
#            (cli/CMakeLists.txt)
include(CMakePackageConfigHelpers)

install(TARGETS cssfilter EXPORT cssfilterTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/cssfilter/api.h
              ${PROJECT_SOURCE_DIR}/include/cssfilter/cssfilter.h
              ${PROJECT_SOURCE_DIR}/include/cssfilter/host_memory.h
              ${PROJECT_SOURCE_DIR}/include/cssfilter/style_block.h
              ${CSSFILTER_GENERATED_PUBLIC_DIR}/cssfilter/version.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/cssfilter COMPONENT dev)

set(CSSFILTER_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/cssfilter)
install(EXPORT cssfilterTargets NAMESPACE cssfilter:: DESTINATION ${CSSFILTER_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/cssfilterConfig.cmake.in
  ${PROJECT_BINARY_DIR}/cssfilterConfig.cmake INSTALL_DESTINATION ${CSSFILTER_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/cssfilterConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/cssfilterConfig.cmake ${PROJECT_BINARY_DIR}/cssfilterConfigVersion.cmake
        DESTINATION ${CSSFILTER_CMAKE_DIR} COMPONENT dev)

# The pkg-config file is written when it is installed, with the prefix of
# that install (`cmake --install --prefix P`, or the packages' /usr) and
# the library and include folders under it; an absolute CMAKE_INSTALL_LIBDIR
# or CMAKE_INSTALL_INCLUDEDIR is written as it is.  DESTDIR only moves where
# the file goes, not what it says, as for every other installed file.
configure_file(${PROJECT_SOURCE_DIR}/cmake/InstallPkgConfig.cmake.in
  ${PROJECT_BINARY_DIR}/InstallPkgConfig.cmake @ONLY)
install(SCRIPT ${PROJECT_BINARY_DIR}/InstallPkgConfig.cmake COMPONENT dev)

# The licence and the list of changes go with every package: under
# share/doc/PACKAGE on Linux (Debian's place for them; the packages' names
# are those of cmake/Packaging.cmake), at the top of the Windows zip.
if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/README.md
          DESTINATION . COMPONENT runtime)
else()
  set(doc_packages runtime:libcssfilter${PROJECT_VERSION_MAJOR} dev:libcssfilter-dev)
  if(CSSFILTER_BUILD_CLI)
    list(APPEND doc_packages tool:cssfilter)
  endif()
  foreach(component_package IN LISTS doc_packages)
    string(REPLACE ":" ";" component_package ${component_package})
    list(GET component_package 0 component)
    list(GET component_package 1 package)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
            RENAME copyright COMPONENT ${component})
    install(FILES ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
            COMPONENT ${component})
  endforeach()
endif()

include(${PROJECT_SOURCE_DIR}/cmake/Packaging.cmake)
