# Writes a text file for the Windows package with CR LF line ends, so that
# every Windows editor shows its lines. With GROFF set, INPUT is a manual
# page and is rendered as plain text first (no bold or underline by
# overstriking, which Notepad would show as stray characters).
#   cmake -DINPUT=kinmark.1 -DOUTPUT=kinmark.txt [-DGROFF=groff] -P windows_text.cmake
if(GROFF)
  execute_process(
    COMMAND ${GROFF} -man -Tascii -P-cbou ${INPUT}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE text
    ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "groff on ${INPUT} (status ${status}):\n${err}")
  endif()
else()
  file(READ ${INPUT} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
