# Writes TARGET, the text of SOURCE with CR LF line ends, for the Windows
# download; when GROFF is given, SOURCE is a manual page rendered as plain
# text: no overstriking for bold and underlining, no escape sequences, and
# no word broken at a line end, so that a search for a word finds it.
#
#   cmake [-DGROFF=groff] -DSOURCE=file -DTARGET=file -P text-for-windows.cmake
if(GROFF)
  execute_process(COMMAND ${GROFF} -man -Tascii -P-c -P-b -P-o -P-u -rHY=0 ${SOURCE}
                  OUTPUT_VARIABLE text ERROR_VARIABLE complaints RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT complaints STREQUAL "")
    message(FATAL_ERROR "groff ${SOURCE}: status ${status}\n${complaints}")
  endif()
else()
  file(READ ${SOURCE} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TARGET} "${text}")
