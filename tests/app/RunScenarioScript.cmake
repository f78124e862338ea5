# cmake -DSIM=<quillmere-sim> -DSCRIPT=<x.qms> -DEXPECTED=<x.out> -DHOME=<dir> -DFLAVOUR=<f> -P RunScenarioScript.cmake
# Runs a quillmere-sim script in a home of its own, from the script's own folder (so it names its files
# relative to itself), and compares its standard output, with the home folder written as $HOME, with EXPECTED
# (without EXPECTED, only that every line ran).
# With -DMASK_NEW_WORKSPACE_IDS=ON the ids of workspaces the script creates (random UUIDs) print as
# workspace.place.$NEW.
include("${CMAKE_CURRENT_LIST_DIR}/FreshHome.cmake")
if(NOT FLAVOUR)
  set(FLAVOUR full)
endif()
get_filename_component(folder "${SCRIPT}" DIRECTORY)
# The script's snapshots land in the build tree beside its home, never among the sources.
if(NOT DEFINED ENV{QUILLMERE_SNAPSHOTS})
  set(ENV{QUILLMERE_SNAPSHOTS} "${HOME}-snapshots")
endif()
execute_process(COMMAND "${SIM}" --home "${HOME}" --flavour "${FLAVOUR}" "${SCRIPT}"
                WORKING_DIRECTORY "${folder}" OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code)
file(REMOVE_RECURSE "${HOME}")
string(REPLACE "${HOME}" "$HOME" out "${out}")
# With -DNUMBER_IDS=ON every id of the UUID form (random on each run) prints as UUID-1, UUID-2, ... by first
# appearance, so that the transcript still says which lines name the same thing.
if(NUMBER_IDS)
  set(pattern "[0-9A-F]+-[0-9A-F]+-[0-9A-F]+-[0-9A-F]+-[0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F][0-9A-F]")
  set(number 0)
  string(REGEX MATCH "${pattern}" id "${out}")
  while(id)
    math(EXPR number "${number} + 1")
    string(REPLACE "${id}" "UUID-${number}" out "${out}")
    string(REGEX MATCH "${pattern}" id "${out}")
  endwhile()
endif()
if(MASK_NEW_WORKSPACE_IDS)
  string(REGEX REPLACE "workspace\\.place\\.[0-9A-F]+-[0-9A-F]+-4[0-9A-F]+-[0-9A-F]+-[0-9A-F]+" "workspace.place.$NEW" out "${out}")
endif()
if(EXPECTED)
  file(READ "${EXPECTED}" expected)
else()
  set(expected "${out}")
endif()
if(NOT code EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "quillmere-sim ${SCRIPT} (${FLAVOUR}, exit ${code})\n--- printed\n${out}--- expected\n${expected}--- errors\n${err}")
endif()
