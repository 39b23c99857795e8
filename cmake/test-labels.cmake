# Every test file must be given its label. quillmar_check_test_labels stops
# the configure when a file named *_test.cc under `directory` (apart from
# those under `folder_labelled`, whose folder gives their label) is in none
# of the lists given, or in more than one: a new test says what kind it is
# rather than falling into one.
function(quillmar_check_test_labels directory folder_labelled)
  file(GLOB_RECURSE found RELATIVE ${directory} CONFIGURE_DEPENDS ${directory}/*_test.cc)
  set(problems "")
  foreach(file IN LISTS found)
    string(FIND "${file}" "${folder_labelled}" where)
    if(where EQUAL 0)
      continue()
    endif()
    set(times 0)
    foreach(listed IN LISTS ARGN)
      if(listed STREQUAL file)
        math(EXPR times "${times} + 1")
      endif()
    endforeach()
    if(times EQUAL 0)
      string(APPEND problems "\n  ${file} has no label")
    elseif(times GREATER 1)
      string(APPEND problems "\n  ${file} is listed under ${times} labels")
    endif()
  endforeach()
  if(problems)
    message(FATAL_ERROR "Every test file is in the list of its label in "
      "tests/CMakeLists.txt (unit, disk or screen; CONTRIBUTING.md says "
      "which):${problems}")
  endif()
endfunction()
