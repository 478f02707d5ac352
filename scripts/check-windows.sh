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
# (which needs a Windows branch); a header counts for the source of the same name. A source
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
    done)

headers=$(mktemp -d)
trap 'rm -rf "$headers"' EXIT
multiarch=/usr/include/$(gcc -print-multiarch)
for name in fmt spdlog boost nlohmann pugixml.hpp pugiconfig.hpp zlib.h zconf.h; do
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

if ! printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -n 1 "$compiler" "@$headers/flags"; then
  echo "Windows check failed: see the errors above" >&2
  exit 1
fi
echo "Windows check: ${#sources[@]} sources compile for 64-bit Windows"
