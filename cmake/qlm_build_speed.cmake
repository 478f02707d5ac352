# Settings that keep the build quick on small machines; they change no behaviour of the program.

# The sanitizer build is the test build: -Og keeps it debuggable and compiles in about a third of
# the time of -O2, and line tables are all the sanitizers' reports need.
if(QLM_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-Og -g1)
endif()

# In a unity build every source is an included file, and GCC then warns about a type of an unnamed
# namespace used by a class outside it (each test's fixture); a source compiled alone does not.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-subobject-linkage)
endif()

# lld (or else gold) links the large test and sanitizer executables several times faster than
# the default linker; lld links the Windows executables too.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld QLM_LINKER_LLD)
  if(QLM_LINKER_LLD)
    add_link_options(-fuse-ld=lld)
  elseif(NOT WIN32)
    check_linker_flag(CXX -fuse-ld=gold QLM_LINKER_GOLD)
    if(QLM_LINKER_GOLD)
      add_link_options(-fuse-ld=gold)
    endif()
  endif()
  # Each test executable carries the names of every library it links: compressed, the test build
  # takes half the disk (it filled a machine once), for under a second more per link.
  if(QLM_SANITIZE)
    check_linker_flag(CXX -Wl,--compress-debug-sections=zlib QLM_LINKER_COMPRESSES_DEBUG)
    if(QLM_LINKER_COMPRESSES_DEBUG)
      add_link_options(-Wl,--compress-debug-sections=zlib)
    endif()
  endif()
endif()

# Windows 10 is the oldest target (thread names need it); windows.h must not define min and max.
if(WIN32)
  add_compile_definitions(_WIN32_WINNT=0x0A00 NOMINMAX)
endif()

# The test framework's headers are compiled once, for every test executable of the build.
if(QLM_TESTS)
  add_library(qlm_test_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/test_pch.cpp)
  target_link_libraries(qlm_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(qlm_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
endif()

# Every qlm_* name a target links must be a target of this configuration; otherwise the linker
# would take it for a system library and fail only at the end of the build.
function(qlm_check_links dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(links ${target} LINK_LIBRARIES)
    foreach(link IN LISTS links)
      if(link MATCHES "^qlm_" AND NOT TARGET ${link})
        message(FATAL_ERROR "${target} links ${link}, which this configuration does not build")
      endif()
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    qlm_check_links(${subdir})
  endforeach()
endfunction()
