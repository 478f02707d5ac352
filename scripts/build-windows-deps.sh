#!/usr/bin/env bash
# Builds the client's outside libraries for 64-bit Windows (x86_64-w64-mingw32) from Debian's own
# source packages, as static libraries except libepoxy (a DLL: its per-thread WGL dispatch lives in
# slots its DllMain allocates). The prefix is cached outside the checkout under a key made of the
# source package versions, the cross compiler's version and this script, so a second run only
# prints the prefix. Progress goes to standard error; the prefix is the one line on standard output.
#
#   QLM_WINDOWS_DEPS  cache folder (default ~/.cache/zarnhollow/windows-deps)
#   QLM_JOBS          parallel compile jobs (default: the number of cores)
set -euo pipefail
script=$(readlink -f "$0")
cache=${QLM_WINDOWS_DEPS:-$HOME/.cache/zarnhollow/windows-deps}
jobs=${QLM_JOBS:-$(nproc)}
host=x86_64-w64-mingw32
cc=$host-gcc-posix
cxx=$host-g++-posix
# Boost is header-only here (the host's headers serve); zlib comes from libz-mingw-w64-dev.
packages=(icu openssl libsdl2 libsdl2-mixer curl freetype libepoxy libjpeg-turbo libspng pugixml fmtlib spdlog googletest)
# Built for the tests only: nothing of it reaches the players' program, nor its notice their folder.
test_only=(googletest)

log() { echo "windows-deps: $*" >&2; }
for tool in "$cc" "$cxx" meson nasm dpkg-source pkg-config cmake ninja; do
  command -v "$tool" > /dev/null || { log "$tool is missing (scripts/install-deps.sh)"; exit 1; }
done
[ -f /usr/$host/lib/libz.a ] || { log "libz-mingw-w64-dev is missing (scripts/install-deps.sh)"; exit 1; }

# A private source list: the machine's apt configuration stays as it is.
apt_dir=$cache/apt
mkdir -p "$apt_dir/lists/partial"
cat > "$apt_dir/sources.list" <<'LIST'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main
LIST
apt_options=(-o "Dir::Etc::sourcelist=$apt_dir/sources.list" -o Dir::Etc::sourceparts=-
             -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o Debug::NoLocking=1)
