# The filter library: every source under src/ goes into one object library,
# from which the shared library (libcssfilter.so or cssfilter.dll) and a
# static archive for the unit tests are made.  On Windows the real Win32 API
# replaces our own platform layer under src/platform/posix.
file(GLOB_RECURSE CSSFILTER_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/*.cpp)
if(WIN32)
  list(FILTER CSSFILTER_SOURCES EXCLUDE REGEX "/src/platform/posix/")
endif()

# Generated tables (property and keyword lookups) add their sources here.
set(CSSFILTER_GENERATED_SOURCES "")
set(CSSFILTER_GENERATED_INCLUDE_DIRS "")
include(${PROJECT_SOURCE_DIR}/cmake/Vocabulary.cmake)

# Include paths and settings shared by the library objects and white-box tests.
add_library(cssfilter_internal INTERFACE)
target_include_directories(cssfilter_internal
  INTERFACE ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/src ${CSSFILTER_GENERATED_INCLUDE_DIRS})
if(NOT WIN32)
  find_package(Threads REQUIRED)
  target_link_libraries(cssfilter_internal INTERFACE Threads::Threads)
endif()

add_library(cssfilter_objects OBJECT ${CSSFILTER_SOURCES} ${CSSFILTER_GENERATED_SOURCES})
target_link_libraries(cssfilter_objects PRIVATE cssfilter_internal)

add_library(cssfilter SHARED $<TARGET_OBJECTS:cssfilter_objects>)
target_include_directories(cssfilter PUBLIC
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set_target_properties(cssfilter PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION 1)
if(WIN32)
  # Exactly the three filter entry points are exported, by their plain names;
  # the runtime libraries are linked in so that the DLL needs only system DLLs.
  # The version resource carries the project's version (see cssfilter.rc).
  target_sources(cssfilter PRIVATE ${PROJECT_SOURCE_DIR}/src/filter/cssfilter.def
                                   ${PROJECT_SOURCE_DIR}/src/filter/cssfilter.rc)
  set_property(SOURCE ${PROJECT_SOURCE_DIR}/src/filter/cssfilter.rc APPEND PROPERTY COMPILE_DEFINITIONS
    CSSFILTER_VERSION_MAJOR=${PROJECT_VERSION_MAJOR} CSSFILTER_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    CSSFILTER_VERSION_PATCH=${PROJECT_VERSION_PATCH})
  set_target_properties(cssfilter PROPERTIES PREFIX "" OUTPUT_NAME cssfilter)
  target_link_options(cssfilter PRIVATE -static -Wl,--kill-at)
else()
  # The C interface (entry points, host memory functions, test controls) is the
  # only thing the shared object exports.
  target_link_options(cssfilter PRIVATE
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/src/filter/cssfilter.map)
  set_target_properties(cssfilter PROPERTIES LINK_DEPENDS
    ${PROJECT_SOURCE_DIR}/src/filter/cssfilter.map)
  target_link_libraries(cssfilter PRIVATE Threads::Threads)
endif()

# Static archive of the same objects, for white-box unit tests.
add_library(cssfilter_static STATIC $<TARGET_OBJECTS:cssfilter_objects>)
target_link_libraries(cssfilter_static PUBLIC cssfilter_internal)
