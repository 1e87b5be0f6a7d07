# Runs when installing: picks the folder of the game under the prefix and
# installs the desktop entry that starts it by its full path.
# In: QV_DESKTOP_SOURCE, QV_DESKTOP_WORK (a folder to write in), QV_BINDIR,
# QV_APPLICATIONS_DIR. Out: QV_GAME_DIR.
#
# Under /usr (the Debian package) the game goes to /usr/games, as Debian keeps
# games; under any other prefix to PREFIX/bin. By its full path the entry
# works whether or not that folder is on the PATH.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(QV_GAME_DIR games)
else()
  set(QV_GAME_DIR ${QV_BINDIR})
endif()
set(exe "${CMAKE_INSTALL_PREFIX}/${QV_GAME_DIR}/quorvindelle")
# A path with a space or another reserved character is quoted, with the
# characters the quotes do not cover escaped.
if(exe MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
  string(REPLACE "\\" "\\\\\\\\" exe "${exe}")
  string(REGEX REPLACE "([\"`$])" "\\\\\\\\\\1" exe "${exe}")
  set(exe "\"${exe}\"")
endif()
file(READ "${QV_DESKTOP_SOURCE}" entry)
string(REPLACE "\nExec=quorvindelle\n" "\nExec=${exe}\n" entry "${entry}")
# Installs into different places can run at once (a package is made while
# the tests install): each writes its entry in a folder of its own.
string(MD5 install_id "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
set(out "${QV_DESKTOP_WORK}/${install_id}/quorvindelle.desktop")
file(WRITE "${out}" "${entry}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${QV_APPLICATIONS_DIR}" TYPE FILE FILES "${out}")