update_lists() { apt-get "${apt_options[@]}" -q update > "$apt_dir/update.log" 2>&1 || { cat "$apt_dir/update.log" >&2; exit 1; }; }
# The lists are kept: a new source version is picked up when a download of the kept one fails.
ls "$apt_dir"/lists/*Sources > /dev/null 2>&1 || update_lists
source_uris() { apt-get "${apt_options[@]}" source --print-uris "${packages[@]}" 2> /dev/null | grep -o "[^ ]*\.dsc " || true; }
dscs=$(source_uris)
[ "$(wc -l <<< "$dscs")" -eq ${#packages[@]} ] || { update_lists; dscs=$(source_uris); }
[ "$(wc -l <<< "$dscs")" -eq ${#packages[@]} ] || { log "not every source package was found: ${packages[*]}"; exit 1; }

key=$({
  echo "$dscs"
  "$cc" --version | head -n 1
  dpkg-query -W -f='${Version}\n' libz-mingw-w64-dev
  cat "$script"
} | sha256sum | cut -c 1-16)
prefix=$cache/$key
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work=$cache/build-$key
# A build folder of the same key that an earlier run left keeps its fetched sources and the
# dependencies it finished.
mkdir -p "$work/src" "$prefix/lib/pkgconfig" "$prefix/include" "$prefix/bin"
trap 'log "failed; the build folder $work is left for a look"' ERR
# The archive's mirror can lack a file of the newest version: then an older one of the list is
# taken, and past the last one the upstream tarball alone, without Debian's changes.
fetch_source() {
  local package=$1 dir=$work/src/$1 version tarball
  [ -f "$dir/.fetched" ] && return 0
  mkdir -p "$dir"
  local versions
  versions=$(apt-cache "${apt_options[@]}" showsrc --only-source "$package" | sed -n 's/^Version: //p' | sort -V -r -u)
  for version in $versions; do
    (cd "$dir" && apt-get "${apt_options[@]}" -q source "$package=$version") >> "$work/fetch.log" 2>&1 &&
      touch "$dir/.fetched" && return 0
  done
  for version in $versions; do
    rm -rf "${dir:?}"/*
    (cd "$dir" && apt-get "${apt_options[@]}" -q source --tar-only "$package=$version") >> "$work/fetch.log" 2>&1 || continue
    tarball=$(find "$dir" -maxdepth 1 -name '*.orig.tar.*' ! -name '*.asc' ! -name '*.orig-*' | head -n 1)
    version=${version#*:}
    mkdir "$dir/$package-${version%-*}"
    tar -xf "$tarball" -C "$dir/$package-${version%-*}" --strip-components=1
    log "$package: Debian's changes could not be fetched; its upstream tarball is built as it stands"
    touch "$dir/.fetched"
    return 0
  done
  cat "$work/fetch.log" >&2
  log "$package: no version could be fetched"
  return 1
}
log "fetching ${packages[*]}"
for package in "${packages[@]}"; do fetch_source "$package"; done
source_dir() { find "$work/src/$1" -maxdepth 1 -mindepth 1 -type d -name "$1-[0-9]*" | head -n 1; }

export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=
toolchain=$work/toolchain.cmake
cat > "$toolchain" <<CMAKE
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $cc)
set(CMAKE_CXX_COMPILER $cxx)
set(CMAKE_RC_COMPILER $host-windres)
set(CMAKE_FIND_ROOT_PATH $prefix /usr/$host)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
CMAKE
cross=$work/meson-cross.ini
cat > "$cross" <<MESON
[binaries]
c = '$cc'
cpp = '$cxx'
ar = '$host-ar'
strip = '$host-strip'
windres = '$host-windres'
pkg-config = 'pkg-config'
[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
MESON

# A CMake project: configure, build, install; extra arguments go to the configure step.
cmake_build() {
  local src=$1
  shift
  cmake -S "$src" -B "$src/cross-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "$@"
  cmake --build "$src/cross-build" -j "$jobs"
  cmake --install "$src/cross-build"
}

# zlib: a static-only copy, since beside libz.a Debian ships libz.dll.a, which -lz would pick.
build_zlib() {
  cp /usr/$host/lib/libz.a "$prefix/lib/"
  cp /usr/$host/include/zlib.h /usr/$host/include/zconf.h "$prefix/include/"
  cat > "$prefix/lib/pkgconfig/zlib.pc" <<PC
prefix=$prefix
Name: zlib
Description: zlib compression library
Version: $(dpkg-query -W -f='${Version}' libz-mingw-w64-dev | cut -d- -f1)
Libs: -L\${prefix}/lib -lz
Cflags: -I\${prefix}/include
PC
}

# ICU: only the common library, for case mapping and character properties, whose data is compiled
# into it; no locale data is needed, so the stub data library serves and no host tools are built.
build_icu() {
  local src
  src=$(source_dir icu)/source
  # Configure asks for a host build's tool settings; only the data build would use them.
  mkdir -p "$src/cross-build" "$src/host-tools/config"
  printf 'CROSS_ICU_VERSION=%s\nTOOLEXEEXT=\nTOOLBINDIR=$(cross_buildroot)/bin\nTOOLLIBDIR=$(cross_buildroot)/lib\n' \
    "$(sed -n 's/^PACKAGE_VERSION=.\(.*\).$/\1/p' "$src/configure")" > "$src/host-tools/config/icucross.mk"
  touch "$src/host-tools/config/icucross.inc"
  (cd "$src/cross-build" &&
    CC=$cc CXX=$cxx ../configure --host=$host --prefix="$prefix" --enable-static --disable-shared \
      --with-cross-build="$src/host-tools" --disable-tools --disable-tests --disable-samples \
      --disable-extras --disable-icuio --disable-layoutex --with-data-packaging=static > configure.log &&
    mkdir -p lib bin && make -j "$jobs" -C stubdata > /dev/null && make -j "$jobs" -C common > /dev/null &&
    make -C stubdata install > /dev/null && make -C common install > /dev/null)
}

build_openssl() {
  local src
  src=$(source_dir openssl)
  (cd "$src" &&
    CC=$cc AR=$host-ar RANLIB=$host-ranlib RC=$host-windres ./Configure mingw64 no-shared no-tests \
      --prefix="$prefix" --libdir=lib > configure.log &&
    make -j "$jobs" build_libs > /dev/null && make install_dev > /dev/null)
}

build_sdl2() {
  cmake_build "$(source_dir libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
}

# MP3 through the built-in dr_mp3; the client plays nothing else.
build_sdl2_mixer() {
  local src version
  src=$(source_dir libsdl2-mixer)
  cmake_build "$src" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF \
    -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF -DSDL2MIXER_OPUS=OFF \
    -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVE=ON
  version=$(basename "$src" | sed 's/^libsdl2-mixer-//; s/+.*//')
  # A static build writes no .pc file.
  cat > "$prefix/lib/pkgconfig/SDL2_mixer.pc" <<PC
prefix=$prefix
Name: SDL2_mixer
Description: mixer library for SDL
Version: $version
Libs: -L\${prefix}/lib -lSDL2_mixer -lwinmm
Cflags: -I\${prefix}/include/SDL2
PC
}

