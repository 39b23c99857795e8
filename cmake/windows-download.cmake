# The Windows download. In the Windows build,
#
#   cpack -G ZIP
#
# makes quillmar-<version>-win64.zip, which unpacks into a folder of that
# name: quillmar.exe, and beside it README.TXT, LICENSE.TXT and the manual
# page as plain text, QUILLMAR.TXT, each with CR LF line ends so that
# Notepad and the command shell's TYPE show them as they stand. The manual
# page is rendered with groff on the build machine, as text without
# overstriking or escape sequences. `cmake --install` is left as it is: the
# download's files form a component of their own that only cpack installs.

find_program(QUILLMAR_GROFF groff REQUIRED)
set(quillmar_download_texts ${CMAKE_BINARY_DIR}/download)
set(quillmar_text_script ${CMAKE_CURRENT_LIST_DIR}/text-for-windows.cmake)

# Makes the text `name` in the download from `source`, a manual page when
# `render` is given.
function(quillmar_download_text name source)
  set(render "")
  if(ARGN STREQUAL "render")
    set(render -DGROFF=${QUILLMAR_GROFF})
  endif()
  add_custom_command(OUTPUT ${quillmar_download_texts}/${name}
    COMMAND ${CMAKE_COMMAND} ${render} -DSOURCE=${source}
            -DTARGET=${quillmar_download_texts}/${name} -P ${quillmar_text_script}
    DEPENDS ${source} ${quillmar_text_script} VERBATIM)
  set_property(GLOBAL APPEND PROPERTY quillmar_download_texts ${quillmar_download_texts}/${name})
endfunction()

quillmar_download_text(README.TXT ${PROJECT_SOURCE_DIR}/README.md)
quillmar_download_text(LICENSE.TXT ${PROJECT_SOURCE_DIR}/LICENSE)
quillmar_download_text(QUILLMAR.TXT ${PROJECT_SOURCE_DIR}/docs/quillmar.1 render)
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
