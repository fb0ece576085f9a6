# The filter library: every source under src/ goes into one object library,
# from which the shared library (libcssfilter.so or cssfilter.dll) and a
# static archive are made.  On Windows the real Win32 API replaces our own
# platform layer under src/platform/posix.
#
# What ships exports the public C interface and nothing else.  The test
# controls (memory failures, the pointer checks' fallbacks, the current cursor) are
# built only into libraries that are never installed: on Linux
# `cssfilter_testing` (a shared library for the end-to-end tests) and
# `cssfilter_static_testing` (for the unit tests and fuzzers).  Only the
# global-memory layer differs between the two builds, so it is the one file
# compiled twice.
file(GLOB_RECURSE CSSFILTER_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/*.cpp)
if(WIN32)
  list(FILTER CSSFILTER_SOURCES EXCLUDE REGEX "/src/platform/posix/")
endif()
set(CSSFILTER_MEMORY_SOURCE ${PROJECT_SOURCE_DIR}/src/platform/posix/global_memory.cpp
                            ${PROJECT_SOURCE_DIR}/src/platform/posix/pointer_checks.cpp)
set(CSSFILTER_TEST_CONTROL_SOURCE ${PROJECT_SOURCE_DIR}/src/platform/posix/test_controls.cpp)
list(REMOVE_ITEM CSSFILTER_SOURCES ${CSSFILTER_MEMORY_SOURCE} ${CSSFILTER_TEST_CONTROL_SOURCE})

# Generated tables (property and keyword lookups) add their sources here.
set(CSSFILTER_GENERATED_SOURCES "")
set(CSSFILTER_GENERATED_INCLUDE_DIRS "")
include(${PROJECT_SOURCE_DIR}/cmake/Vocabulary.cmake)

# The public version header, from the project's version.
set(CSSFILTER_GENERATED_PUBLIC_DIR ${CMAKE_BINARY_DIR}/generated/include)
configure_file(${PROJECT_SOURCE_DIR}/cmake/version.h.in
  ${CSSFILTER_GENERATED_PUBLIC_DIR}/cssfilter/version.h @ONLY)

# Include paths and settings shared by the library objects and white-box tests.
add_library(cssfilter_internal INTERFACE)
target_include_directories(cssfilter_internal INTERFACE
  ${PROJECT_SOURCE_DIR}/include ${CSSFILTER_GENERATED_PUBLIC_DIR}
  ${PROJECT_SOURCE_DIR}/src ${CSSFILTER_GENERATED_INCLUDE_DIRS})
if(WIN32)
  # Programs that link the objects statically call the entry points directly,
  # not through the DLL's import table.
  target_compile_definitions(cssfilter_internal INTERFACE CSSFILTER_STATIC)
else()
  find_package(Threads REQUIRED)
  target_link_libraries(cssfilter_internal INTERFACE Threads::Threads)
endif()

add_library(cssfilter_objects OBJECT ${CSSFILTER_SOURCES} ${CSSFILTER_GENERATED_SOURCES})
target_link_libraries(cssfilter_objects PRIVATE cssfilter_internal)
target_compile_definitions(cssfilter_objects PRIVATE CSSFILTER_BUILDING_LIBRARY)
set(CSSFILTER_SHIPPED_OBJECTS $<TARGET_OBJECTS:cssfilter_objects>)
set(CSSFILTER_TESTING_OBJECTS $<TARGET_OBJECTS:cssfilter_objects>)
if(NOT WIN32)
  add_library(cssfilter_memory_objects OBJECT ${CSSFILTER_MEMORY_SOURCE})
  target_link_libraries(cssfilter_memory_objects PRIVATE cssfilter_internal)
  target_compile_definitions(cssfilter_memory_objects PRIVATE CSSFILTER_BUILDING_LIBRARY)
  add_library(cssfilter_test_control_objects OBJECT EXCLUDE_FROM_ALL
    ${CSSFILTER_MEMORY_SOURCE} ${CSSFILTER_TEST_CONTROL_SOURCE})
  target_link_libraries(cssfilter_test_control_objects PRIVATE cssfilter_internal)
  target_compile_definitions(cssfilter_test_control_objects PRIVATE CSSFILTER_BUILDING_LIBRARY
                                                                    CSSFILTER_TEST_CONTROLS)
  list(APPEND CSSFILTER_SHIPPED_OBJECTS $<TARGET_OBJECTS:cssfilter_memory_objects>)
  list(APPEND CSSFILTER_TESTING_OBJECTS $<TARGET_OBJECTS:cssfilter_test_control_objects>)
endif()

add_library(cssfilter SHARED ${CSSFILTER_SHIPPED_OBJECTS})
target_include_directories(cssfilter PUBLIC
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<BUILD_INTERFACE:${CSSFILTER_GENERATED_PUBLIC_DIR}>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set_target_properties(cssfilter PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
if(WIN32)
  # The exports are the functions of the public headers, listed in
  # cssfilter.def by their plain names; the runtime libraries are linked in
  # so that the DLL needs only system DLLs.  The version resource carries the
  # project's version (see cssfilter.rc).
  target_sources(cssfilter PRIVATE ${PROJECT_SOURCE_DIR}/src/filter/cssfilter.def
                                   ${PROJECT_SOURCE_DIR}/src/filter/cssfilter.rc)
  set_property(SOURCE ${PROJECT_SOURCE_DIR}/src/filter/cssfilter.rc APPEND PROPERTY COMPILE_DEFINITIONS
    CSSFILTER_VERSION_MAJOR=${PROJECT_VERSION_MAJOR} CSSFILTER_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    CSSFILTER_VERSION_PATCH=${PROJECT_VERSION_PATCH})
  set_target_properties(cssfilter PROPERTIES PREFIX "" OUTPUT_NAME cssfilter)
  target_link_options(cssfilter PRIVATE -static -Wl,--kill-at)
  include(${PROJECT_SOURCE_DIR}/cmake/WindowsPackage.cmake)
  # No test controls exist on Windows: the tests run against what ships.
  add_library(cssfilter_testing ALIAS cssfilter)
else()
  # Exports: the list in cssfilter.map.in, and nothing else.  -Bsymbolic
  # binds the library's own calls of the functions it exports (GlobalAlloc
  # and the rest of the host memory functions, which keep their Win32 names
  # so that a host's source is the same on both systems) at link time, so
  # that a host program defining functions of those names cannot replace
  # them inside the library.
  function(cssfilter_export_list target map extra)
    set(CSSFILTER_EXTRA_EXPORTS "${extra}")
    configure_file(${PROJECT_SOURCE_DIR}/cmake/cssfilter.map.in ${map} @ONLY)
    target_link_options(${target} PRIVATE -Wl,--version-script=${map} -Wl,-Bsymbolic)
    # Every symbol resolved at link time, not at load time; clang's
    # sanitizer runtimes are linked into the programs only.
    if(NOT CSSFILTER_SANITIZE AND NOT CSSFILTER_SANITIZE_THREAD AND NOT CSSFILTER_BUILD_FUZZERS)
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
    set_target_properties(${target} PROPERTIES LINK_DEPENDS ${map})
    target_link_libraries(${target} PRIVATE Threads::Threads)
  endfunction()
  cssfilter_export_list(cssfilter ${CMAKE_BINARY_DIR}/cssfilter.map "")

  # The same library with the test controls of platform/test_controls.h
  # exported; for the end-to-end tests, never installed.
  add_library(cssfilter_testing SHARED EXCLUDE_FROM_ALL ${CSSFILTER_TESTING_OBJECTS})
  target_include_directories(cssfilter_testing PUBLIC ${PROJECT_SOURCE_DIR}/include
                                                      ${CSSFILTER_GENERATED_PUBLIC_DIR})
  set_target_properties(cssfilter_testing PROPERTIES OUTPUT_NAME cssfilter-testing)
  cssfilter_export_list(cssfilter_testing ${CMAKE_BINARY_DIR}/cssfilter_testing.map
    "GetCursor; cssfilter_fail_global_memory_after; cssfilter_force_pointer_check_fallback;")
endif()

# Static archive of the same objects, for in-process hosts (the tool, the
# Python module) and benchmarks: what ships, without test controls.
add_library(cssfilter_static STATIC ${CSSFILTER_SHIPPED_OBJECTS})
target_link_libraries(cssfilter_static PUBLIC cssfilter_internal)
# With the test controls, for white-box unit tests and the fuzzers.
if(WIN32)
  add_library(cssfilter_static_testing ALIAS cssfilter_static)
else()
  add_library(cssfilter_static_testing STATIC EXCLUDE_FROM_ALL ${CSSFILTER_TESTING_OBJECTS})
  target_link_libraries(cssfilter_static_testing PUBLIC cssfilter_internal)
endif()
