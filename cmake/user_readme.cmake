# Writes the README for those who install the tools: README.md without the
# developer material, which README.md keeps between the lines
# "<!-- developers -->" and "<!-- /developers -->" (a pair may also stand
# within a line), and with its picture beside it, where the package puts
# it, instead of in doc/. One source for both, so that the installed guide
# is the one whose sample commands the tests run.
#   cmake -DINPUT=README.md -DOUTPUT=README.md -P user_readme.cmake
cmake_minimum_required(VERSION 3.20)
file(READ ${INPUT} text)
set(begin_mark "<!-- developers -->")
set(end_mark "<!-- /developers -->")
string(LENGTH "${end_mark}" end_length)
set(user "")
while(TRUE)
  string(FIND "${text}" "${begin_mark}" begin)
  if(begin EQUAL -1)
    break()
  endif()
  string(SUBSTRING "${text}" 0 ${begin} kept)
  string(APPEND user "${kept}")
  string(SUBSTRING "${text}" ${begin} -1 text)
  string(FIND "${text}" "${end_mark}" end)
  if(end EQUAL -1)
    message(FATAL_ERROR "${INPUT}: \"${begin_mark}\" without \"${end_mark}\"")
  endif()
  math(EXPR after "${end} + ${end_length}")
  string(SUBSTRING "${text}" ${after} -1 text)
endwhile()
string(APPEND user "${text}")
if(user MATCHES "${end_mark}")
  message(FATAL_ERROR "${INPUT}: \"${end_mark}\" without \"${begin_mark}\"")
endif()
# A block taken out of its own lines leaves no empty lines behind it.
string(REGEX REPLACE "\n\n\n+" "\n\n" user "${user}")
string(REGEX REPLACE "^\n+" "" user "${user}")
string(REPLACE "](doc/" "](" user "${user}")
file(WRITE ${OUTPUT} "${user}")
