# The Windows download. In the Windows build,
#
#   cpack -G ZIP
#
# makes quillmar-<version>-win64.zip, which unpacks into a folder of that
# name: quillmar.exe, and beside it README.TXT, a README for a Windows
# sysop, QUILLMAR.TXT, the manual as Windows has it, and LICENSE.TXT. The
# two texts are written for Windows in docs/windows/, in plain ASCII with
# lines of at most 79 characters; each text gets CR LF line ends here, so
# that Notepad and the command shell's TYPE show them as they stand.
# `cmake --install` is left as it is: the download's files form a
# component of their own that only cpack installs.

set(quillmar_download_texts ${CMAKE_BINARY_DIR}/download)
set(quillmar_text_script ${CMAKE_CURRENT_LIST_DIR}/text-for-windows.cmake)

# Makes the text `name` in the download from `source`.
function(quillmar_download_text name source)
  add_custom_command(OUTPUT ${quillmar_download_texts}/${name}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${source}
            -DTARGET=${quillmar_download_texts}/${name} -P ${quillmar_text_script}
    DEPENDS ${source} ${quillmar_text_script} VERBATIM)
  set_property(GLOBAL APPEND PROPERTY quillmar_download_texts ${quillmar_download_texts}/${name})
endfunction()

quillmar_download_text(README.TXT ${PROJECT_SOURCE_DIR}/docs/windows/README.TXT)
quillmar_download_text(LICENSE.TXT ${PROJECT_SOURCE_DIR}/LICENSE)
quillmar_download_text(QUILLMAR.TXT ${PROJECT_SOURCE_DIR}/docs/windows/QUILLMAR.TXT)
get_property(texts GLOBAL PROPERTY quillmar_download_texts)
add_custom_target(download_texts ALL DEPENDS ${texts})

install(TARGETS quillmar RUNTIME DESTINATION . COMPONENT download EXCLUDE_FROM_ALL)
install(FILES ${texts} DESTINATION . COMPONENT download EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quillmar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME win64)
# This build's download component alone, at the top of the archive's folder.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};download;/")
set(CPACK_STRIP_FILES ON)

include(CPack)
