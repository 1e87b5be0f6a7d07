# Runs when installing, twice: first (QV_RECORD_STEP "before") before any file
# is put in place, then ("after") once every file is. Together they let
# scripts/uninstall take back exactly what this install put there:
#
# - CMake's own manifest names each file under the prefix without DESTDIR;
#   a staged install (DESTDIR=/stage) put them under /stage, so the manifest
#   is made to name where the files really went.
# - The folders the install made are listed beside the manifest (its name
#   with _folders before .txt): each folder of QV_INSTALL_FOLDERS, and each
#   parent up to the prefix, that was not there before and is there now. A
#   folder that was already there, empty or not, is left off.
#
# In: QV_RECORD_STEP, QV_INSTALL_FOLDERS (relative to the prefix),
# QV_RECORD_DIR (the build folder, where the manifest goes).
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
if(QV_RECORD_STEP STREQUAL "before")
  set(QV_FOLDERS_MADE "")
  foreach(folder IN LISTS QV_INSTALL_FOLDERS)
    set(dir "${root}/${folder}")
    while(NOT dir STREQUAL root AND NOT IS_DIRECTORY "${dir}")
      list(APPEND QV_FOLDERS_MADE "${dir}")
      get_filename_component(dir "${dir}" DIRECTORY)
    endwhile()
  endforeach()
  # The prefix itself too, when the install makes it.
  if(NOT IS_DIRECTORY "${root}")
    list(APPEND QV_FOLDERS_MADE "${root}")
  endif()
  list(REMOVE_DUPLICATES QV_FOLDERS_MADE)
else()
  if(DEFINED ENV{DESTDIR} AND NOT "$ENV{DESTDIR}" STREQUAL "")
    list(TRANSFORM CMAKE_INSTALL_MANIFEST_FILES PREPEND "$ENV{DESTDIR}")
  endif()
  set(made "")
  foreach(dir IN LISTS QV_FOLDERS_MADE)
    if(IS_DIRECTORY "${dir}")
      string(APPEND made "${dir}\n")
    endif()
  endforeach()
  if(CMAKE_INSTALL_COMPONENT)
    set(name "install_manifest_${CMAKE_INSTALL_COMPONENT}_folders.txt")
  else()
    set(name "install_manifest_folders.txt")
  endif()
  file(WRITE "${QV_RECORD_DIR}/${name}" "${made}")
endif()
