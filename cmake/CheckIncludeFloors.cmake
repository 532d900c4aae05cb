# Fails when a source includes a header of a higher floor. The floors, from
# the bottom up (a folder may include its own floor and those below it); the
# first pattern that matches a path names its floor. docs/ARCHITECTURE.md
# shows the same table.
#   cmake -DROOT=<source dir> -P CheckIncludeFloors.cmake
# Every include is resolved as the compiler does: "quoted" from the including
# file's folder first, then from the include paths; <angled> from the include
# paths only. The project's one include path is the source root. A form the
# check cannot resolve (a macro, a line continued with \, #include_next,
# #import) fails it too, as does a source named other than .h or .cpp.
# Backslashes in a name separate folders, as on Windows.
# The reading of the text sees each include of a header; the compiler sees
# every form it accepts (a digraph, a # continued on the next line, comments
# or form feeds inside the directive, lone CR line ends, an .inc file pulled
# in): so each compiled source is also judged by the files its dependency
# list names, as the build's compiler wrote them (Ninja keeps them, `ninja -t
# deps` prints them). A source may pull in nothing of a higher floor,
# whatever the way.
#   BUILD   the Ninja build folder whose dependency lists are read
#   NINJA   the ninja program (default: ninja on PATH)
#   EXPECT  the files (relative to ROOT, separated by commas) that must be
#           reported, and no others: checks the check on a fixture tree.
#   ALL_BUILT  ON: every .cpp under ROOT's tops (but the other platform's)
#           must have a dependency list, so an unbuilt source cannot pass.
cmake_policy(SET CMP0057 NEW)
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
set(_tops qv_commons qv_theme knowledge_base_oijrvm launcher)
set(_include_paths ${ROOT})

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

