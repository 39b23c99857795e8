# cmake -DPROGRAM=QUILLMAR.COM -DLARGEST=bytes -P dos-program-size.cmake
file(SIZE ${PROGRAM} size)
if(size GREATER LARGEST)
  message(FATAL_ERROR "${PROGRAM} is ${size} bytes, more than the ${LARGEST} it may take")
endif()
message(STATUS "${PROGRAM}: ${size} bytes")
