# Installs the public headers, run by `cmake --install`: the headers that HALVORINE_PUBLIC_HEADERS
# names and every header of the library that they include, found by following their #include "..."
# lines, each under include/halvorine in its own folder, so that a program includes them as the
# library's sources do ("framework/framework.h"). Done at install time, so that a header newly
# included is installed without configuring the tree again.
cmake_policy(VERSION 3.25)
set(_pending ${HALVORINE_PUBLIC_HEADERS})
set(_seen)
while(_pending)
  list(POP_FRONT _pending _header)
  if(_header IN_LIST _seen)
    continue()
  endif()
  list(APPEND _seen ${_header})
  file(STRINGS "${HALVORINE_SOURCE_DIR}/${_header}" _includes REGEX "^#include \"[^\"]+\"")
  foreach(_line IN LISTS _includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" _included "${_line}")
    if(EXISTS "${HALVORINE_SOURCE_DIR}/${_included}")
      list(APPEND _pending ${_included})
    endif()
  endforeach()
endwhile()
list(SORT _seen)
foreach(_header IN LISTS _seen)
  get_filename_component(_folder "${_header}" DIRECTORY)
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${HALVORINE_INCLUDE_DIR}/${_folder}" TYPE FILE
       FILES "${HALVORINE_SOURCE_DIR}/${_header}")
endforeach()
