# Build helpers: every source folder is an object library, every layer one static library made of them,
# every test folder one GoogleTest executable labelled with its folder's name.

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PANGO REQUIRED IMPORTED_TARGET pangocairo)

# Warnings and third-party libraries every folder of ours builds with.
add_library(quillmere_options INTERFACE)
target_include_directories(quillmere_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(quillmere_options INTERFACE -Wall -Wextra -Werror)
# g++ 12 reports a false -Wrestrict on `"text" + std::string&&` at -O2 and above (GCC bug 105329), and false
# -Wmaybe-uninitialized inside std::optional<std::variant<...>> at -O3, and a false -Warray-bounds at -O3 where
# it inlines the release of a shared pointer held in a one-element initializer list; clang keeps checking all three.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(quillmere_options INTERFACE -Wno-restrict -Wno-maybe-uninitialized)
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    target_compile_options(quillmere_options INTERFACE -Wno-array-bounds)
  endif()
endif()
# Relative relocations packed (DT_RELR, binutils 2.38 and glibc 2.36 on): the loader reads 4 KB of them at
# each start instead of the program's 660 KB relocation table, which stayed resident (half a MB).
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" QUILLMERE_LINKER_PACKS_RELOCATIONS)
if(QUILLMERE_LINKER_PACKS_RELOCATIONS)
  target_link_options(quillmere_options INTERFACE "-Wl,-z,pack-relative-relocs")
endif()
# The checkout's path reaches only the files that include this generated header, so that two clones of the
# same sources share the compiler cache for everything else.
file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/generated/quillmere_source_dir.h"
  CONTENT "// Generated: the source checkout, for finding resources from a build tree.\n#pragma once\n#define QUILLMERE_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\"\n")
# Debug checks (platform/foundation/DebugCheck.h) run in every build but the release one; a header of their
# own carries the switch, so that it reaches only the files that check.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  set(QUILLMERE_DEBUG_CHECKS 0)
else()
  set(QUILLMERE_DEBUG_CHECKS 1)
endif()
file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/generated/quillmere_debug_checks.h"
  CONTENT "// Generated: whether this build runs the debug checks.\n#pragma once\n#define QUILLMERE_DEBUG_CHECKS ${QUILLMERE_DEBUG_CHECKS}\n")
target_include_directories(quillmere_options INTERFACE "${PROJECT_BINARY_DIR}/generated")
target_compile_definitions(quillmere_options INTERFACE QUILLMERE_VERSION="${PROJECT_VERSION}")
target_link_libraries(quillmere_options INTERFACE
  Threads::Threads nlohmann_json::nlohmann_json OpenSSL::Crypto SQLite::SQLite3 CURL::libcurl
  ICU::uc ICU::i18n PkgConfig::CAIRO PkgConfig::PANGO)

# quillmere_add_layer(<target> [DEPENDS <targets>...] [EXCLUDE <folders>...] [ONLY <folders>...])
# Called from a layer's folder (platform/, core/, kit/, fullkit/): each immediate sub-folder holding
# .cpp files becomes the object library <target>_<folder>; the layer is one static library of them.
# EXCLUDE leaves folders out (they form a library of their own through ONLY).
function(quillmere_add_layer target)
  cmake_parse_arguments(ARG "" "" "DEPENDS;EXCLUDE;ONLY" ${ARGN})
  set(stub "${CMAKE_CURRENT_BINARY_DIR}/${target}_layer.cpp")
  if(NOT EXISTS "${stub}")
    file(WRITE "${stub}" "// The layer's own translation unit; its code lives in the folder libraries.\n")
  endif()
  add_library(${target} STATIC "${stub}")
  target_link_libraries(${target} PUBLIC quillmere_options ${ARG_DEPENDS})
  file(GLOB children RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(child IN_LIST ARG_EXCLUDE OR (ARG_ONLY AND NOT child IN_LIST ARG_ONLY))
      continue()
    endif()
    if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${child}")
      file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/*.cpp")
      if(sources)
        set(folder_target "${target}_${child}")
        add_library(${folder_target} OBJECT ${sources})
        target_link_libraries(${folder_target} PUBLIC quillmere_options ${ARG_DEPENDS})
        target_link_libraries(${target} PRIVATE ${folder_target})
        target_sources(${target} PRIVATE $<TARGET_OBJECTS:${folder_target}>)
      endif()
    endif()
  endforeach()
  # Sources placed directly in the layer folder (fullkit/ has no sub-folders yet).
  file(GLOB direct CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(direct AND NOT ARG_ONLY)
    target_sources(${target} PRIVATE ${direct})
  endif()
endfunction()

# quillmere_add_tests(<dir> <label> <libraries>...): one GoogleTest executable of every .cpp in <dir>,
# each test carrying <label>.
# The environment tests need (TZ, fonts, sanitizer options) is set by quillmere_test_main itself, so a test
# binary behaves the same under ctest and when run by hand.
function(quillmere_add_tests dir label)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}/tests" "${dir}")
  string(REPLACE "/" "_" name "test_${rel}")
  string(REPLACE "-" "_" name "${name}")
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} quillmere_view_harness quillmere_options GTest::gmock GTest::gtest quillmere_test_main)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    PROPERTIES LABELS "${label}")
endfunction()
