# Release packages, made with cpack in a configured build directory:
#   Linux:   cpack -G DEB  (the tools, manual pages, license and README)
#   Windows: cpack -G ZIP  in a cross build (cmake/mingw-w64-x86_64.cmake):
#            the .exe files, the README, the license and the manual pages
#            as plain text, all with CR LF line ends.
set(CPACK_PACKAGE_NAME kinmark)
set(CPACK_PACKAGE_VENDOR "the kinmark authors")
set(CPACK_PACKAGE_CONTACT "the kinmark authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Set, clear and list the ID fields of a VELDRA family database")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME
      ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-windows-x86_64)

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
  kin_windows_text(${PROJECT_SOURCE_DIR}/README.md README.txt)
  kin_windows_text(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)
  install(FILES ${text_dir}/README.txt ${text_dir}/LICENSE.txt DESTINATION .)

  find_program(KIN_GROFF groff)
  if(KIN_GROFF)
    foreach(page kinmark kinclear kinlist kinundo)
      kin_windows_text(${PROJECT_BINARY_DIR}/man/${page}.1 man/${page}.txt
                       -DGROFF=${KIN_GROFF})
      install(FILES ${text_dir}/man/${page}.txt DESTINATION man)
    endforeach()
  else()
    message(WARNING "groff not found: the Windows package will lack the "
                    "manual pages (Debian: groff-base)")
  endif()
  add_custom_target(windows_texts ALL DEPENDS ${texts})
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

include(CPack)
