# Every test file must be given its label. quillmar_check_test_labels stops
# the configure when a file named *_test.cc under `directory` (apart from
# those under the folders `folder_labelled`, each of which gives its files
# their label) is in none
# of the lists given, or in more than one: a new test says what kind it is
# rather than falling into one.
function(quillmar_check_test_labels directory folder_labelled)
  file(GLOB_RECURSE found RELATIVE ${directory} CONFIGURE_DEPENDS ${directory}/*_test.cc)
  set(problems "")
  foreach(file IN LISTS found)
    set(in_labelled_folder FALSE)
    foreach(folder IN LISTS folder_labelled)
      string(FIND "${file}" "${folder}" where)
      if(where EQUAL 0)
        set(in_labelled_folder TRUE)
      endif()
    endforeach()
    if(in_labelled_folder)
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
