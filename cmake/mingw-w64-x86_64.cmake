# Cross-builds for 64-bit Windows with MinGW-w64 (the -posix compilers: std::thread needs them)
# against the library prefix that scripts/build-windows-deps.sh prints. The prefix comes from
# -DQLM_WINDOWS_PREFIX=... or the environment variable of that name. Tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT QLM_WINDOWS_PREFIX)
  set(QLM_WINDOWS_PREFIX "$ENV{QLM_WINDOWS_PREFIX}")
endif()
if(NOT EXISTS "${QLM_WINDOWS_PREFIX}/.complete")
  message(FATAL_ERROR "QLM_WINDOWS_PREFIX must name the prefix that scripts/build-windows-deps.sh prints "
                      "(given: '${QLM_WINDOWS_PREFIX}')")
endif()
set(QLM_WINDOWS_PREFIX "${QLM_WINDOWS_PREFIX}" CACHE PATH "Prefix of the Windows builds of the outside libraries")
# The checks' own projects read this file again and need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QLM_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH "${QLM_WINDOWS_PREFIX}" /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "${QLM_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Every library is static (libepoxy aside, a DLL beside the program), the compiler's runtime too:
# the executables need no MinGW DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
