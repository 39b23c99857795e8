# The Debian package. In a Release or RelWithDebInfo build directory,
#
#   cpack -G DEB
#
# makes quillmar_<version>_amd64.deb: the stripped binary, the manual page
# compressed, the README, and the copyright file and changelog that every
# Debian package carries. `cmake --install` is left as it is: the compressed page and the
# documents under share/doc are made only in the package's staging tree.

# The Windows and DOS builds make a ZIP file instead; a build for another
# system makes no package.
if(QUILLMAR_SYSTEM STREQUAL "win32")
  include(${CMAKE_CURRENT_LIST_DIR}/windows-download.cmake)
  return()
endif()
if(QUILLMAR_SYSTEM STREQUAL "dos")
  include(${CMAKE_CURRENT_LIST_DIR}/dos-download.cmake)
  return()
endif()
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillmar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The QUILLMAR authors <quillmar@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "give newly received files the current date, from a Binkley mailer log")
set(CPACK_PACKAGE_DESCRIPTION
    "QUILLMAR is a maintenance utility for a bulletin-board system that
exchanges files with a Binkley-style mailer. A list of new uploads that is
built from file dates misses the files that arrive with an old date.

QUILLMAR reads the mailer's log, and for every line that records a newly
received file it gives that file the current date, with its content and
length unchanged, marks the line so that a later run passes it over, and
notes the marked line in its journal, quillmar.log. Mail bundles and packets
are passed over. It then puts the rewritten log in the old one's place.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories 0755 whatever the umask of the one who builds.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The newest entry names the package's version: a new version needs a new
# entry here, or cpack refuses to make the package.
set(quillmar_changelog_version 1.0.0)
set(quillmar_changelog "quillmar (${quillmar_changelog_version}) unstable; urgency=medium

  * First packaged release.

 -- ${CPACK_PACKAGE_CONTACT}  Tue, 22 Dec 2026 15:40:00 +0000
")

# The licence's terms, from LICENSE: the text after its copyright line, each
# line indented by one blank and an empty line written " .", as the
# machine-readable copyright format wants.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE quillmar_license_lines)
set(quillmar_license_terms "")
set(quillmar_after_copyright FALSE)
foreach(line IN LISTS quillmar_license_lines)
  if(quillmar_after_copyright)
    if(line STREQUAL "")
      string(APPEND quillmar_license_terms " .\n")
    else()
      string(APPEND quillmar_license_terms " ${line}\n")
    endif()
  elseif(line MATCHES "^Copyright")
    set(quillmar_after_copyright TRUE)
  endif()
endforeach()
# The empty line after the copyright line starts no paragraph.
string(REGEX REPLACE "^ \\.\n" "" quillmar_license_terms "${quillmar_license_terms}")

set(quillmar_copyright "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: quillmar
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}

Files: *
Copyright: 2026 The QUILLMAR authors
License: Expat

License: Expat
${quillmar_license_terms}")

set(quillmar_package_files ${CMAKE_BINARY_DIR}/package-files)
file(WRITE ${quillmar_package_files}/copyright "${quillmar_copyright}")
file(WRITE ${quillmar_package_files}/changelog "${quillmar_changelog}")

find_program(QUILLMAR_GZIP gzip REQUIRED)

# Run by cpack once the files are installed in the staging tree, before the
# package is made from it. A sanitizer or Debug build would make a package
# that works but is not one to hand out, so it is refused here.
file(CONFIGURE OUTPUT ${quillmar_package_files}/staging.cmake @ONLY CONTENT [=[
if(NOT "@CMAKE_BUILD_TYPE@" MATCHES "^(Release|RelWithDebInfo)$" OR @QUILLMAR_SANITIZE@)
  message(FATAL_ERROR "The package is made from a Release or RelWithDebInfo build "
                      "without QUILLMAR_SANITIZE; this one is '@CMAKE_BUILD_TYPE@', "
                      "QUILLMAR_SANITIZE=@QUILLMAR_SANITIZE@.")
endif()
if(NOT "@PROJECT_VERSION@" STREQUAL "@quillmar_changelog_version@")
  message(FATAL_ERROR "The project's version is '@PROJECT_VERSION@', the newest entry of "
                      "the changelog in cmake/package.cmake is @quillmar_changelog_version@.")
endif()
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}@CPACK_PACKAGING_INSTALL_PREFIX@")
set(page "${root}/@CMAKE_INSTALL_MANDIR@/man1/quillmar.1")
set(doc "${root}/@CMAKE_INSTALL_DATAROOTDIR@/doc/quillmar")

# gzip -9n: the best compression and no time stamp or name in the header.
function(compress source target)
  execute_process(COMMAND "@QUILLMAR_GZIP@" -9nc "${source}" OUTPUT_FILE "${target}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${source}: ${status}")
  endif()
  file(CHMOD "${target}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

if(NOT EXISTS "${page}")
  message(FATAL_ERROR "no manual page in the staging tree: ${page}")
endif()
compress("${page}" "${page}.gz")
file(REMOVE "${page}")

file(MAKE_DIRECTORY "${doc}")
file(CHMOD "${doc}/.." "${doc}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
           GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
configure_file("@quillmar_package_files@/copyright" "${doc}/copyright" COPYONLY)
file(CHMOD "${doc}/copyright" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
compress("@quillmar_package_files@/changelog" "${doc}/changelog.gz")
# The README for users, as it stands in the source.
configure_file("@PROJECT_SOURCE_DIR@/README.md" "${doc}/README.md" COPYONLY)
file(CHMOD "${doc}/README.md" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
]=])
set(CPACK_PRE_BUILD_SCRIPTS ${quillmar_package_files}/staging.cmake)

include(CPack)
