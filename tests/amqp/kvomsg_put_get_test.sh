#!/bin/bash
# kvomsg put and get against the fixture's broker: files put are got back
# byte for byte (into a file, a folder, standard output), --browse leaves them,
# failures give their exit status and name address and reason, and the
# password is never printed.
#   kvomsg_put_get_test.sh KVOMSG WORK_DIR   (KVOI_BROKER_ENV names the broker)
set -u
kvomsg=$1
work=$2
# shellcheck disable=SC1090
source "$KVOI_BROKER_ENV"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
queue="kvoi-test.tool.$$"
password=$(cat "$KVOI_BROKER_PASSWORD_FILE")
broker=(--connection "$KVOI_BROKER_CONNECTION" --password-file "$KVOI_BROKER_PASSWORD_FILE")

admin() { # declare|delete QUEUE
  /usr/bin/python3 - "$1" "$2" <<PY
import sys, pika
action, queue = sys.argv[1:3]
address = "$KVOI_BROKER_CONNECTION"
host, port = address.split("(")[0], int(address.split("(")[1].split(")")[0])
password = open("$KVOI_BROKER_PASSWORD_FILE").read().strip()
connection = pika.BlockingConnection(pika.ConnectionParameters(
    host, port, credentials=pika.PlainCredentials("$KVOI_BROKER_USER", password)))
channel = connection.channel()
if action == "declare":
    channel.queue_declare(queue, durable=True)
else:
    channel.queue_delete(queue)
connection.close()
PY
}
expect_status() { # STATUS WHAT COMMAND...
  local want=$1 what=$2
  shift 2
  "$@" >out.txt 2>err.txt
  local got=$?
  [ "$got" -eq "$want" ] || fail "$what: exit $got, not $want: $(cat err.txt)"
  if grep -q -F -- "$password" out.txt err.txt; then fail "$what: the password was printed"; fi
}

admin declare "$queue" || exit 1
trap 'admin delete "$queue"' EXIT

"$kvomsg" build --text "first" --dlh destinationQueueName=LOST -o a.kvm || exit 1
"$kvomsg" build --text "second" -o b.kvm || exit 1
"$kvomsg" build --bytes /dev/null -o c.kvm || exit 1

expect_status 0 "put two files" "$kvomsg" put a.kvm b.kvm --queue "$queue" "${broker[@]}"
[ "$(grep -c "^put .* to queue $queue at $KVOI_BROKER_CONNECTION" out.txt)" -eq 2 ] ||
  fail "put prints one line per message: $(cat out.txt)"
expect_status 0 "put from standard input" \
  "$kvomsg" put - --queue "$queue" "${broker[@]}" <c.kvm

expect_status 0 "browse into a folder" \
  "$kvomsg" get --queue "$queue" -o browsed --count 10 --browse "${broker[@]}"
[ "$(ls browsed)" = "$(printf '000001.kvm\n000002.kvm\n000003.kvm')" ] ||
  fail "the folder holds: $(ls browsed)"
cmp -s a.kvm browsed/000001.kvm || fail "the first message browsed differs from a.kvm"
cmp -s c.kvm browsed/000003.kvm || fail "the third message browsed differs from c.kvm"

# The browsed messages are still there; got again, their backout count is 1
# (offset 96 of the descriptor), the rest of the file as it was put.
KVOMSG_PASSWORD=$password expect_status 0 "get one into a file, password from the environment" \
  "$kvomsg" get --queue "$queue" -o one.kvm --connection "$KVOI_BROKER_CONNECTION"
cmp -s <(head -c 96 a.kvm) <(head -c 96 one.kvm) &&
  cmp -s <(tail -c +101 a.kvm) <(tail -c +101 one.kvm) ||
  fail "one.kvm differs from a.kvm beyond the backout count"
[ "$(od -An -tu4 -j96 -N4 one.kvm | tr -d ' ')" = 1 ] || fail "the backout count is not 1"
expect_status 0 "get one to standard output" \
  "$kvomsg" get --queue "$queue" -o - "${broker[@]}"
[ "$(tail -c +365 out.txt)" = second ] || fail "standard output does not hold the second message"
expect_status 3 "a file in the folder is not overwritten" \
  "$kvomsg" get --queue "$queue" -o browsed "${broker[@]}"
expect_status 0 "the message is still there after that" \
  "$kvomsg" get --queue "$queue" -o last.kvm --wait 2000 "${broker[@]}"

expect_status 7 "no message after the wait" \
  "$kvomsg" get --queue "$queue" -o none.kvm --wait 100 "${broker[@]}"
grep -q "$KVOI_BROKER_CONNECTION: queue $queue: KVRC_AMQP_NO_MESSAGE" err.txt ||
  fail "no message: $(cat err.txt)"
[ ! -e none.kvm ] || fail "a file was written without a message"
expect_status 6 "a queue that does not exist" \
  "$kvomsg" put a.kvm --queue "$queue.missing" "${broker[@]}"
grep -q "KVRC_AMQP_QUEUE_NOT_FOUND" err.txt || fail "missing queue: $(cat err.txt)"
echo wrong >wrong-password
expect_status 6 "a wrong password" \
  "$kvomsg" put a.kvm --queue "$queue" --connection "$KVOI_BROKER_CONNECTION" \
  --password-file wrong-password
grep -q "^kvomsg put: $KVOI_BROKER_CONNECTION: KVRC_AMQP_NOT_AUTHORIZED" err.txt ||
  fail "wrong password: $(cat err.txt)"
expect_status 6 "no broker at the address" \
  "$kvomsg" get --queue "$queue" -o x.kvm --connection "127.0.0.1(1)" \
  --password-file "$KVOI_BROKER_PASSWORD_FILE"
grep -q "^kvomsg get: 127.0.0.1(1): KVRC_AMQP_CONNECTION_FAILED" err.txt ||
  fail "unreachable: $(cat err.txt)"
expect_status 2 "the password is no option" \
  "$kvomsg" put a.kvm --queue "$queue" --password "$password"
expect_status 2 "several messages to standard output" \
  "$kvomsg" get --queue "$queue" -o - --count 2 "${broker[@]}"

[ "$failures" -eq 0 ] && echo "kvomsg put and get: all checks passed"
exit $((failures != 0))
