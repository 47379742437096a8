# What the release packages hold, installed by `cmake --install`;
# scripts/package.sh builds both packages from it:
#   Linux:   the tools, the manual pages, the README for users with its
#            picture (cmake/user_readme.cmake), the license, and the sample
#            database in examples/.
#   Windows: in a cross build (cmake/mingw-w64-x86_64.cmake), the .exe
#            files, a README.txt written for Windows users, the license and
#            the manual pages as plain text with the Windows passages, all
#            with CR LF line ends, and the sample database in examples\.
# The sample database is every file of examples/, as it is.
file(GLOB kin_examples LIST_DIRECTORIES false CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/examples/*)
if(WIN32)
  set(text_dir ${PROJECT_BINARY_DIR}/windows-text)
  set(texts)
  macro(kin_windows_text input output)
    add_custom_command(
      OUTPUT ${text_dir}/${output}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${text_dir}/${output}
              ${ARGN} -P ${PROJECT_SOURCE_DIR}/cmake/windows_text.cmake
      DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/windows_text.cmake
      VERBATIM)
    list(APPEND texts ${text_dir}/${output})
  endmacro()
  # The README names the version.
  configure_file(${PROJECT_SOURCE_DIR}/cmake/packaging/README.txt
                 ${PROJECT_BINARY_DIR}/README-windows.txt @ONLY)
  kin_windows_text(${PROJECT_BINARY_DIR}/README-windows.txt README.txt)
  kin_windows_text(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)
  install(FILES ${text_dir}/README.txt ${text_dir}/LICENSE.txt DESTINATION .)

  find_program(KIN_GROFF groff)
  if(KIN_GROFF)
    foreach(page kinmark kinclear kinlist kinundo)
      kin_windows_text(${PROJECT_SOURCE_DIR}/man/${page}.1 man/${page}.txt
                       -DGROFF=${KIN_GROFF})
      install(FILES ${text_dir}/man/${page}.txt DESTINATION man)
    endforeach()
  else()
    message(WARNING "groff not found: the Windows package will lack the "
                    "manual pages (Debian: groff-base)")
  endif()
  add_custom_target(windows_texts ALL DEPENDS ${texts})
  install(FILES ${kin_examples} DESTINATION examples)
else()
  set(user_readme ${PROJECT_BINARY_DIR}/user/README.md)
  add_custom_command(
    OUTPUT ${user_readme}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/README.md
            -DOUTPUT=${user_readme}
            -P ${PROJECT_SOURCE_DIR}/cmake/user_readme.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/README.md
            ${PROJECT_SOURCE_DIR}/cmake/user_readme.cmake
    VERBATIM)
  add_custom_target(user_readme ALL DEPENDS ${user_readme})
  # The picture beside the README, where the user README's link leads.
  install(FILES ${user_readme} ${PROJECT_SOURCE_DIR}/LICENSE
                ${PROJECT_SOURCE_DIR}/doc/sample-family.svg
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${kin_examples} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endif()
