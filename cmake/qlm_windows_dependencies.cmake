# The Windows builds of the outside libraries, from the prefix of scripts/build-windows-deps.sh
# (cmake/mingw-w64-x86_64.cmake names it). All are static except libepoxy; each target carries the
# defines and Windows libraries a static link needs.
set(prefix ${QLM_WINDOWS_PREFIX})
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(pugixml REQUIRED)

# The static zlib: beside libz.a MinGW's lists libz.dll.a, which -lz would pick.
set(ZLIB_LIBRARY ${prefix}/lib/libz.a)
set(ZLIB_INCLUDE_DIR ${prefix}/include)
find_package(ZLIB REQUIRED)

set(OPENSSL_ROOT_DIR ${prefix})
set(OPENSSL_USE_STATIC_LIBS TRUE)
find_package(OpenSSL REQUIRED)
set_property(TARGET OpenSSL::Crypto APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 crypt32 user32 advapi32)

find_package(CURL REQUIRED CONFIG)
set_property(TARGET CURL::libcurl APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB)
find_package(Freetype REQUIRED)
set_property(TARGET Freetype::Freetype APPEND PROPERTY INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)

find_package(SDL2 REQUIRED CONFIG)
if(NOT TARGET SDL2::SDL2)
  add_library(SDL2::SDL2 INTERFACE IMPORTED)
  set_property(TARGET SDL2::SDL2 PROPERTY INTERFACE_LINK_LIBRARIES SDL2::SDL2-static)
endif()
# The program's own main is the entry; SDL2main's WinMain is not used.
set_property(TARGET SDL2::SDL2-static APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS SDL_MAIN_HANDLED)

# ICU's static libraries are named libsicu*.a, which its .pc file and FindICU do not know. Only
# the common library is built, with the stub data library: case mapping and character
# properties are compiled into the common library and need no data file.
add_library(ICU::uc STATIC IMPORTED)
set_target_properties(ICU::uc PROPERTIES IMPORTED_LOCATION ${prefix}/lib/libsicuuc.a
  INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include INTERFACE_COMPILE_DEFINITIONS U_STATIC_IMPLEMENTATION
  INTERFACE_LINK_LIBRARIES ${prefix}/lib/libsicudt.a)

# Boost is header-only: the host's headers serve, seen through a folder that holds them alone
# (the host's /usr/include would put glibc's headers before MinGW's).
set(boost_headers ${CMAKE_BINARY_DIR}/host-boost)
file(MAKE_DIRECTORY ${boost_headers})
file(CREATE_LINK /usr/include/boost ${boost_headers}/boost SYMBOLIC)
add_library(Boost::headers INTERFACE IMPORTED)
set_target_properties(Boost::headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${boost_headers}
  INTERFACE_LINK_LIBRARIES "ws2_32;mswsock")

pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
pkg_check_modules(SPNG REQUIRED IMPORTED_TARGET spng)
set_property(TARGET PkgConfig::SPNG APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS SPNG_STATIC)
set_property(TARGET PkgConfig::SPNG APPEND PROPERTY INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
# Every program and test lands in the build folder's top, beside the one DLL they need.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
file(COPY ${prefix}/bin/libepoxy-0.dll DESTINATION ${CMAKE_BINARY_DIR})

if(QLM_TESTS)
  find_package(GTest REQUIRED CONFIG)
endif()
if(QLM_BENCH)
  find_package(benchmark REQUIRED)
endif()

# The in-process test peers (tools/testpeer, the world server library) build for Windows; the
# peer programs a test starts beside the Windows client run natively: those of a Linux build.
set(QLM_NATIVE_PEERS_DIR "" CACHE PATH "Linux build folder whose tools/ peer programs the Windows tests start")
