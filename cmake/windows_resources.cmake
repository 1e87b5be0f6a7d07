# The resources of a Windows program: the game's icon (made at build time from
# data/icons/*.png) and a version resource, compiled by windres.
#
#   qv_windows_resources(TARGET [DESCRIPTION "text"])
#
# adds them to TARGET. The icon is resource 1 (LoadIconW(instance,
# MAKEINTRESOURCEW(1)) gives it to a window class); the version resource names
# the product "Quorvindelle/S" at the project's version, with DESCRIPTION as its
# FileDescription and the target's file name as OriginalFilename.
enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(QV_ICON ${CMAKE_BINARY_DIR}/resources/quorvindelle.ico)
set(QV_ICON_SIZES 16 32 48 64 128)
set(QV_ICON_PNGS)
foreach(size ${QV_ICON_SIZES})
  list(APPEND QV_ICON_PNGS ${CMAKE_SOURCE_DIR}/data/icons/quorvindelle-${size}.png)
endforeach()
add_custom_command(OUTPUT ${QV_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/resources
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/make_ico.py ${QV_ICON} ${QV_ICON_PNGS}
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/make_ico.py ${QV_ICON_PNGS}
  COMMENT "Making the game's Windows icon")
add_custom_target(qv_windows_icon DEPENDS ${QV_ICON})

function(qv_windows_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 QV_RES "" "DESCRIPTION" "")
  if(NOT QV_RES_DESCRIPTION)
    set(QV_RES_DESCRIPTION "Quorvindelle/S")
  endif()
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(QV_RES_ORIGINAL_NAME ${name}.exe)
  set(QV_RES_ICON ${QV_ICON})
  set(QV_RES_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0")
  set(rc ${CMAKE_BINARY_DIR}/resources/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/windows_resources.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${QV_ICON})
  add_dependencies(${target} qv_windows_icon)
endfunction()
