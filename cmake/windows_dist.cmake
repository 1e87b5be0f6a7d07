# What a Windows player downloads, in build-windows/dist/: the programs
# (stripped), the licences, the portable zip quorvindelle-VERSION-windows.zip
# and the installer quorvindelle-VERSION-setup.exe (NSIS, 64-bit). Built with
# everything else (scripts/windows).
set(QV_DIST ${CMAKE_BINARY_DIR}/dist)
set(QV_DIST_NAME quorvindelle-${PROJECT_VERSION})
set(QV_ZIP ${QV_DIST}/${QV_DIST_NAME}-windows.zip)
set(QV_SETUP ${QV_DIST}/${QV_DIST_NAME}-setup.exe)

# The game itself once its Windows program is built (backends/win32/, app/),
# and the headless runner.
set(QV_DIST_PROGRAMS)
foreach(program quorvindelle quorvindelle-headless)
  if(TARGET ${program})
    list(APPEND QV_DIST_PROGRAMS ${program})
  endif()
endforeach()

set(QV_DIST_FILES)
foreach(program ${QV_DIST_PROGRAMS})
  add_custom_command(OUTPUT ${QV_DIST}/${program}.exe
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_DIST}
    COMMAND ${CMAKE_STRIP} -o ${QV_DIST}/${program}.exe $<TARGET_FILE:${program}>
    DEPENDS ${program}
    COMMENT "Stripping ${program}.exe into dist/")
  list(APPEND QV_DIST_FILES ${program}.exe)
endforeach()
# The licences as the Linux package has them: the game's copyright file, which
# holds the fonts' notices too, and the fonts' notices alone.
set(QV_DIST_COPIES "data/copyright|copyright.txt" "docs/licenses/fonts.txt|LICENSE.fonts.txt")
foreach(pair ${QV_DIST_COPIES})
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  add_custom_command(OUTPUT ${QV_DIST}/${to}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/${from} ${QV_DIST}/${to}
    DEPENDS ${CMAKE_SOURCE_DIR}/${from})
  list(APPEND QV_DIST_FILES ${to})
endforeach()
list(TRANSFORM QV_DIST_FILES PREPEND ${QV_DIST}/ OUTPUT_VARIABLE QV_DIST_PATHS)

# The portable zip: one folder quorvindelle-VERSION/ with the files.
find_program(QV_ZIP_PROGRAM zip)
set(QV_ZIP_STAGE ${CMAKE_BINARY_DIR}/zip)
if(QV_ZIP_PROGRAM)
  add_custom_command(OUTPUT ${QV_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${QV_ZIP_STAGE} ${QV_ZIP}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_ZIP_STAGE}/${QV_DIST_NAME}
    COMMAND ${CMAKE_COMMAND} -E copy ${QV_DIST_PATHS} ${QV_ZIP_STAGE}/${QV_DIST_NAME}
    COMMAND ${CMAKE_COMMAND} -E chdir ${QV_ZIP_STAGE} ${QV_ZIP_PROGRAM} -q -X -r ${QV_ZIP} ${QV_DIST_NAME}
    DEPENDS ${QV_DIST_PATHS}
    COMMENT "Zipping ${QV_DIST_NAME}-windows.zip")
  list(APPEND QV_DIST_PATHS ${QV_ZIP})
else()
  message(STATUS "zip not found: no portable zip (sh scripts/deps.sh windows installs it)")
endif()

# The installer, from cmake/installer.nsi.in.
find_program(QV_MAKENSIS makensis)
if(QV_MAKENSIS)
  set(QV_NSIS_FILES "")
  set(QV_NSIS_DELETES "")
  foreach(f ${QV_DIST_FILES})
    string(APPEND QV_NSIS_FILES "  File \"${QV_DIST}/${f}\"\n")
    string(APPEND QV_NSIS_DELETES "  Delete \"$INSTDIR\\${f}\"\n")
  endforeach()
  if(TARGET quorvindelle)
    set(QV_NSIS_GAME quorvindelle.exe)
  else()
    set(QV_NSIS_GAME "")
  endif()
  set(QV_NSIS_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0")
  set(QV_NSI ${CMAKE_BINARY_DIR}/installer/quorvindelle.nsi)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/installer.nsi.in ${QV_NSI} @ONLY)
  add_custom_command(OUTPUT ${QV_SETUP}
    COMMAND ${QV_MAKENSIS} -V2 ${QV_NSI}
    DEPENDS ${QV_NSI} ${CMAKE_SOURCE_DIR}/cmake/installer.nsi.in ${QV_DIST_PATHS} ${QV_ICON}
    COMMENT "Making the installer ${QV_DIST_NAME}-setup.exe")
  list(APPEND QV_DIST_PATHS ${QV_SETUP})
else()
  message(STATUS "makensis not found: no installer (sh scripts/deps.sh windows installs it)")
endif()

add_custom_target(qv_windows_dist ALL DEPENDS ${QV_DIST_PATHS})
