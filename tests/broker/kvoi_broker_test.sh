#!/usr/bin/env bash
# Tests scripts/kvoi-broker: usage errors, `run` (the command gets the
# broker's environment and its exit status is passed back; the broker is
# stopped and its folder removed afterwards), the watchdog (a broker whose
# caller has gone is stopped), and that nothing is left running and nothing is
# written to HOME or to RabbitMQ's system folders.
#
#   kvoi_broker_test.sh SCRIPT WORK_DIR
set -euo pipefail
script=$1
work=$2
rm -rf "$work"
mkdir -p "$work/home" "$work/tmp"
export HOME=$work/home TMPDIR=$work/tmp
touch "$work/stamp"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The processes of a broker's nodes (their command lines carry the broker's
# home folder) or of its port mapper.
running() {
  pgrep -f -- "$1" >/dev/null
}

gone_within() {
  local pattern=$1 seconds=$2 n
  for ((n = 0; n < seconds * 10; n++)); do
    running "$pattern" || return 0
    sleep 0.1
  done
  return 1
}

for args in "" "start" "start $work/x --nodes 2" "start $work/x --bogus" "frobnicate" "run --tls"; do
  status=0
  # shellcheck disable=SC2086
  "$script" $args >/dev/null 2>&1 || status=$?
  [ "$status" = 2 ] || fail "kvoi-broker $args: exit status $status, not 2"
done
[ ! -e "$work/x/broker.env" ] || fail "a usage error started a broker"
"$script" stop "$work/none" || fail "stop of a folder without a broker failed"

# The command run by `run` records what it saw for the checks below.
run_check() {
  local status=0
  # shellcheck disable=SC2016
  "$script" run -- bash -c '
    set -eu
    out=$1
    [ -f "$KVOI_BROKER_ENV" ] && [ "$KVOI_BROKER_ENV" = "$KVOI_BROKER_DIR/broker.env" ] || exit 11
    [ "$KVOI_BROKER_CONNECTION" = "127.0.0.1($KVOI_BROKER_PORT_1)" ] || exit 12
    "$2" ctl "$KVOI_BROKER_DIR" 1 status >/dev/null || exit 13
    # The password is in its file alone: neither in the environment file nor
    # on any command line.
    password=$(cat "$KVOI_BROKER_PASSWORD_FILE")
    [ ${#password} -eq 12 ] || exit 14
    ! grep -qF "$password" "$KVOI_BROKER_ENV" || exit 15
    ! grep -qaF "$password" /proc/[0-9]*/cmdline 2>/dev/null || exit 16
    source "$KVOI_BROKER_DIR/kvoi-broker.state"
    printf "%s\n" "$KVOI_BROKER_DIR" "$KVOI_BROKER_EPMD_PORT" >"$out"
    exit 7
  ' check "$work/run.seen" "$script" >"$work/run.log" 2>&1 || status=$?
  [ "$status" = 7 ] || { cat "$work/run.log" >&2; fail "run: exit status $status, not the command's 7"; }
  local dir epmd
  { read -r dir; read -r epmd; } <"$work/run.seen"
  [ ! -e "$dir" ] || fail "run left its folder $dir"
  ! running "-home $dir/home " || fail "run left a node of $dir running"
  ! running "epmd -port $epmd " || fail "run left its port mapper (port $epmd) running"
}

# A broker whose watched process exits is stopped by the watchdog.
watchdog_check() {
  sleep 600 &
  local holder=$! node="-home $work/watched/home "
  # shellcheck disable=SC2064
  trap "kill $holder 2>/dev/null || true" EXIT
  KVOI_BROKER_WATCH_PID=$holder "$script" start "$work/watched" >"$work/watched.log" 2>&1 ||
    { cat "$work/watched.log" >&2; fail "start failed"; }
  running "$node" || fail "the node is not running after start"
  kill "$holder"
  gone_within "$node" 60 || { "$script" stop "$work/watched"; fail "the watchdog did not stop the node"; }
  [ ! -e "$work/watched/broker.env" ] || fail "the stopped broker left its broker.env"
}

# Both at once: each is a broker start.
run_check &
run_pid=$!
watchdog_check &
watchdog_pid=$!
status=0
wait "$run_pid" || status=1
wait "$watchdog_pid" || status=1
((status == 0)) || exit 1

[ -z "$(ls -A "$HOME")" ] || fail "something was written to HOME: $(ls -A "$HOME")"
for system_dir in /var/lib/rabbitmq /var/log/rabbitmq /etc/rabbitmq; do
  [ ! -d "$system_dir" ] || [ -z "$(find "$system_dir" -newer "$work/stamp" -print -quit)" ] ||
    fail "something was written to $system_dir"
done
echo "kvoi-broker: run, watchdog and clean stop checked"
