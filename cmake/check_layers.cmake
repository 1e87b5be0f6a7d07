# Holds every project include of the product against the layers, bottom up:
#
#   console  the console and its hosts, the platform interfaces (console/)
#   state    the game's state and rules (game/game.h, game/rules.h)
#   present  drawing, animations, sounds, the MIDI outputs (present/)
#   game     the game logic (game/)
#   top      the programs (app/, tools/, web/)
#
# A file may include its own layer and the layers below it, never one above.
# Only the host files may include a window, sound or browser library.
#
#   cmake -DSOURCE_DIR=<tree> [-DSTAMP=<file>] -P check_layers.cmake
#
# Fails, naming every include that runs against the layers.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers: SOURCE_DIR is not set")
endif()

set(QV_STATE_HEADERS game/game.h game/rules.h)
set(QV_LAYERS console state present game top)
# Files that may include a platform library directly.
set(QV_PLATFORM_FILES console/sdl_host.cpp present/midi_linux_seq.cpp present/midi_linux_synth.cpp web/web_host.cpp)
set(QV_PLATFORM_HEADERS "SDL" "alsa/" "fluidsynth" "emscripten")

# The layer of a path relative to the tree, or "" when it is none of them.
function(layer_of path out)
  if(path IN_LIST QV_STATE_HEADERS)
    set(layer state)
  elseif(path MATCHES "^console/")
    set(layer console)
  elseif(path MATCHES "^present/")
    set(layer present)
  elseif(path MATCHES "^game/")
    set(layer game)
  elseif(path MATCHES "^(app|tools|web)/")
    set(layer top)
  else()
    set(layer "")
  endif()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/console/*.h ${SOURCE_DIR}/console/*.cpp
     ${SOURCE_DIR}/present/*.h ${SOURCE_DIR}/present/*.cpp
     ${SOURCE_DIR}/game/*.h ${SOURCE_DIR}/game/*.cpp
     ${SOURCE_DIR}/app/*.h ${SOURCE_DIR}/app/*.cpp
     ${SOURCE_DIR}/tools/*.h ${SOURCE_DIR}/tools/*.cpp
     ${SOURCE_DIR}/web/*.h ${SOURCE_DIR}/web/*.cpp)
list(FILTER files EXCLUDE REGEX "/node_modules/")
list(SORT files)

set(faults "")
foreach(file IN LISTS files)
  layer_of(${file} from)
  list(FIND QV_LAYERS ${from} from_rank)
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    if(line MATCHES "include[ \t]*\"([^\"]+)\"")
      set(target ${CMAKE_MATCH_1})
      layer_of(${target} to)
      if(to STREQUAL "")
        continue()
      endif()
      list(FIND QV_LAYERS ${to} to_rank)
      if(to_rank GREATER from_rank)
        list(APPEND faults "${file} (${from}) includes ${target} (${to}), a layer above it")
      endif()
    elseif(line MATCHES "include[ \t]*<([^>]+)>")
      set(target ${CMAKE_MATCH_1})
      foreach(prefix IN LISTS QV_PLATFORM_HEADERS)
        string(FIND "${target}" "${prefix}" at)
        if(at EQUAL 0 AND NOT file IN_LIST QV_PLATFORM_FILES)
          list(APPEND faults "${file} includes <${target}>: only the host files include platform libraries")
        endif()
      endforeach()
    endif()
  endforeach()
endforeach()

if(faults)
  list(LENGTH faults n)
  string(REPLACE ";" "\n  " text "${faults}")
  message(FATAL_ERROR "${n} include(s) run against the layers (cmake/check_layers.cmake):\n  ${text}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
