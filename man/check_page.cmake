# Renders one manual page for the terminal and for print with all warnings
# on, for Linux and for Windows, and fails when groff says anything at all.
#   cmake -DGROFF=/usr/bin/groff -DPAGE=kinmark.1 -P check_page.cmake
if(NOT GROFF)
  message("groff not found: install groff-base to check ${PAGE}")
  return()
endif()
# Both texts of each page: as man shows it, and as the Windows package
# holds it (-rwindows=1).
foreach(device utf8 ps)
  foreach(windows 0 1)
    execute_process(
      COMMAND ${GROFF} -man -T${device} -ww -z -rCHECKSTYLE=3
              -rwindows=${windows} ${PAGE}
      RESULT_VARIABLE status
      OUTPUT_VARIABLE out
      ERROR_VARIABLE err)
    if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
      message(FATAL_ERROR "groff -T${device} -rwindows=${windows} on ${PAGE} "
                          "(status ${status}):\n${out}${err}")
    endif()
  endforeach()
endforeach()
message("${PAGE}: no warnings")
