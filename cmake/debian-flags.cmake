# The flags a Debian package is built with: dpkg-buildflags with every
# hardening feature (fortified functions, stack protector, a read-only
# relocation table, every symbol bound at start), added to every target.
find_program(QUILLMAR_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)

function(quillmar_debian_flags kind out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${QUILLMAR_DPKG_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind}: ${status}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

quillmar_debian_flags(CPPFLAGS quillmar_cppflags)
quillmar_debian_flags(CXXFLAGS quillmar_cxxflags)
quillmar_debian_flags(LDFLAGS quillmar_ldflags)
add_compile_options(${quillmar_cppflags} ${quillmar_cxxflags})
add_link_options(${quillmar_ldflags})
