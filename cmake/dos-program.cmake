# The DOS program: linked at offset 100h by platform/dos/com.ld into an ELF
# file, whose bytes become QUILLMAR.COM. A .COM larger than the segment can
# hold beside its heap and stack stops the build.
set(quillmar_dos_script ${PROJECT_SOURCE_DIR}/platform/dos/com.ld)
set(quillmar_dos_program ${CMAKE_BINARY_DIR}/QUILLMAR.COM)
# What the segment must keep beside the program's bytes: the program segment
# prefix, the stack's room and a heap for the open files and their buffers.
set(QUILLMAR_DOS_LARGEST_PROGRAM 49152 CACHE STRING "The largest QUILLMAR.COM, in bytes")

set_target_properties(quillmar PROPERTIES OUTPUT_NAME quillmar.elf LINK_DEPENDS ${quillmar_dos_script})
target_link_options(quillmar PRIVATE -Wl,-T,${quillmar_dos_script} -Wl,-Map,${CMAKE_BINARY_DIR}/quillmar.map)
add_custom_command(OUTPUT ${quillmar_dos_program}
  COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:quillmar> ${quillmar_dos_program}
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=${quillmar_dos_program} -DLARGEST=${QUILLMAR_DOS_LARGEST_PROGRAM}
          -P ${PROJECT_SOURCE_DIR}/cmake/dos-program-size.cmake
  DEPENDS quillmar
  VERBATIM)
add_custom_target(quillmar_com ALL DEPENDS ${quillmar_dos_program})
