# cmake -DSIM=<quillmere-sim> -DSCRIPT=<x.qms> -DEXPECTED=<x.out> -DHOME=<dir> -DFLAVOUR=<f> -P RunSimScript.cmake
# Runs a quillmere-sim script in a home of its own and compares its standard output with EXPECTED.
include("${CMAKE_CURRENT_LIST_DIR}/../../../app/FreshHome.cmake")
execute_process(COMMAND "${SIM}" --home "${HOME}" --flavour "${FLAVOUR}" "${SCRIPT}"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code)
file(REMOVE_RECURSE "${HOME}")
file(READ "${EXPECTED}" expected)
if(NOT code EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "quillmere-sim ${SCRIPT} (exit ${code})\n--- printed\n${out}--- expected\n${expected}--- errors\n${err}")
endif()
