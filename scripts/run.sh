#!/usr/bin/env bash
# Installs what is needed, builds the client, starts the local test account service and world
# server on 127.0.0.1, and runs the client against them, signed in as the test account and
# straight into the world. The build carries a game server key made for the local peers only.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQLM_TESTS=OFF -DQLM_DEMO_GAME_KEY=ON
cmake --build "$build"

work=$(mktemp -d)
peers=()
cleanup() {
  for pid in "${peers[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Each peer prints where it listens on its first line.
first_line() {
  local file=$1
  for _ in $(seq 100); do
    [ -s "$file" ] && { head -n 1 "$file"; return 0; }
    sleep 0.1
  done
  echo "a local peer did not start" >&2
  return 1
}

# The account service runs the local world server in its own process, so that a death in the
# world reaches the memorial and the graveyard. Their ports are fixed, so that a client whose
# peers were restarted finds them at the same addresses, and the accounts are kept in a folder of
# the per-user data, so that a restarted demo knows the accounts, characters and deaths of the
# one before, and all that the characters carry and earned (remove the folder to start again from
# the sample accounts).
demo_data="${XDG_DATA_HOME:-$HOME/.local/share}/zarnhollow-local-demo"
mkdir -p "$demo_data"
chmod 700 "$demo_data"
"$build/tools/account_service/zarnhollow-account-service" --port 8180 --world-port 2050 \
  --world-game-key "$build/demo-game-key/private.pem" --accounts "$demo_data/accounts.json" > "$work/account.out" &
peers+=($!)
account_url=$(first_line "$work/account.out")

# With --menus the client starts on the main menu, to sign in, register or play as a guest by hand.
if [ "${1:-}" = "--menus" ]; then
  shift
  "$build/app/shell/zarnhollow" --account "$account_url" "$@"
else
  printf 'email:tester@zarnhollow.test\npassword:lantern\n' > "$work/credentials.txt"
  "$build/app/shell/zarnhollow" --account "$account_url" --credentials "$work/credentials.txt" "$@"
fi
