#!/usr/bin/env bash
# Builds the 64-bit Windows program with MinGW-w64 in build/windows: build/windows/zarnhollow.exe,
# the folder a player unzips and runs, build/windows/Zarnhollow/ (the stripped program, its
# assets and the DLLs it needs), and build/windows/Zarnhollow.zip. The outside libraries come from
# scripts/build-windows-deps.sh, whose prefix is cached: only its first run takes long.
#
#   --tests             also build the tests (to run under Wine through CTest), off by default;
#                       QLM_WINDOWS_TESTS=ON does the same
#   other arguments     go to CMake's configure step, e.g. -DQLM_DEMO_GAME_KEY=ON for the local
#                       peers; the demo keys are off unless given on each run, so that a folder
#                       for players never keeps one from an earlier configure
#   QLM_JOBS            parallel compile jobs (default: the number of cores this may use)
#   QLM_WINDOWS_BUILD   the build folder (default build/windows; scripts/test-windows.sh has its own)
set -euo pipefail
cd "$(dirname "$0")/.."
host=x86_64-w64-mingw32
build=${QLM_WINDOWS_BUILD:-build/windows}
jobs=${QLM_JOBS:-$(nproc)}
tests=${QLM_WINDOWS_TESTS:-OFF}
configure_args=()
for arg in "$@"; do
  case $arg in
    --tests) tests=ON ;;
    *) configure_args+=("$arg") ;;
  esac
done

log() { echo "build-windows: $*" >&2; }
start=$SECONDS
prefix=$(QLM_JOBS=$jobs scripts/build-windows-deps.sh)
log "outside libraries: $prefix ($((SECONDS - start)) s)"

step=$SECONDS
mkdir -p "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DQLM_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON -DQLM_TESTS="$tests" \
  -DQLM_DEMO_GAME_KEY=OFF -DQLM_DEMO_RELEASE_KEY=OFF ${configure_args[@]+"${configure_args[@]}"} > "$build/configure.log" 2>&1 ||
  { cat "$build/configure.log" >&2; exit 1; }
log "configured ($((SECONDS - step)) s)"

step=$SECONDS
if [ "$tests" = ON ]; then
  cmake --build "$build" -j "$jobs"
else
  cmake --build "$build" -j "$jobs" --target zarnhollow
fi
log "built ($((SECONDS - step)) s)"

# The player's folder: the program without its debugging symbols, its assets, and every DLL of the
# prefix that the program or one of those DLLs imports (the others are Windows' own).
folder=$build/Zarnhollow
rm -rf "$folder" "$build/Zarnhollow.zip"
mkdir -p "$folder"
$host-strip -o "$folder/zarnhollow.exe" "$build/zarnhollow.exe"
cp -r assets "$folder/assets"
imports() { $host-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
pending=("$folder/zarnhollow.exe")
while [ ${#pending[@]} -gt 0 ]; do
  binary=${pending[0]}
  pending=("${pending[@]:1}")
  for dll in $(imports "$binary"); do
    [ -f "$folder/$dll" ] && continue
    if [ ! -f "$prefix/bin/$dll" ]; then
      # A DLL of the compiler's runtime would be missing on a player's machine.
      [[ $dll != lib* ]] || { log "$binary imports $dll, which neither Windows nor the prefix has"; exit 1; }
      continue
    fi
    $host-strip -o "$folder/$dll" "$prefix/bin/$dll"
    pending+=("$folder/$dll")
  done
done

# What a player reads first (with Windows' line ends), and the notice of every library linked in:
# those the dependencies' script gathered from the sources it built, and those of this machine's
# own packages that are linked in too (Boost's headers, the compiler's and MinGW-w64's runtimes).
sed "s/@VERSION@/$(sed -n 's/^project(zarnhollow VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)/; s/\$/\r/" \
  app/shell/windows/README.txt > "$folder/README.txt"
licenses=$folder/licenses
[ -d "$prefix/licenses" ] || { log "$prefix has no licenses folder"; exit 1; }
cp -r "$prefix/licenses" "$licenses"
host_license() {
  local package
  package=$(dpkg -S "$(readlink -f "$1")" | head -n 1 | cut -d: -f1)
  mkdir -p "$licenses/$2"
  cp "/usr/share/doc/$package/copyright" "$licenses/$2/copyright.txt"
}
host_license /usr/include/boost/version.hpp boost
host_license "$($host-g++-posix -print-file-name=libstdc++.a)" gcc-runtime
host_license "$($host-g++-posix -print-file-name=libwinpthread.a)" mingw-w64-runtime
# The licence texts that Debian's copyright files name by their place on a Debian system.
mkdir -p "$licenses/common-licenses"
for name in $(cat "$licenses"/*/copyright.txt | grep -oE '/usr/share/common-licenses/[A-Za-z0-9+-]+(\.[0-9]+)?' |
              sed 's|.*/||' | sort -u); do
  if [ -f "/usr/share/common-licenses/$name" ]; then
    cp "/usr/share/common-licenses/$name" "$licenses/common-licenses/$name.txt"
  fi
done
(cd "$build" && cmake -E tar cf Zarnhollow.zip --format=zip Zarnhollow)
log "$folder: $(du -sh "$folder" | cut -f 1), $build/Zarnhollow.zip: $(du -sh "$build/Zarnhollow.zip" | cut -f 1)"
log "done in $((SECONDS - start)) s"
