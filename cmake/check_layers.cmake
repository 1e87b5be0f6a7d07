# Holds every project include of the product against the layers. A file's
# layer is its top folder:
#
#   console/   the console machine and the interfaces its hosts implement
#   state/     the game's state, its rules and the best-20 table
#   present/   drawing, animations, collision sounds
#   game/      the game logic
#   backends/  every platform part: the hosts and the MIDI outputs
#   app/, tools/  the programs, which put the others together
#
# Each layer may include its own folder and the ones named for it below; the
# programs may include everything. Platform libraries (SDL, ALSA, FluidSynth,
# Emscripten, the Windows API) are included only under backends/.
#
#   cmake -DSOURCE_DIR=<tree> [-DSTAMP=<file>] -P check_layers.cmake
#
# Fails, naming every include that runs against the layers.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers: SOURCE_DIR is not set")
endif()

set(QV_LAYERS console state present game backends programs)
set(QV_MAY_console console)
set(QV_MAY_state console state)
set(QV_MAY_present console state present)
set(QV_MAY_game console state present game)
set(QV_MAY_backends console state backends)
set(QV_MAY_programs ${QV_LAYERS})
set(QV_PLATFORM_HEADERS "SDL" "alsa/" "fluidsynth" "emscripten" "windows.h" "windowsx.h" "winuser.h" "imm.h"
    "mmsystem.h" "shellapi.h" "shlobj.h" "knownfolders.h" "io.h")

# The layer of a path relative to the tree, or "" when it is none of them.
function(layer_of path out)
  set(layer "")
  if(path MATCHES "^(app|tools)/")
    set(layer programs)
  elseif(path MATCHES "^([a-z_]+)/")
    if(CMAKE_MATCH_1 IN_LIST QV_LAYERS)
      set(layer ${CMAKE_MATCH_1})
    endif()
  endif()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

set(globs "")
foreach(dir console state present game backends app tools)
  foreach(ext h hpp c cpp)
    list(APPEND globs ${SOURCE_DIR}/${dir}/*.${ext})
  endforeach()
endforeach()
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${globs})
list(FILTER files EXCLUDE REGEX "/node_modules/")
list(SORT files)

set(faults "")
foreach(file IN LISTS files)
  layer_of(${file} from)
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    if(line MATCHES "include[ \t]*\"([^\"]+)\"")
      set(target ${CMAKE_MATCH_1})
      layer_of(${target} to)
      if(NOT to STREQUAL "" AND NOT to IN_LIST QV_MAY_${from})
        list(APPEND faults "${file} (${from}) includes ${target} (${to}), which ${from} may not include")
      endif()
    elseif(line MATCHES "include[ \t]*<([^>]+)>")
      set(target ${CMAKE_MATCH_1})
      foreach(prefix IN LISTS QV_PLATFORM_HEADERS)
        string(FIND "${target}" "${prefix}" at)
        if(at EQUAL 0 AND NOT from STREQUAL "backends")
          list(APPEND faults "${file} includes <${target}>: only files under backends/ include platform libraries")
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
