# The API documentation of the public headers: `cmake --build BUILD --target
# docs` writes BUILD/docs/html/index.html with Doxygen.  Any Doxygen warning
# (an undocumented function, parameter or value among them) fails the build.
find_package(Doxygen QUIET)
if(NOT DOXYGEN_FOUND)
  add_custom_target(docs
    COMMAND ${CMAKE_COMMAND} -E echo "The docs target needs Doxygen (bash tools/setup.sh doxygen)"
    COMMAND ${CMAKE_COMMAND} -E false)
  return()
endif()

set(DOXYGEN_PROJECT_NAME cssfilter)
set(DOXYGEN_PROJECT_NUMBER ${PROJECT_VERSION})
set(DOXYGEN_PROJECT_BRIEF "${PROJECT_DESCRIPTION}: the C interface")
set(DOXYGEN_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/docs)
set(DOXYGEN_USE_MDFILE_AS_MAINPAGE ${PROJECT_SOURCE_DIR}/docs/mainpage.md)
set(DOXYGEN_OPTIMIZE_OUTPUT_FOR_C YES)
set(DOXYGEN_GENERATE_LATEX NO)
set(DOXYGEN_HAVE_DOT NO)
set(DOXYGEN_FULL_PATH_NAMES NO)
set(DOXYGEN_SORT_MEMBER_DOCS NO)
set(DOXYGEN_TYPEDEF_HIDES_STRUCT YES)
set(DOXYGEN_WARN_IF_UNDOCUMENTED YES)
set(DOXYGEN_WARN_IF_DOC_ERROR YES)
set(DOXYGEN_WARN_NO_PARAMDOC YES)
set(DOXYGEN_WARN_AS_ERROR FAIL_ON_WARNINGS)
set(DOXYGEN_QUIET YES)
# The headers as a Linux program sees them (host_memory.h declares the
# memory functions only there; on Windows they are the system's).
set(DOXYGEN_ENABLE_PREPROCESSING YES)
set(DOXYGEN_MACRO_EXPANSION YES)
set(DOXYGEN_EXPAND_ONLY_PREDEF YES)
set(DOXYGEN_PREDEFINED "__attribute__(x)=" "CSSFILTER_API=" "CSSFILTER_CALL=")

doxygen_add_docs(docs
  ${PROJECT_SOURCE_DIR}/docs/mainpage.md
  ${PROJECT_SOURCE_DIR}/include/cssfilter/api.h
  ${PROJECT_SOURCE_DIR}/include/cssfilter/cssfilter.h
  ${PROJECT_SOURCE_DIR}/include/cssfilter/host_memory.h
  ${PROJECT_SOURCE_DIR}/include/cssfilter/style_block.h
  ${CSSFILTER_GENERATED_PUBLIC_DIR}/cssfilter/version.h
  COMMENT "API documentation (Doxygen): ${CMAKE_BINARY_DIR}/docs/html/index.html")
