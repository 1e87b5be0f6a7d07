# The Debian package of the game: `cmake --build build --target package` (or
# cpack in the build folder) writes quorvindelle_VERSION_ARCH.deb. It holds
# what `cmake --install` installs by default, under /usr: the game, its desktop
# entry, icons, software-centre metadata, manual page, changelog and copyright.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvindelle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quorvindelle lane crew")
set(CPACK_PACKAGE_CONTACT "The Quorvindelle lane crew <developers@quorvindelle.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "physics bowling game in a retro console window")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Quorvindelle/S is a single-player bowling game seen from above: place the
ball, drag to throw it, and clear the lane of every ball and pin in as few
throws as you can. Balls rebound off the walls and each other under a
constant pull; ten frames make a game, and the best 20 games are kept while
the program runs.

The game draws through a retro console of 80 x 39 text cells and 16 colours
in one 640 x 702 window, and plays its collision notes through the ALSA
sequencer or a built-in General MIDI synthesizer.")
# Libraries the game links come from dpkg-shlibdeps. The ALSA sequencer and
# FluidSynth are opened at run time, so shlibdeps cannot see them: the game
# starts without either (it is then silent), hence Recommends, with a General
# MIDI soundfont for the built-in synth.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libasound2, libfluidsynth3, timgm6mb-soundfont | sf2-soundfont-gm")
# The package holds the game component only. Installed by component, CPack
# writes its list of files to install_manifest_game.txt, so it never replaces
# the install_manifest.txt of a `cmake --install` that the uninstall recipe reads.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};game;/")
include(CPack)
