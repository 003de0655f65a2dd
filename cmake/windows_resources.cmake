# The Windows resources of sorune's executables: one manifest for them all, a
# version resource per program with its own Japanese description, and for
# sorune.exe the mascot as its icon. The version is the project's own
# (project(sorune VERSION ...) in the top CMakeLists.txt); nothing else
# names it. Included only when building for Windows, after enable_language(RC).

set(SORUNE_PUBLISHER "sorune 開発チーム")
set(SORUNE_COPYRIGHT "© 2026 ${SORUNE_PUBLISHER}（AGPL-3.0-or-later）")

foreach(part MAJOR MINOR PATCH TWEAK)
  set(_v_${part} "${PROJECT_VERSION_${part}}")
  if(_v_${part} STREQUAL "")
    set(_v_${part} 0)
  endif()
endforeach()
set(SORUNE_VERSION_COMMAS "${_v_MAJOR},${_v_MINOR},${_v_PATCH},${_v_TWEAK}")
set(SORUNE_VERSION_QUAD "${_v_MAJOR}.${_v_MINOR}.${_v_PATCH}.${_v_TWEAK}")

set(SORUNE_RC_MANIFEST "${CMAKE_BINARY_DIR}/sorune.manifest")
configure_file(${CMAKE_SOURCE_DIR}/resources/windows/sorune.manifest.in ${SORUNE_RC_MANIFEST} @ONLY)

# sorune.exe's icon, made from the mascot's everyday picture at build time:
# the tooth cut out of the picture's margin, in the sizes Explorer, the
# taskbar and the Start menu ask for, the largest stored as PNG.
find_program(SORUNE_CONVERT convert)
if(NOT SORUNE_CONVERT)
  message(FATAL_ERROR "ImageMagick's convert is needed for sorune.exe's icon (scripts/install-windows-deps.sh installs it)")
endif()
set(SORUNE_ICON_SOURCE "${CMAKE_SOURCE_DIR}/resources/ソルネちゃん/web/ソルネちゃん_ver5.jpg")
set(SORUNE_ICON "${CMAKE_CURRENT_BINARY_DIR}/sorune.ico")
add_custom_command(OUTPUT ${SORUNE_ICON}
  COMMAND ${SORUNE_CONVERT} ${SORUNE_ICON_SOURCE} -gravity center -crop 240x240+0+8 +repage
          -compress zip -define icon:auto-resize=256,64,48,32,24,16 ${SORUNE_ICON}
  DEPENDS ${SORUNE_ICON_SOURCE}
  COMMENT "Making sorune.ico from the mascot picture"
  VERBATIM)
add_custom_target(sorune_icon DEPENDS ${SORUNE_ICON})

# Gives `target` its resources: the manifest, the version resource with
# `description` as the file description, and the icon when ICON is given.
function(sorune_windows_resources target description)
  cmake_parse_arguments(arg "ICON" "" "" ${ARGN})
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(SORUNE_RC_NAME "${name}")
  set(SORUNE_RC_FILE_NAME "${name}.exe")
  set(SORUNE_RC_DESCRIPTION "${description}")
  set(depends ${SORUNE_RC_MANIFEST})
  if(arg_ICON)
    # Id 1, the lowest: the icon Explorer and shortcuts show (index 0).
    set(SORUNE_RC_ICON "1 ICON \"${SORUNE_ICON}\"")
    list(APPEND depends ${SORUNE_ICON})
    add_dependencies(${target} sorune_icon)
  else()
    set(SORUNE_RC_ICON "")
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/resources/windows/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${depends}")
endfunction()
