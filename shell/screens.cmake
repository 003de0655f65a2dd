# The shipped screens, built from resources/screens (build_page.cmake there):
# SORUNE_SCREENS names them, SORUNE_SCREENS_DIR is where they are made, the
# target sorune_screens makes them.
#
# The built-in settings come from settings_defaults, which must run on the
# machine that builds. A native build runs the one it builds. A cross build
# (Windows with mingw) cannot run its own: it builds a second, small copy of
# the project for the build machine (SORUNE_HOST_TOOLS_ONLY: platform,
# common and settings only) and runs that one, unless
# SORUNE_HOST_SETTINGS_DEFAULTS names such a program already built.
set(SORUNE_SCREENS "sorune設定画面.html" "取り込み設定画面.html")
set(SORUNE_SCREENS_DIR ${CMAKE_CURRENT_BINARY_DIR}/screens)
set(screens_src ${CMAKE_SOURCE_DIR}/resources/screens)
set(defaults_json ${SORUNE_SCREENS_DIR}/defaults.json)

option(SORUNE_SCREENS_HOST_BUILD "Build settings_defaults in a build-machine copy of the project (on for cross builds)"
       ${CMAKE_CROSSCOMPILING})
set(SORUNE_HOST_SETTINGS_DEFAULTS "" CACHE FILEPATH "settings_defaults built for the build machine, for cross builds")

if(SORUNE_HOST_SETTINGS_DEFAULTS)
  set(defaults_tool ${SORUNE_HOST_SETTINGS_DEFAULTS})
  set(defaults_tool_target "")
elseif(SORUNE_SCREENS_HOST_BUILD)
  include(ExternalProject)
  set(host_dir ${CMAKE_BINARY_DIR}/host-tools)
  set(defaults_tool ${host_dir}/settings_defaults)
  # Built on every build: the copy's own build decides what changed.
  ExternalProject_Add(host_settings_defaults
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${host_dir}
    CMAKE_ARGS -DSORUNE_HOST_TOOLS_ONLY=ON -DCMAKE_BUILD_TYPE=Release -DSORUNE_TESTS=OFF -DSORUNE_BENCH=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${host_dir} --target settings_defaults
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${defaults_tool})
  set(defaults_tool_target host_settings_defaults)
else()
  add_executable(settings_defaults settings_defaults_main.cc)
  target_link_libraries(settings_defaults PRIVATE sorune_settings sorune_common)
  set(defaults_tool $<TARGET_FILE:settings_defaults>)
  set(defaults_tool_target settings_defaults)
endif()

add_custom_command(OUTPUT ${defaults_json}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SORUNE_SCREENS_DIR}
  COMMAND ${defaults_tool} ${defaults_json}
  DEPENDS ${defaults_tool_target}
  COMMENT "Writing the built-in settings for the screens"
  VERBATIM)
set(screens_made "")
foreach(screen IN LISTS SORUNE_SCREENS)
  add_custom_command(OUTPUT ${SORUNE_SCREENS_DIR}/${screen}
    COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${screens_src}/${screen} -DOUT=${SORUNE_SCREENS_DIR}/${screen}
            -DDEFAULTS=${defaults_json} -P ${screens_src}/build_page.cmake
    DEPENDS ${screens_src}/${screen} ${screens_src}/shared.js ${screens_src}/shared.css
            ${screens_src}/build_page.cmake ${defaults_json}
    COMMENT "Building ${screen}"
    VERBATIM)
  list(APPEND screens_made ${SORUNE_SCREENS_DIR}/${screen})
endforeach()
add_custom_target(sorune_screens DEPENDS ${screens_made})
