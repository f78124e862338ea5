# include(FreshHome.cmake) in a script run with -DHOME=<base>: HOME becomes a new, empty folder beside the
# base, made for this run alone, so that runs of one build tree at the same time never share a home. The
# script removes it once the program has run.
get_filename_component(fresh_home_parent "${HOME}" DIRECTORY)
get_filename_component(fresh_home_name "${HOME}" NAME)
file(MAKE_DIRECTORY "${fresh_home_parent}")
execute_process(COMMAND mktemp -d "${fresh_home_parent}/${fresh_home_name}.XXXXXX"
                OUTPUT_VARIABLE fresh_home OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE fresh_home_made)
if(NOT fresh_home_made EQUAL 0 OR NOT IS_DIRECTORY "${fresh_home}")
  message(FATAL_ERROR "could not make a home beside ${HOME}")
endif()
set(HOME "${fresh_home}")
