# Renders one manual page for the terminal and for print with all warnings
# on, and fails when groff says anything at all.
#   cmake -DGROFF=/usr/bin/groff -DPAGE=kinmark.1 -P check_page.cmake
if(NOT GROFF)
  message("groff not found: install groff-base to check ${PAGE}")
  return()
endif()
foreach(device utf8 ps)
  execute_process(
    COMMAND ${GROFF} -man -T${device} -ww -z -rCHECKSTYLE=3 ${PAGE}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
    message(FATAL_ERROR
            "groff -T${device} on ${PAGE} (status ${status}):\n${out}${err}")
  endif()
endforeach()
message("${PAGE}: no warnings")