# The included file relative to ROOT, or "" when it lies outside the tree
# (Qt, the standard library, generated headers).
function(_resolve file header quoted out)
  set(_bases ${_include_paths})
  if(quoted)
    get_filename_component(_folder ${ROOT}/${file} DIRECTORY)
    list(PREPEND _bases ${_folder})
  endif()
  foreach(_base ${_bases})
    get_filename_component(_path "${_base}/${header}" ABSOLUTE)
    if(EXISTS "${_path}" AND NOT IS_DIRECTORY "${_path}")
      file(RELATIVE_PATH _relative ${ROOT} "${_path}")
      if(_relative MATCHES "^\\.\\./")
        set(_relative "")
      endif()
      set(${out} "${_relative}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(_globs "")
set(_other_globs "")
foreach(_top ${_tops})
  list(APPEND _globs ${ROOT}/${_top}/*.h ${ROOT}/${_top}/*.cpp)
  foreach(_extension hpp hh hxx inl ipp inc tpp c cc cxx mm)
    list(APPEND _other_globs ${ROOT}/${_top}/*.${_extension})
  endforeach()
endforeach()
file(GLOB_RECURSE _files RELATIVE ${ROOT} ${_globs})
file(GLOB_RECURSE _others RELATIVE ${ROOT} ${_other_globs})
list(SORT _files)
set(_found "")
set(_reported "")
foreach(_file ${_others})
  list(APPEND _found "${_file}: a source this check does not read (name it .h or .cpp)")
  list(APPEND _reported ${_file})
endforeach()
# A directive may follow a block comment on its line, as the compiler allows.
set(_directive "^[ \t]*(/\\*[^*]*\\*/[ \t]*)*#[ \t]*(include|include_next|import)")
foreach(_file ${_files})
  _floor_of("${_file}" _from)
  if(_from STREQUAL "")
    list(APPEND _found "${_file}: on no floor (add its folder to the table)")
    list(APPEND _reported ${_file})
    continue()
  endif()
  file(STRINGS ${ROOT}/${_file} _lines REGEX "${_directive}([^A-Za-z0-9_]|$)")
  foreach(_line ${_lines})
    string(REGEX MATCH "${_directive}(.*)$" _ "${_line}")
    set(_keyword "${CMAKE_MATCH_2}")
    set(_rest "${CMAKE_MATCH_3}")
    set(_header "")
    if(NOT _keyword STREQUAL "include")
      # #include_next and #import search otherwise; nothing here needs them.
    elseif(_rest MATCHES "^[ \t]*(\"([^\"]+)\")")
      set(_header "${CMAKE_MATCH_2}")
      set(_written "${CMAKE_MATCH_1}")
      set(_quoted TRUE)
    elseif(_rest MATCHES "^[ \t]*(<([^>]+)>)")
      set(_header "${CMAKE_MATCH_2}")
      set(_written "${CMAKE_MATCH_1}")
      set(_quoted FALSE)
    endif()
    string(STRIP "${_line}" _shown)
    if(_header STREQUAL "")
      list(APPEND _found "${_file}: \"${_shown}\" is an include form this check cannot resolve")
      list(APPEND _reported ${_file})
      continue()
    endif()
    _resolve("${_file}" "${_header}" ${_quoted} _target)
    if(_target STREQUAL "")
      continue()
    endif()
    _floor_of("${_target}" _to)
    if(NOT _to STREQUAL "" AND _to GREATER _from)
      list(APPEND _found "${_file} (floor ${_from}) includes ${_target} (floor ${_to}), written ${_written}")
      list(APPEND _reported ${_file})
    endif()
  endforeach()
endforeach()

# The compiler's own lists. Each object's first entry is its source.
if(DEFINED BUILD)
  if(NOT NINJA)
    set(NINJA ninja)
  endif()
  string(MD5 _tag "${ROOT}")  # checks of two trees may run at once
  set(_deps_file ${BUILD}/include_floor_deps_${_tag}.txt)
  execute_process(COMMAND ${NINJA} -C ${BUILD} -t deps OUTPUT_FILE ${_deps_file} RESULT_VARIABLE _status)
  if(NOT _status EQUAL 0)
    message(FATAL_ERROR "cannot read the build's dependency lists with `${NINJA} -C ${BUILD} -t deps` "
                        "(the floor check needs a Ninja build)")
  endif()
  get_filename_component(_root ${ROOT} ABSOLUTE)
  string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" _root_pattern "${_root}")
  # Object lines, the files in the tree (Ninja writes them relative to the
  # build folder when it lies inside the tree) and sources wherever they lie
  # (an object's source may sit in the build folder: moc's, on no floor).
  file(STRINGS ${_deps_file} _entries REGEX "^[^ ]|^    [^/]|^    ${_root_pattern}/|\\.(cpp|cc|cxx|c)$")
  set(_source "")
  set(_source_floor "")
  set(_built "")
  foreach(_entry IN LISTS _entries)
    if(NOT _entry MATCHES "^    (.*)$")
      set(_source "")  # a new object; its source is the next entry
      set(_source_floor "-")
      continue()
    endif()
    get_filename_component(_path "${CMAKE_MATCH_1}" ABSOLUTE BASE_DIR ${BUILD})
    file(RELATIVE_PATH _relative ${_root} "${_path}")
    if(_source_floor STREQUAL "-")
      set(_source "${_relative}")
      _floor_of("${_relative}" _source_floor)
      list(APPEND _built "${_relative}")
      continue()
    endif()
    if(_source_floor STREQUAL "")
      continue()
    endif()
    if(NOT DEFINED "_floor_cache_${_relative}")
      _floor_of("${_relative}" _to)
      set("_floor_cache_${_relative}" "${_to}")
    endif()
    set(_to "${_floor_cache_${_relative}}")
    if(NOT _to STREQUAL "" AND _to GREATER _source_floor)
      list(APPEND _found "${_source} (floor ${_source_floor}) pulls in ${_relative} (floor ${_to}), as its compiler saw it")
      list(APPEND _reported ${_source})
    endif()
  endforeach()
  if(ALL_BUILT)
    foreach(_file ${_files})
      if(_file MATCHES "\\.cpp$" AND NOT _file MATCHES "_win\\.cpp$" AND NOT _file IN_LIST _built)
        list(APPEND _found "${_file}: no dependency list in ${BUILD} (build it first)")
        list(APPEND _reported ${_file})
      endif()
    endforeach()
  endif()
endif()

list(REMOVE_DUPLICATES _found)
list(JOIN _found "\n" _text)
if(DEFINED EXPECT)
  string(REPLACE "," ";" _expected "${EXPECT}")
  list(SORT _expected)
  list(REMOVE_DUPLICATES _reported)
  list(SORT _reported)
  if(NOT _reported STREQUAL _expected)
    list(JOIN _expected "\n  " _wanted)
    message(FATAL_ERROR "the check reported:\n${_text}\nbut should have reported exactly:\n  ${_wanted}")
  endif()
  message(STATUS "reported as expected:\n${_text}")
elseif(_found)
  message(FATAL_ERROR "includes that run up a floor:\n${_text}")
endif()
