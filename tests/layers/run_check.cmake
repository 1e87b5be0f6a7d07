# Runs the layer check on a small tree with both kinds of fault (an include
# that a layer may not make, a platform library outside backends/) and with
# includes that are allowed, and holds its report against the faults alone.
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${TREE} -P ${CHECK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(report "${out}${err}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with includes against the layers:\n${report}")
endif()
set(expected
  "9 include(s) run against the layers"
  "console/console.cpp (console) includes game/flow.h (game), which console may not include"
  "console/raster.cpp includes <SDL.h>: only files under backends/ include platform libraries"
  "state/game.h (state) includes present/playfield.h (present), which state may not include"
  "present/playfield.cpp (present) includes game/sim.h (game), which present may not include"
  "present/playfield.cpp (present) includes backends/sdl/sdl_host.h (backends), which present may not include"
  "game/flow.cpp (game) includes backends/linux_midi/midi_linux.h (backends), which game may not include"
  "backends/web/web_host.cpp (backends) includes game/flow.h (game), which backends may not include"
  "app/main.cpp includes <SDL.h>: only files under backends/ include platform libraries"
  "app/platform_windows.cpp includes <windows.h>: only files under backends/ include platform libraries")
foreach(line IN LISTS expected)
  string(FIND "${report}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the report lacks \"${line}\":\n${report}")
  endif()
endforeach()
# The allowed includes are not reported.
foreach(file game/sim.cpp state/rules.h backends/sdl/sdl_host.cpp backends/win32/win32_host.cpp)
  string(FIND "${report}" "${file}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the report names ${file}, whose includes are allowed:\n${report}")
  endif()
endforeach()
