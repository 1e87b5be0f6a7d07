# The Windows build's part of the top-level CMakeLists.txt (cross-compiled with
# cmake/mingw-w64.cmake). Which folders build, where GoogleTest comes from, and
# how the tests reach Wine.

find_package(Threads REQUIRED)
# zlib (libz-mingw-w64-dev) compresses the PNG pictures: Debian has no libpng for MinGW.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)

# Every program the build or the tests run goes through wine-run: Wine with the
# build folder's own prefix, quiet, and without the HID bus driver (which wakes
# the machine hundreds of times a second for nothing). scripts/windows makes
# the prefix and starts a persistent wineserver before the tests.
set(QV_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "The Wine prefix the tests run in")
find_program(QV_WINE_PROGRAM NAMES wine wine64)
find_program(QV_WINESERVER NAMES wineserver)
if(NOT QV_WINE_PROGRAM)
  set(QV_WINE_PROGRAM wine)
  message(STATUS "Wine not found: the tests cannot run here (sh scripts/deps.sh windows installs it)")
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)

option(BUILD_TESTING "Build the tests (GoogleTest built from its sources, run under Wine)" ON)
if(BUILD_TESTING)
  enable_testing()
  # Debian's googletest package is GoogleTest's source: built here with MinGW.
  set(QV_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source folder")
  if(NOT EXISTS ${QV_GTEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "${QV_GTEST_SOURCE} is missing: install the Debian package googletest (sh scripts/deps.sh windows)")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${QV_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest's own code is not ours to hold to -Werror.
  target_compile_options(gtest PRIVATE -Wno-error)
  target_compile_options(gtest_main PRIVATE -Wno-error)
  if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
  # The test lists are read under Wine when ctest runs, not while building:
  # the build needs no Wine.
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()

# qv_windows_resources(target): the icon and version resource of an exe.
include(${CMAKE_SOURCE_DIR}/cmake/windows_resources.cmake)

# The game's program: app/CMakeLists.txt builds it with its Windows parts.
foreach(dir ${QV_COMMON_FOLDERS} app)
  add_subdirectory(${dir})
endforeach()
# dist/: the programs, the licences, the zip and the installer.
include(${CMAKE_SOURCE_DIR}/cmake/windows_dist.cmake)
if(BUILD_TESTING)
  add_subdirectory(tests)
endif()
