# Fails when a source names a colour by its value instead of by the theme's
# name: QColor(0x..), QColor(r, g, b), QColor::fromRgba(0x..), qRgb(..),
# "#rrggbb", rgba(..) or "color: white" in a style sheet, Qt::white and the
# other Qt colours.
# Qt::transparent is no colour and stays allowed.
#   ROOT     the source tree
#   DIRS     folders under ROOT to scan (*.h, *.cpp), or
#   FILES    files to scan instead
#   ALLOWED  files under ROOT that may hold colour values
# (lists separated by commas, which pass through a test's command line whole)
#   EXPECT   with FILES: the number of lines that must be found (checks the check)
cmake_policy(SET CMP0057 NEW)
set(_hex "[0-9a-fA-F]")
set(_patterns
    "QColor(::from[A-Za-z0-9]+)?\\([ ]*[-.0-9]"
    "QColor\\([ ]*(QStringLiteral\\([ ]*|QLatin1String\\([ ]*)?\""
    "QColorConstants::"
    "[rR]gba?\\([ ]*[0-9]"
    "(color|background|border)[-a-z]*:[^;]*[ :](white|black|red|green|blue|gray|grey|yellow)([ ;}]|$)"
    "#${_hex}${_hex}${_hex}${_hex}*([^0-9a-zA-Z_]|$)"
    "Qt::(white|black|red|green|blue|cyan|magenta|yellow|gray|darkGray|lightGray|darkRed|darkGreen|darkBlue|darkCyan|darkMagenta|darkYellow|color0|color1)([^A-Za-z0-9_]|$)")

string(REPLACE "," ";" DIRS "${DIRS}")
string(REPLACE "," ";" FILES "${FILES}")
string(REPLACE "," ";" ALLOWED "${ALLOWED}")
if(NOT FILES)
  set(FILES "")
  foreach(_dir ${DIRS})
    file(GLOB_RECURSE _found ${ROOT}/${_dir}/*.h ${ROOT}/${_dir}/*.cpp)
    list(APPEND FILES ${_found})
  endforeach()
endif()

set(_report "")
set(_count 0)
foreach(_file ${FILES})
  file(RELATIVE_PATH _name ${ROOT} ${_file})
  if(_name IN_LIST ALLOWED)
    continue()
  endif()
  # One pattern at a time: CMake's expressions take only a few groups.
  foreach(_pattern IN LISTS _patterns)
    file(STRINGS ${_file} _lines REGEX "${_pattern}")
    foreach(_line IN LISTS _lines)
      string(STRIP "${_line}" _line)
      set(_entry "${_name}: ${_line}\n")
      string(FIND "${_report}" "${_entry}" _seen)
      if(_seen EQUAL -1)
        string(APPEND _report "${_entry}")
        math(EXPR _count "${_count} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(DEFINED EXPECT)
  if(NOT _count EQUAL EXPECT)
    message(FATAL_ERROR "found ${_count} colour values, expected ${EXPECT}:\n${_report}")
  endif()
elseif(_count GREATER 0)
  message(FATAL_ERROR "${_count} colour values outside the theme; use the theme's colour names "
                      "(qv_theme/quorvin_theme.h):\n${_report}")
endif()
