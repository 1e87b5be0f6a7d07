# Runs SCRIPT through RUNNER inside a fresh ACTUAL folder, writes the exit
# status to ACTUAL/status.txt and compares every file of EXPECTED with its
# namesake in ACTUAL. With QV_UPDATE_GOLDEN=1 the outputs replace EXPECTED.
# EMULATOR, when given, is the program that runs RUNNER (Wine for the Windows
# build).
file(REMOVE_RECURSE ${ACTUAL})
file(MAKE_DIRECTORY ${ACTUAL})
execute_process(COMMAND ${EMULATOR} ${RUNNER} ${SCRIPT} WORKING_DIRECTORY ${ACTUAL}
                RESULT_VARIABLE status ERROR_VARIABLE err)
file(WRITE ${ACTUAL}/status.txt "exit ${status}\n")
if("$ENV{QV_UPDATE_GOLDEN}" STREQUAL "1")
  file(REMOVE_RECURSE ${EXPECTED})
  file(COPY ${ACTUAL}/ DESTINATION ${EXPECTED})
  message(STATUS "updated ${EXPECTED}")
  return()
endif()
if(NOT IS_DIRECTORY ${EXPECTED})
  message(FATAL_ERROR "no expected files in ${EXPECTED}; outputs are in ${ACTUAL}")
endif()
file(GLOB expected_files RELATIVE ${EXPECTED} ${EXPECTED}/*)
set(failed "")
foreach(f ${expected_files})
  if(NOT EXISTS ${ACTUAL}/${f})
    list(APPEND failed "${f} (missing)")
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXPECTED}/${f} ${ACTUAL}/${f}
                  RESULT_VARIABLE differs)
  if(differs)
    list(APPEND failed ${f})
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "differs from ${EXPECTED}: ${failed}\noutputs are in ${ACTUAL}\n${err}")
endif()
