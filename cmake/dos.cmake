# Cross-builds the DOS program, QUILLMAR.COM, with clang and lld (Debian's
# clang-14 and lld-14): 16-bit real-mode code, in which the i386's 32-bit
# registers are reached through operand prefixes, for one 64 KiB segment.
#
#   cmake --preset dos && cmake --build --preset dos
#
# The C++ library's headers are the host's: under -std=c++20 the containers
# the program uses are made in the program itself, and what the link still
# asks for the DOS platform folder gives (platform/dos/). Without
# -march=i386 clang emits CMOV, which the i386 (and DOSBox) does not have.
# Arguments go in registers (-mregparm=3), which makes the program a fifth
# smaller; the assembly of platform/dos takes its argument in EAX.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)

find_program(QUILLMAR_DOS_CLANG NAMES clang++-14 clang++ REQUIRED)
find_program(CMAKE_OBJCOPY NAMES llvm-objcopy-14 llvm-objcopy REQUIRED)
# Linked as one whole (-flto): the program is a sixth smaller than when each
# file is compiled apart, which it needs to leave room in its segment.
find_program(CMAKE_AR NAMES llvm-ar-14 llvm-ar REQUIRED)
find_program(CMAKE_RANLIB NAMES llvm-ranlib-14 llvm-ranlib REQUIRED)
set(CMAKE_CXX_COMPILER ${QUILLMAR_DOS_CLANG})
set(CMAKE_CXX_COMPILER_TARGET i386-linux-gnu)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The host's glibc headers, which the C++ library's headers include, ask
# for a 32-bit stub list that a 64-bit system lacks; an empty one does.
set(quillmar_dos_include ${CMAKE_BINARY_DIR}/dos-include)
file(WRITE ${quillmar_dos_include}/gnu/stubs-32.h "")
execute_process(COMMAND ${QUILLMAR_DOS_CLANG} -dumpversion OUTPUT_VARIABLE quillmar_dos_clang_version)
file(GLOB quillmar_cxx_headers LIST_DIRECTORIES true /usr/include/c++/[0-9]*)
list(SORT quillmar_cxx_headers COMPARE NATURAL ORDER DESCENDING)
list(GET quillmar_cxx_headers 0 quillmar_cxx_headers)
get_filename_component(quillmar_cxx_version ${quillmar_cxx_headers} NAME)

string(JOIN " " CMAKE_CXX_FLAGS_INIT
  -m16 -march=i386 -mregparm=3 -fno-pic -fno-exceptions -fno-rtti -ffreestanding
  -fno-threadsafe-statics -fno-asynchronous-unwind-tables -fno-unwind-tables
  -fno-stack-protector -fno-builtin -ffunction-sections -fdata-sections
  -isystem ${quillmar_cxx_headers}
  -isystem /usr/include/x86_64-linux-gnu/c++/${quillmar_cxx_version}
  -isystem /usr/include/x86_64-linux-gnu
  -isystem ${quillmar_dos_include})
# Set here, since the compiler's own defaults for the build types would
# follow these flags and undo them.
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -flto -DNDEBUG" CACHE STRING "")
set(CMAKE_CXX_FLAGS_MINSIZEREL "-Oz -flto -DNDEBUG" CACHE STRING "")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -flto -nostdlib -static -Wl,--gc-sections")
