# Runs the throw tool with the arguments of ARGS_FILE (first line) and compares
# its output and exit status with EXPECTED: the report, then "exit N". RUNNER,
# when given, is the program that runs the tool (node for the WebAssembly build, Wine for Windows).
file(STRINGS ${ARGS_FILE} args LIMIT_COUNT 1)
separate_arguments(args UNIX_COMMAND "${args}")
execute_process(COMMAND ${RUNNER} ${TOOL} ${args} OUTPUT_VARIABLE out RESULT_VARIABLE status)
file(WRITE ${ACTUAL} "${out}exit ${status}\n")
file(READ ${EXPECTED} expected)
if(NOT "${out}exit ${status}\n" STREQUAL "${expected}")
  message(FATAL_ERROR "the report differs from ${EXPECTED}; see ${ACTUAL}")
endif()
