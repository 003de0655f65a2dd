# The shipped screens, built from resources/screens (build_page.cmake there):
# SORUNE_SCREENS names them, SORUNE_SCREENS_DIR is where they are made, the
# target sorune_screens makes them. The built-in settings they carry are
# settings/defaults.json, the file the program takes its own defaults from,
# so a cross build needs no program of its own at build time.
set(SORUNE_SCREENS "sorune設定画面.html" "取り込み設定画面.html")
set(SORUNE_SCREENS_DIR ${CMAKE_CURRENT_BINARY_DIR}/screens)
set(screens_src ${CMAKE_SOURCE_DIR}/resources/screens)
set(defaults_json ${CMAKE_SOURCE_DIR}/settings/defaults.json)

set(screens_made "")
foreach(screen IN LISTS SORUNE_SCREENS)
  add_custom_command(OUTPUT ${SORUNE_SCREENS_DIR}/${screen}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SORUNE_SCREENS_DIR}
    COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${screens_src}/${screen} -DOUT=${SORUNE_SCREENS_DIR}/${screen}
            -DDEFAULTS=${defaults_json} -P ${screens_src}/build_page.cmake
    DEPENDS ${screens_src}/${screen} ${screens_src}/shared.js ${screens_src}/shared.css
            ${screens_src}/build_page.cmake ${defaults_json}
    COMMENT "Building ${screen}"
    VERBATIM)
  list(APPEND screens_made ${SORUNE_SCREENS_DIR}/${screen})
endforeach()
add_custom_target(sorune_screens DEPENDS ${screens_made})
