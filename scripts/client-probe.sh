# Sourced by the side-by-side scripts (compare-perf.sh, compare-windows.sh): what they read of a
# running client. They set `work` (the client's log is $work/client.err), `client_pid` and `log`.

now_s() { date +%s.%N; }
# Seconds since the epoch of a log line's leading UTC time ("2026-01-02T03:04:05.678Z").
log_time_s() { date -u -d "$(cut -d ' ' -f 1 <<< "$1" | sed 's/T/ /; s/Z$//')" +%s.%N; }

# Waits up to $2 seconds for a line matching $1 in the client's log; prints it. When none comes,
# says so with the log's last lines.
wait_for_log() {
  for _ in $(seq $(($2 * 10))); do
    if grep -q -m 1 -- "$1" "$work/client.err"; then grep -m 1 -- "$1" "$work/client.err"; return 0; fi
    kill -0 "$client_pid" 2>/dev/null || break
    sleep 0.1
  done
  log "no \"$1\" from the client: $(tail -n 5 "$work/client.err")"
  return 1
}

# The median of the numbers on standard input, one a line; "-" for none.
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
