# Writes the tool's manual page and shell completions into OUT, each made
# by the tool TOOL itself:
#   cmake -DTOOL=path/to/cssfilter -DOUT=dir -P write_docs.cmake
file(MAKE_DIRECTORY ${OUT})
foreach(pair "--print-man;cssfilter.1" "--print-completion;bash;cssfilter.bash"
             "--print-completion;zsh;_cssfilter" "--print-completion;fish;cssfilter.fish")
  list(POP_BACK pair file)
  execute_process(COMMAND ${TOOL} ${pair} OUTPUT_FILE ${OUT}/${file}.new RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(REMOVE ${OUT}/${file}.new)
    message(FATAL_ERROR "${TOOL} ${pair} failed: ${status}")
  endif()
  file(RENAME ${OUT}/${file}.new ${OUT}/${file})
endforeach()
