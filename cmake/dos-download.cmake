# The DOS download. In the DOS build,
#
#   cpack -G ZIP
#
# makes QUILLMAR.ZIP, which unpacks into the current directory, as DOS's
# unzippers do: QUILLMAR.COM, README.TXT, a README for a DOS sysop, and
# LICENSE.TXT, every name 8.3 and in capitals. The README is written for DOS
# in docs/dos/, in plain ASCII with lines of at most 79 characters; each
# text gets CR LF line ends here, so that TYPE and EDIT show it as it
# stands. `cmake --install` is left as it is: the download's files form a
# component of their own that only cpack installs.

set(quillmar_download_texts ${CMAKE_BINARY_DIR}/download)
set(quillmar_text_script ${CMAKE_CURRENT_LIST_DIR}/text-for-windows.cmake)

foreach(text README.TXT LICENSE.TXT)
  if(text STREQUAL "README.TXT")
    set(source ${PROJECT_SOURCE_DIR}/docs/dos/README.TXT)
  else()
    set(source ${PROJECT_SOURCE_DIR}/LICENSE)
  endif()
  add_custom_command(OUTPUT ${quillmar_download_texts}/${text}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${source}
            -DTARGET=${quillmar_download_texts}/${text} -P ${quillmar_text_script}
    DEPENDS ${source} ${quillmar_text_script} VERBATIM)
  list(APPEND quillmar_dos_texts ${quillmar_download_texts}/${text})
endforeach()
add_custom_target(download_texts ALL DEPENDS ${quillmar_dos_texts})

install(FILES ${CMAKE_BINARY_DIR}/QUILLMAR.COM ${quillmar_dos_texts} DESTINATION .
        COMPONENT download EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME QUILLMAR)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME QUILLMAR)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};download;/")
# DOS shows every name in capitals, and so does the download's name (cpack
# would give it .zip).
set(CPACK_ARCHIVE_FILE_EXTENSION .ZIP)

include(CPack)
