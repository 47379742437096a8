# What the release packages hold, installed by `cmake --install`;
# scripts/package.sh builds both packages from it:
#   Linux:   the tools, the manual pages, the README with its picture and
#            the license.
#   Windows: in a cross build (cmake/mingw-w64-x86_64.cmake), the .exe
#            files, a README.txt written for Windows users, the license and
#            the manual pages as plain text with the Windows passages, all
#            with CR LF line ends.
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
else()
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # The README's picture, where its link leads.
  install(FILES ${PROJECT_SOURCE_DIR}/doc/sample-family.svg
          DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc)
endif()