build_curl() {
  cmake_build "$(source_dir curl)" -DBUILD_CURL_EXE=OFF -DHTTP_ONLY=ON -DCURL_USE_OPENSSL=ON \
    -DOPENSSL_ROOT_DIR="$prefix" -DOPENSSL_USE_STATIC_LIBS=ON -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -DZLIB_INCLUDE_DIR="$prefix/include" -DCURL_USE_LIBSSH2=OFF -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF \
    -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_DISABLE_LDAP=ON -DENABLE_MANUAL=OFF \
    -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none
}

# With the shared zlib: FreeType's own copy of it would clash with zlib's symbols at the link.
build_freetype() {
  cmake_build "$(source_dir freetype)" -DFT_REQUIRE_ZLIB=ON -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -DZLIB_INCLUDE_DIR="$prefix/include" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BROTLI=ON
}

build_meson() {
  local src=$1
  shift
  rm -rf "$src/cross-build"
  meson setup "$src/cross-build" "$src" --cross-file "$cross" --prefix "$prefix" --libdir lib \
    --buildtype release "$@" > "$src/configure.log"
  meson compile -C "$src/cross-build" -j "$jobs" > /dev/null
  meson install -C "$src/cross-build" > /dev/null
}

build_epoxy() {
  build_meson "$(source_dir libepoxy)" -Ddefault_library=shared -Dglx=no -Degl=no -Dx11=false \
    -Dtests=false -Ddocs=false -Dc_link_args=-static-libgcc
}

build_jpeg() {
  cmake_build "$(source_dir libjpeg-turbo)" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=ON \
    -DWITH_SIMD=ON -DWITH_JAVA=OFF -DCMAKE_ASM_NASM_COMPILER=nasm
}

build_spng() {
  build_meson "$(source_dir libspng)" -Ddefault_library=static -Denable_opt=true -Dbuild_examples=false \
    -Ddev_build=false
}

build_pugixml() { cmake_build "$(source_dir pugixml)" -DPUGIXML_BUILD_TESTS=OFF; }
build_fmt() { cmake_build "$(source_dir fmtlib)" -DFMT_DOC=OFF -DFMT_TEST=OFF; }
build_spdlog() {
  cmake_build "$(source_dir spdlog)" -DSPDLOG_FMT_EXTERNAL=ON -DSPDLOG_BUILD_EXAMPLE=OFF -DSPDLOG_BUILD_TESTS=OFF
}
build_gtest() { cmake_build "$(source_dir googletest)" -DBUILD_GMOCK=ON; }

# The notices that travel with the program: each source package's Debian copyright file and its
# upstream licence files, in licenses/<package>/ of the prefix, with a .txt extension where the
# name has none. A package without any stops the build, so that none ships without its notice.
gather_licenses() {
  local package=$1 src=$2 out=$prefix/licenses/$1 file name found=0
  mkdir -p "$out"
  for file in "$src"/debian/copyright "$src"/LICEN[CS]E* "$src"/COPYING* "$src"/COPYRIGHT* "$src"/NOTICE* \
              "$src"/docs/FTL.TXT "$src"/README.ijg; do
    [ -f "$file" ] || continue
    name=$(basename "$file")
    [[ $name == *.* ]] || name=$name.txt
    cp "$file" "$out/$name"
    found=1
  done
  [ "$found" = 1 ] || { log "$package: no copyright or licence file in $src"; return 1; }
}
gather_all_licenses() {
  local package
  rm -rf "$prefix/licenses"
  for package in "${packages[@]}"; do
    [[ " ${test_only[*]} " == *" $package "* ]] && continue
    gather_licenses "$package" "$(source_dir "$package")"
  done
  # zlib comes built from Debian's MinGW package.
  mkdir -p "$prefix/licenses/zlib"
  cp /usr/share/doc/libz-mingw-w64-dev/copyright "$prefix/licenses/zlib/copyright.txt"
}

total_start=$SECONDS
for dependency in zlib icu openssl sdl2 sdl2_mixer curl freetype epoxy jpeg spng pugixml fmt spdlog gtest; do
  [ -f "$work/$dependency.done" ] && continue
  start=$SECONDS
  log "building $dependency"
  "build_$dependency" > "$work/$dependency.log" 2>&1 || { tail -n 40 "$work/$dependency.log" >&2; exit 1; }
  log "$dependency built in $((SECONDS - start)) s"
  touch "$work/$dependency.done"
done
gather_all_licenses
log "all built in $((SECONDS - total_start)) s ($jobs jobs) into $prefix"
touch "$prefix/.complete"
rm -rf "$work"
echo "$prefix"
