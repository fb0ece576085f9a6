# The Windows DLL as it ships (included by cmake/Library.cmake for the
# mingw-w64 build):
#   - built with debug information (-g leaves the code as it is), then split:
#     bin/cssfilter.dll.debug keeps the symbols and the debug information,
#     and cssfilter.dll is stripped and carries a debug link to that file;
#   - lib/libcssfilter.dll.a, the import library for mingw (from the link),
#     and lib/cssfilter.lib, an import library in Microsoft's format for
#     MSVC's linker, made from cssfilter.def by llvm-dlltool;
#   - lib/cssfilter.def, for linkers that make their own import library.
target_compile_options(cssfilter_objects PRIVATE -g)

find_program(CSSFILTER_MINGW_OBJCOPY NAMES ${CMAKE_OBJCOPY} x86_64-w64-mingw32-objcopy REQUIRED)
add_custom_command(TARGET cssfilter POST_BUILD
  COMMAND ${CSSFILTER_MINGW_OBJCOPY} --only-keep-debug $<TARGET_FILE:cssfilter> $<TARGET_FILE:cssfilter>.debug
  COMMAND ${CSSFILTER_MINGW_OBJCOPY} --strip-all $<TARGET_FILE:cssfilter>
  COMMAND ${CSSFILTER_MINGW_OBJCOPY} --add-gnu-debuglink=$<TARGET_FILE_NAME:cssfilter>.debug $<TARGET_FILE:cssfilter>
  WORKING_DIRECTORY $<TARGET_FILE_DIR:cssfilter>
  COMMENT "Splitting the symbols of cssfilter.dll into cssfilter.dll.debug"
  VERBATIM)

find_program(CSSFILTER_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 llvm-dlltool-15 llvm-dlltool-16)
# For the package test, which lists what cssfilter.lib imports.
find_program(CSSFILTER_LLVM_NM NAMES llvm-nm llvm-nm-14 llvm-nm-15 llvm-nm-16)
set(CSSFILTER_DEF_FILE ${PROJECT_SOURCE_DIR}/src/filter/cssfilter.def)
if(CSSFILTER_LLVM_DLLTOOL)
  set(CSSFILTER_MSVC_IMPORT_LIBRARY ${CMAKE_BINARY_DIR}/lib/cssfilter.lib)
  add_custom_command(OUTPUT ${CSSFILTER_MSVC_IMPORT_LIBRARY}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/lib
    COMMAND ${CSSFILTER_LLVM_DLLTOOL} -m i386:x86-64 -d ${CSSFILTER_DEF_FILE} -D cssfilter.dll
            -l ${CSSFILTER_MSVC_IMPORT_LIBRARY}
    DEPENDS ${CSSFILTER_DEF_FILE}
    COMMENT "Making the MSVC import library cssfilter.lib"
    VERBATIM)
  add_custom_target(cssfilter_msvc_import_library ALL DEPENDS ${CSSFILTER_MSVC_IMPORT_LIBRARY})
  install(FILES ${CSSFILTER_MSVC_IMPORT_LIBRARY} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
else()
  message(WARNING "llvm-dlltool was not found: the package will have no cssfilter.lib for MSVC "
                  "(tools/setup.sh installs it)")
endif()

install(FILES $<TARGET_FILE:cssfilter>.debug DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(FILES ${CSSFILTER_DEF_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
