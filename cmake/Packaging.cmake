# Packages of the installed components (cmake/Install.cmake), made with
# `cpack` in the build folder:
#   Linux    three Debian packages: libcssfilter1 (runtime), libcssfilter-dev
#            (dev) and cssfilter (tool).  Configure with
#            -DCMAKE_INSTALL_PREFIX=/usr (the linux-package preset) so that the
#            library goes to Debian's multiarch folder.
#   Windows  one zip: the stripped DLL and its symbols, the import libraries
#            for mingw and MSVC, cssfilter.def, the headers, the licence.
set(CPACK_PACKAGE_NAME cssfilter)
set(CPACK_PACKAGE_VENDOR "The cssfilter developers")
set(CPACK_PACKAGE_CONTACT "The cssfilter developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Style-sheet conversion filter: CSS to and from a word processor's style records")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME cssfilter-${PROJECT_VERSION}-win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
  # The DLL is stripped when it is built (cmake/WindowsPackage.cmake); CPack's
  # own strip would take the debug link with it.
  set(CPACK_STRIP_FILES OFF)
  set(CPACK_COMPONENTS_ALL runtime dev)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL runtime dev)
  if(CSSFILTER_BUILD_CLI)
    list(APPEND CPACK_COMPONENTS_ALL tool)
  endif()
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # A shlibs file, and the ldconfig trigger that comes with it.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

  # Each package's description is the summary above, then its own lines.
  set(runtime_package libcssfilter${PROJECT_VERSION_MAJOR})
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${runtime_package})
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "Moves paragraph and character styles between a word processor's binary
style records and CSS text.  This package holds the shared library.")

  set(CPACK_DEBIAN_DEV_PACKAGE_NAME libcssfilter-dev)
  set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${runtime_package} (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_DEV_DESCRIPTION "The C headers, the CMake package (find_package(cssfilter)) and the
pkg-config file for programs that use libcssfilter.")

  set(CPACK_DEBIAN_TOOL_PACKAGE_NAME cssfilter)
  set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION text)
  set(CPACK_DEBIAN_TOOL_DESCRIPTION "The cssfilter tool converts CSS style sheets to the word processor's
style blocks and back, and reports what became of every declaration.")
endif()

include(CPack)
