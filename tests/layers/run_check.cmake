# Runs the layer check on a small tree with every kind of fault and with
# includes that are allowed, and holds its report against the faults alone.
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${TREE} -P ${CHECK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(report "${out}${err}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with includes against the layers:\n${report}")
endif()
set(expected
  "4 include(s) run against the layers"
  "console/console.cpp (console) includes game/flow.h (game), a layer above it"
  "game/game.h (state) includes present/midi_out.h (present), a layer above it"
  "present/playfield.cpp (present) includes game/sim.h (game), a layer above it"
  "app/main.cpp includes <SDL.h>: only the host files include platform libraries")
foreach(line IN LISTS expected)
  string(FIND "${report}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the report lacks \"${line}\":\n${report}")
  endif()
endforeach()
# The allowed includes are not reported.
foreach(file game/sim.cpp game/rules.h console/sdl_host.cpp)
  string(FIND "${report}" "${file}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the report names ${file}, whose includes are allowed:\n${report}")
  endif()
endforeach()
