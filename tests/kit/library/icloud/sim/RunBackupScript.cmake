# cmake -DSIM=<quillmere-sim> -DSCRIPT=<x.qms> -DEXPECTED=<x.out> -DHOME=<dir> -P RunBackupScript.cmake
# Runs a quillmere-sim script in a home of its own, as the program itself (not a test process), and compares its
# standard output with EXPECTED. iCloud record names are random: each shows as UUID-1, UUID-2, ... by first
# appearance, so the expectations still say which lines name the same backup.
cmake_policy(SET CMP0012 NEW)
cmake_policy(SET CMP0130 NEW)
include("${CMAKE_CURRENT_LIST_DIR}/../../../../app/FreshHome.cmake")
execute_process(COMMAND "${SIM}" --home "${HOME}" "${SCRIPT}" OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code)
file(REMOVE_RECURSE "${HOME}")
set(hex "[0-9A-F]")
set(n 0)
while(TRUE)
  string(REGEX MATCH "${hex}${hex}${hex}${hex}${hex}${hex}${hex}${hex}-${hex}${hex}${hex}${hex}-${hex}${hex}${hex}${hex}-${hex}${hex}${hex}${hex}-${hex}${hex}${hex}${hex}${hex}${hex}${hex}${hex}${hex}${hex}${hex}${hex}" id "${out}")
  if(NOT id)
    break()
  endif()
  math(EXPR n "${n} + 1")
  string(REPLACE "${id}" "UUID-${n}" out "${out}")
endwhile()
file(READ "${EXPECTED}" expected)
if(NOT code EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "quillmere-sim ${SCRIPT} (exit ${code})\n--- printed\n${out}--- expected\n${expected}--- errors\n${err}")
endif()
