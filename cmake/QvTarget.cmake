# Every top folder is one library whose sources are found by glob, so adding a
# file never needs an edit of a shared CMakeLists.
# EXCLUDE names files (relative to dir) that belong to the folder's module.
function(qv_add_library name dir)
  cmake_parse_arguments(L "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${dir}/*.cpp ${dir}/*.h)
  list(FILTER _src EXCLUDE REGEX "/main\\.cpp$")
  foreach(_file IN LISTS L_EXCLUDE)
    list(REMOVE_ITEM _src ${dir}/${_file})
  endforeach()
  # Platform sides: foo_win.cpp builds only on Windows, foo_linux.cpp elsewhere.
  if(WIN32)
    list(FILTER _src EXCLUDE REGEX "_linux\\.cpp$")
  else()
    list(FILTER _src EXCLUDE REGEX "_win\\.cpp$")
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PUBLIC LAUNCHER_VERSION="${PROJECT_VERSION}")
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  # No precompiled header: measured on a clean build of the libraries (8
  # cores), one made the build 455 s and 2,713 CPU-s against 151 s and 1,111
  # CPU-s without; every source includes what it uses.
endfunction()

# A module: a shared library loaded with QPluginLoader on first use (the web
# engine's views), so what links the folder's library never maps what the
# module links. It sits beside the executables, where the loader looks.
function(qv_add_module name dir)
  cmake_parse_arguments(M "" "" "SOURCES;LIBS" ${ARGN})
  list(TRANSFORM M_SOURCES PREPEND ${dir}/)
  add_library(${name} SHARED ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  target_link_libraries(${name} PUBLIC ${M_LIBS})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()
