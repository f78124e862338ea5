# cmake -DVALGRIND=<valgrind> -DSIM=<quillmere-sim> -DSCRIPT=<x.qms> -DEXPECTED=<x.out> -P RunUnderValgrind.cmake
# Runs a quillmere-sim script under valgrind's memory checker, in a home of its own, from the script's
# folder; fails on any invalid read, write or free, or when the script prints other than EXPECTED.
# Uninitialised-value reports are left out: optimised code gives false ones (a compare of an empty optional).
string(RANDOM LENGTH 12 suffix)
set(home "${CMAKE_CURRENT_BINARY_DIR}/valgrind-home-${suffix}")
file(MAKE_DIRECTORY "${home}")
get_filename_component(folder "${SCRIPT}" DIRECTORY)
execute_process(COMMAND "${VALGRIND}" --quiet --error-exitcode=99 --undef-value-errors=no --num-callers=30
                        "${SIM}" --home "${home}" "${SCRIPT}"
                WORKING_DIRECTORY "${folder}" OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code)
file(REMOVE_RECURSE "${home}")
file(READ "${EXPECTED}" expected)
if(NOT code EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "valgrind quillmere-sim ${SCRIPT} (exit ${code})\n--- printed\n${out}--- expected\n${expected}--- valgrind and errors\n${err}")
endif()
