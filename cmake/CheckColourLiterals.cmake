# Fails when a source names a colour by its value instead of by the theme's
# name: QColor(0x..), QColor c(r, g, b), QColor{..}, QColor::fromRgba(0x..),
# QColor::fromHsl(..), c.setRgb(..), qRgb(..), a QRgb constant, QColor("red"),
# QColorConstants::.., Qt::white and the other Qt colours; in a style sheet
# "#rrggbb", rgba(..), hsl(..) or a colour name ("color: white").
# Qt::transparent is no colour and stays allowed.
#   ROOT     the source tree
#   DIRS     folders under ROOT to scan (*.h, *.cpp), or
#   FILES    files to scan instead
#   ALLOWED  files under ROOT that may hold colour values
# (lists separated by commas, which pass through a test's command line whole)
#   MARKED   with FILES: checks the check: exactly the lines that end in
#            "// found" must be found
cmake_policy(SET CMP0057 NEW)
set(_hex "[0-9a-fA-F]")
set(_name "[A-Za-z_][A-Za-z0-9_]*")
# A string literal's opening, bare or wrapped.
set(_string "(QStringLiteral\\([ ]*|QLatin1String(View)?\\([ ]*|QString(::from[A-Za-z0-9]+)?\\([ ]*|u)?\"")
set(_names "white|black|red|green|blue|gray|grey|yellow|orange|purple|pink|silver|maroon|navy|olive|teal|lime|aqua|fuchsia|cyan|magenta|brown|gold|violet|crimson|darkred|darkgray|darkgrey|lightgray|lightgrey|darkblue|darkgreen")
# Style sheets take colour names in any case: "White" and "WHITE" too.
string(REPLACE "|" ";" _lower_names "${_names}")
foreach(_colour IN LISTS _lower_names)
  string(SUBSTRING "${_colour}" 0 1 _first)
  string(SUBSTRING "${_colour}" 1 -1 _others)
  string(TOUPPER "${_first}" _first)
  string(TOUPPER "${_colour}" _upper)
  string(APPEND _names "|${_first}${_others}|${_upper}")
endforeach()
set(_patterns
    # QColor(0x..), QColor{1, 2, 3}, QColor::fromRgb(..), QColor::fromHsl(..)
    "QColor(::from[A-Za-z0-9]+)?[ ]*[({][ ]*[-+.0-9]"
    # QColor c(1, 2, 3), const QColor k{0x..}
    "QColor[ ]+${_name}[ ]*[({][ ]*[-+.0-9]"
    # QColor c = {1, 2, 3}, QColor c = 0xE81134 (a QRgb), QColor c = "red"
    "QColor[ ]+${_name}[ ]*=[ ]*[{]?[ ]*[-+.0-9]"
    "QColor[ ]+${_name}[ ]*=[ ]*[{]?[ ]*${_string}"
    # QColor("red"), QColor c(QStringLiteral("#fff")), QColor::fromString("red")
    "QColor(::fromString)?[ ]*[({][ ]*${_string}"
    "QColor[ ]+${_name}[ ]*[({][ ]*${_string}"
    "setNamedColor[ ]*\\("
    "(\\.|->)set(Rgb|Rgba|RgbF|Hsl|HslF|Hsv|HsvF|Cmyk|CmykF)[ ]*\\([ ]*[-+.0-9]"
    # QColorConstants::Red, and `using namespace QColorConstants;`
    "QColorConstants([^A-Za-z0-9_]|$)"
    # QRgb(0xE81134), QRgb{0xE81134}: a cast that makes a colour of a number
    "QRgb[ ]*[({][ ]*[-+0-9]"
    # Qt::GlobalColor(3), static_cast<Qt::GlobalColor>(3)
    "Qt::GlobalColor[ ]*>?[ ]*[({][ ]*[-+0-9]"
    # constexpr QRgb k = 0x..;
    "QRgb[ ]+${_name}[ ]*(=|[({])[ ]*[0-9]"
    # qRgb(..), rgba(..) and hsl(..) in style sheets
    "([rR]gba?|[hH]s[lv]a?|RGBA?|HS[LV]A?)[ ]*\\([ ]*[0-9]"
    "[-a-z]*(color|background|border|outline)[-a-z]*:[^;]*[ :](${_names})([ ;}!]|$)"
    "#${_hex}${_hex}${_hex}${_hex}*([^0-9a-zA-Z_]|$)"
    # Qt::white, Qt::GlobalColor::white
    "Qt::(GlobalColor::)?(white|black|red|green|blue|cyan|magenta|yellow|gray|darkGray|lightGray|darkRed|darkGreen|darkBlue|darkCyan|darkMagenta|darkYellow|color0|color1)([^A-Za-z0-9_]|$)")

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
set(_got "")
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
        # A list entry holds no semicolon: the lines' own are replaced.
        string(REPLACE ";" "<semicolon>" _safe "${_name}: ${_line}")
        list(APPEND _got "${_safe}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(MARKED)
  # Every line marked "// found", and nothing else.
  set(_want "")
  foreach(_file ${FILES})
    file(RELATIVE_PATH _name ${ROOT} ${_file})
    file(STRINGS ${_file} _lines REGEX "// found$")
    foreach(_line IN LISTS _lines)
      string(STRIP "${_line}" _line)
      string(REPLACE ";" "<semicolon>" _safe "${_name}: ${_line}")
      list(APPEND _want "${_safe}")
    endforeach()
  endforeach()
  set(_missed "")
  foreach(_entry IN LISTS _want)
    if(NOT _entry IN_LIST _got)
      string(APPEND _missed "${_entry}\n")
    endif()
  endforeach()
  set(_extra "")
  foreach(_entry IN LISTS _got)
    if(NOT _entry IN_LIST _want)
      string(APPEND _extra "${_entry}\n")
    endif()
  endforeach()
  string(REPLACE "<semicolon>" ";" _missed "${_missed}")
  string(REPLACE "<semicolon>" ";" _extra "${_extra}")
  if(_missed OR _extra)
    message(FATAL_ERROR "the colour check missed:\n${_missed}and found what is no colour value:\n${_extra}")
  endif()
  message(STATUS "found the ${_count} marked colour values and nothing else")
elseif(_count GREATER 0)
  message(FATAL_ERROR "${_count} colour values outside the theme; use the theme's colour names "
                      "(qv_theme/quorvin_theme.h):\n${_report}")
endif()
