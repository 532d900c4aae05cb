# Fails when a source includes a header of a higher floor. The floors, from
# the bottom up (a folder may include its own floor and those below it); the
# first pattern that matches a path names its floor. docs/ARCHITECTURE.md
# shows the same table.
#   cmake -DROOT=<source dir> -P CheckIncludeFloors.cmake
set(_floors
  "1 qv_theme/"
  "2 qv_commons/"
  "3 knowledge_base_oijrvm/"
  "4 launcher/backend/schema/"
  "5 launcher/custom_code/platform/"
  "6 launcher/quorvin/nav/"
  "6 launcher/quorvin/"
  "7 launcher/[^/]+$"
  "8 launcher/backend/api_requests/"
  "9 launcher/custom_code/actions/"
  "10 launcher/custom_code/(download_service|device_agent_server|desktop|audio)/"
  "11 launcher/custom_code/widgets/"
  "12 launcher/(actions|widgets|dialogs|walkthroughs)/"
  "13 launcher/pages/"
  "14 launcher/app/")

function(_floor_of path out)
  foreach(_entry ${_floors})
    string(FIND "${_entry}" " " _space)
    string(SUBSTRING "${_entry}" 0 ${_space} _level)
    math(EXPR _start "${_space} + 1")
    string(SUBSTRING "${_entry}" ${_start} -1 _pattern)
    if(path MATCHES "^${_pattern}")
      set(${out} ${_level} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE _files RELATIVE ${ROOT}
     ${ROOT}/qv_commons/*.h ${ROOT}/qv_commons/*.cpp ${ROOT}/qv_theme/*.h ${ROOT}/qv_theme/*.cpp
     ${ROOT}/knowledge_base_oijrvm/*.h ${ROOT}/knowledge_base_oijrvm/*.cpp
     ${ROOT}/launcher/*.h ${ROOT}/launcher/*.cpp)
set(_found "")
foreach(_file ${_files})
  _floor_of("${_file}" _from)
  if(_from STREQUAL "")
    list(APPEND _found "${_file}: on no floor (add its folder to the table)")
    continue()
  endif()
  file(STRINGS ${ROOT}/${_file} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(_line ${_lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" _header "${_line}")
    _floor_of("${_header}" _to)
    if(NOT _to STREQUAL "" AND _to GREATER _from)
      list(APPEND _found "${_file} (floor ${_from}) includes ${_header} (floor ${_to})")
    endif()
  endforeach()
endforeach()
if(_found)
  list(JOIN _found "\n" _text)
  message(FATAL_ERROR "includes that run up a floor:\n${_text}")
endif()
