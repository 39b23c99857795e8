# Writes TARGET, the text of SOURCE with CR LF line ends, for the Windows
# download.
#
#   cmake -DSOURCE=file -DTARGET=file -P text-for-windows.cmake
file(READ ${SOURCE} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TARGET} "${text}")
