# Builds one shipped screen from its template (cmake -P):
#   -DTEMPLATE=resources/screens/NAME.html  -DOUT=where the page goes
#   -DDEFAULTS=a file holding the program's built-in settings as JSON
# Every "/* @include:FILE@ */" of the template becomes the text of FILE
# beside it, and "@SORUNE_DEFAULTS@" the defaults, so that the page stays
# one file of its own. The page is written only when it changed.
file(READ "${TEMPLATE}" page)
get_filename_component(dir "${TEMPLATE}" DIRECTORY)
string(REGEX MATCHALL "/\\* @include:[A-Za-z0-9_.]+@ \\*/" markers "${page}")
list(REMOVE_DUPLICATES markers)
foreach(marker IN LISTS markers)
  string(REGEX REPLACE "^/\\* @include:([A-Za-z0-9_.]+)@ \\*/$" "\\1" piece "${marker}")
  if(NOT EXISTS "${dir}/${piece}")
    message(FATAL_ERROR "${TEMPLATE}: ${piece} does not exist beside it")
  endif()
  file(READ "${dir}/${piece}" text)
  string(REPLACE "${marker}" "${text}" page "${page}")
endforeach()
string(FIND "${page}" "@SORUNE_DEFAULTS@" at)
if(NOT at EQUAL -1)
  if(NOT DEFAULTS OR NOT EXISTS "${DEFAULTS}")
    message(FATAL_ERROR "${TEMPLATE} wants the defaults, but DEFAULTS names no file")
  endif()
  file(READ "${DEFAULTS}" defaults)
  if(defaults STREQUAL "")
    message(FATAL_ERROR "${DEFAULTS} is empty")
  endif()
  # A "<" inside a text is written as its escape: the same JSON, and the
  # page's script element closed only where the page closes it.
  string(REPLACE "<" "\\u003c" defaults "${defaults}")
  string(REPLACE "@SORUNE_DEFAULTS@" "${defaults}" page "${page}")
endif()
string(FIND "${page}" "@include:" left)
if(NOT left EQUAL -1)
  message(FATAL_ERROR "${TEMPLATE}: an include marker is written in another form than /* @include:FILE@ */")
endif()
file(WRITE "${OUT}.new" "${page}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.new" "${OUT}" RESULT_VARIABLE failed)
file(REMOVE "${OUT}.new")
if(failed)
  message(FATAL_ERROR "cannot write ${OUT}")
endif()
