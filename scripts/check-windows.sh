#!/usr/bin/env bash
# Compiles every source that holds Windows code with the MinGW-w64 cross compiler, syntax only, so
# that the Windows branches are checked on Linux. The Windows builds of SDL, ICU, FreeType and
# OpenGL are not installed, so platform code stays in small files that need none of them; of the
# host's libraries only the platform-neutral headers are visible here (OpenSSL with the host's
# configuration header, which only names the algorithms built).
set -euo pipefail
cd "$(dirname "$0")/.."
compiler=x86_64-w64-mingw32-g++-posix
command -v "$compiler" > /dev/null || { echo "$compiler is missing (scripts/install-deps.sh)" >&2; exit 1; }

# Sources with a Windows branch, Windows-only sources, and sources with a POSIX-only header
# (which needs a Windows branch); a header counts for the source of the same name. Sources that
# need SDL are left out, as SDL is not installed for Windows here (the Windows build compiles them). A source
# "name_other.cpp" beside a "name_windows.cpp" is the other platforms' half and is left out.
posix_or_windows='_WIN32|#include <(unistd|fcntl|pwd|poll|netdb|dirent|pthread|dlfcn|spawn|termios)\.h>|#include <(sys|arpa|netinet)/'
mapfile -t sources < <(
  {
    grep -rlE --include='*.cpp' --include='*.hpp' "$posix_or_windows" libs app
    find libs app -name '*_windows.cpp'
  } | grep -vE '(_test|^test_|/test_)[^/]*$|/testing/' | sed 's/\.hpp$/.cpp/' | sort -u |
    while read -r file; do
      [ -f "$file" ] || continue
      twin="${file%_*}_windows.cpp"
      [ "$twin" != "$file" ] && [[ "$file" == *_*.cpp ]] && [ -f "$twin" ] && continue
      echo "$file"
    done | xargs grep -LE '#include <SDL')

# Tests and test helpers with a Windows branch or a POSIX-only header, against the host's
# GoogleTest headers. Left out: sources that need SDL (not installed for Windows here) and the
# tests that drive the client's window through X11 and the sanitizer build's helper, which a
# Windows build does not build (the start-up tests of the local world and of the X server's end
# among them).
mapfile -t tests < <(
  grep -rlE --include='*.cpp' "$posix_or_windows" libs app tools tests |
    grep -E '_test\.cpp$|/testing/|^tests/support/' | grep -vE '^tests/(shell|world)/|^tests/startup/(early_world|display_loss)_test|keep_modules_mapped' |
    xargs grep -LE '#include <SDL' | sort)

headers=$(mktemp -d)
trap 'rm -rf "$headers"' EXIT
multiarch=/usr/include/$(gcc -print-multiarch)
for name in fmt spdlog boost nlohmann pugixml.hpp pugiconfig.hpp zlib.h zconf.h gtest gmock; do
  ln -s "/usr/include/$name" "$headers/$name"
done
mkdir "$headers/openssl" "$headers/curl"
ln -s /usr/include/openssl/*.h "$multiarch"/openssl/*.h "$headers/openssl/"
ln -s "$multiarch"/curl/*.h "$headers/curl/" 2> /dev/null || ln -s /usr/include/curl/*.h "$headers/curl/"

cat > "$headers/flags" <<FLAGS
-std=c++20 -fsyntax-only -Wall -Wextra -Werror -finput-charset=UTF-8
-D_WIN32_WINNT=0x0A00 -DNOMINMAX -DSPDLOG_COMPILED_LIB -DSPDLOG_FMT_EXTERNAL
-Ilibs -Iapp -idirafter $headers
FLAGS

# The build settings the tests are given, as empty texts.
for name in SOURCE_DIR TEST_DIR BINARY_DIR UPDATE_HELPER HAND_OVER_CHILD CLIENT_PATH PUBLIC_ROOTS_FILE SOUNDS_DIR; do
  echo "-DQLM_$name=\\\"\\\""
done > "$headers/test_flags"
echo "-Itools -Itests" >> "$headers/test_flags"

if ! { printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -n 1 "$compiler" "@$headers/flags" &&
       printf '%s\n' "${tests[@]}" | xargs -P "$(nproc)" -n 1 "$compiler" "@$headers/flags" "@$headers/test_flags"; }; then
  echo "Windows check failed: see the errors above" >&2
  exit 1
fi
echo "Windows check: ${#sources[@]} sources and ${#tests[@]} test sources compile for 64-bit Windows"
