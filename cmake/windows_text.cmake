# Writes a text file for the Windows package with CR LF line ends, so that
# every Windows editor shows its lines. With GROFF set, INPUT is a manual
# page and is rendered as plain text first (no bold or underline by
# overstriking, which Notepad would show as stray characters), with the
# page's Windows passages in place of the Linux ones, and every line of 80
# characters or more (an example of a tool's output, most often) is folded
# at a space, its rest indented two more, so that it fits a window of 80.
#   cmake -DINPUT=kinmark.1 -DOUTPUT=kinmark.txt [-DGROFF=groff] -P windows_text.cmake
if(GROFF)
  execute_process(
    COMMAND ${GROFF} -man -Tascii -P-cbou -rwindows=1 ${INPUT}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE text
    ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "groff on ${INPUT} (status ${status}):\n${err}")
  endif()
  # A CMake list would split at ";" and keep "[...]" together: both are
  # stood in for while the text is handled line by line.
  string(ASCII 1 semicolon)
  string(ASCII 2 open)
  string(ASCII 3 close)
  string(REPLACE ";" "${semicolon}" text "${text}")
  string(REPLACE "[" "${open}" text "${text}")
  string(REPLACE "]" "${close}" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(folded "")
  foreach(line IN LISTS lines)
    string(LENGTH "${line}" length)
    while(length GREATER 79)
      string(SUBSTRING "${line}" 0 79 head)
      string(FIND "${head}" " " cut REVERSE)
      string(REGEX MATCH "^ *" indent "${line}")
      string(LENGTH "${indent}" indent_length)
      if(cut LESS_EQUAL indent_length)
        break()  # one word longer than the line: left as it is
      endif()
      string(SUBSTRING "${line}" 0 ${cut} head)
      math(EXPR rest_begin "${cut} + 1")
      string(SUBSTRING "${line}" ${rest_begin} -1 rest)
      string(APPEND folded "${head}\n")
      set(line "${indent}  ${rest}")
      string(LENGTH "${line}" length)
    endwhile()
    string(APPEND folded "${line}\n")
  endforeach()
  set(text "${folded}")
  string(REPLACE "${semicolon}" ";" text "${text}")
  string(REPLACE "${open}" "[" text "${text}")
  string(REPLACE "${close}" "]" text "${text}")
else()
  file(READ ${INPUT} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
