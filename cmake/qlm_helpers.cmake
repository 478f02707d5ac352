# Adds every direct child folder of PARENT that has a CMakeLists.txt, in name order.
function(qlm_add_subdirectories parent)
  file(GLOB children CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${parent}
       ${CMAKE_CURRENT_SOURCE_DIR}/${parent}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${parent}/${child}/CMakeLists.txt)
      add_subdirectory(${parent}/${child})
    endif()
  endforeach()
endfunction()

# qlm_library(NAME <target> SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# Headers are included as "<folder>/<file>.hpp" relative to the folder that holds the library's
# folder, for example #include "base/result.hpp" for libs/base.
function(qlm_library)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
  get_filename_component(parent_dir ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
  target_include_directories(${ARG_NAME} PUBLIC ${parent_dir})
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# qlm_test(NAME <target> SOURCES ... DEPS ... [LABELS unit|files|loopback|gl ...] [TIMEOUT s]
#          [OWN_DISPLAY] [SECONDS s])
# One test binary is one CTest test. Tests run from the build folder of their source folder.
# OWN_DISPLAY runs it on a virtual X display of its own (tests/support/own_display.sh).
# SECONDS is about how long it takes: CTest starts the longest tests first, so that they do not
# end alone after the others.
function(qlm_test)
  if(NOT QLM_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "OWN_DISPLAY" "NAME;TIMEOUT;SECONDS" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_precompile_headers(${ARG_NAME} REUSE_FROM qlm_test_pch)
  target_compile_definitions(${ARG_NAME} PRIVATE
    QLM_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QLM_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  if(ARG_OWN_DISPLAY)
    qlm_own_display_command(command $<TARGET_FILE:${ARG_NAME}>)
    add_test(NAME ${ARG_NAME} COMMAND ${command})
  else()
    add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
  endif()
  if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
    # Under Wine through a script that keeps Wine's own processes off CTest's pipes.
    set_property(TARGET ${ARG_NAME} PROPERTY CROSSCOMPILING_EMULATOR
      ${CMAKE_SOURCE_DIR}/tests/support/wine_run.sh ${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  qlm_keep_modules_mapped(${ARG_NAME})
  qlm_test_environment(test_env)
  set_tests_properties(${ARG_NAME} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "${test_env}")
  if(ARG_SECONDS)
    set_tests_properties(${ARG_NAME} PROPERTIES COST ${ARG_SECONDS})
  endif()
endfunction()

# Sets OUT_VAR to the command that runs PROGRAM (and its arguments) on a display of its own.
function(qlm_own_display_command out_var)
  set(${out_var} ${CMAKE_SOURCE_DIR}/tests/support/own_display.sh ${ARGN} PARENT_SCOPE)
endfunction()

# In the address sanitizer's build, the program TARGET unloads no library before its leak check at exit
# (tests/support/keep_modules_mapped.cpp).
function(qlm_keep_modules_mapped target)
  if(QLM_SANITIZE_ADDRESS)
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/keep_modules_mapped.cpp)
    # The libraries that a driver opens at run time bind to the program's dlclose.
    target_link_options(${target} PRIVATE -Wl,--export-dynamic-symbol=dlclose)
  endif()
endfunction()

# Sets OUT_VAR to the environment every test runs with: the leak check's options and its
# suppressions of what the system's drivers leak (scripts/LEAKS.md says why they are safe).
function(qlm_test_environment out_var)
  set(${out_var} "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0"
      PARENT_SCOPE)
endfunction()

# qlm_bench(NAME <target> SOURCES ... DEPS ...): a Google Benchmark program, built with QLM_BENCH.
function(qlm_bench)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  target_include_directories(${ARG_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/bench)
  target_compile_definitions(${ARG_NAME} PRIVATE QLM_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()

# qlm_fuzz(NAME <target> SOURCES ... DEPS ...): a libFuzzer target, built with QLM_FUZZ under clang.
function(qlm_fuzz)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_compile_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS})
endfunction()

# qlm_place_assets(<target>): puts the project's asset folder beside the target's executable
# (a link to the source folder, or a copy where links are not available), so that the search for
# "assets/manifest.json beside the executable" finds it in the build tree.
function(qlm_place_assets target)
  if(WIN32)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/assets $<TARGET_FILE_DIR:${target}>/assets
      VERBATIM)
  else()
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E create_symlink ${CMAKE_SOURCE_DIR}/assets $<TARGET_FILE_DIR:${target}>/assets
      VERBATIM)
  endif()
endfunction()

# A translation unit that includes Boost.Beast is very large. With GCC or Clang it keeps only line
# tables as debug information, which roughly halves its compile time and the assembler's memory
# (over 6 GB otherwise); sanitizer builds are at -Og with line tables anyway.
function(qlm_heavy_source source)
  set(options "$<$<CXX_COMPILER_ID:GNU,Clang>:-g1>")
  # In a unity build it stays a unit of its own, so it compiles beside the others.
  set_source_files_properties(${source} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTIES COMPILE_OPTIONS "${options}"
    SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
