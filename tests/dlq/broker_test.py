"""kvodlq against a broker of the test fixtures: each message of a dead-letter
queue ends where its rule says, nothing is lost when the handler is killed,
handlers share a queue, and the rules reload on SIGHUP."""

import json
import os
import random
import signal
import subprocess
import time

import pika
import pytest

KVODLQ = os.environ.get("KVODLQ", "kvodlq")
LETTERS = os.environ.get("KVODLQ_LETTERS", "kvodlq_letters")
WORK = os.environ.get("KVODLQ_WORK", "/tmp/kvodlq-work")


def broker_env():
    env = {}
    with open(os.environ["KVOI_BROKER_ENV"]) as f:
        for line in f:
            key, _, value = line.strip().partition("=")
            if value.startswith("'") and value.endswith("'"):
                value = value[1:-1]
            env[key] = value
    return env


ENV = broker_env() if "KVOI_BROKER_ENV" in os.environ else {}


def password():
    with open(ENV["KVOI_BROKER_PASSWORD_FILE"]) as f:
        return f.read().strip()


def channel(port_index=1):
    params = pika.ConnectionParameters(
        host="127.0.0.1", port=int(ENV[f"KVOI_BROKER_PORT_{port_index}"]),
        credentials=pika.PlainCredentials(ENV["KVOI_BROKER_USER"], password()))
    return pika.BlockingConnection(params).channel()


def fresh(ch, name, **arguments):
    ch.queue_delete(name)
    ch.queue_declare(name, durable=True, arguments=arguments or None)


def drain(ch, name):
    """Every message of the queue as (properties, body), taken off it."""
    got = []
    while True:
        method, props, body = ch.basic_get(name, auto_ack=True)
        if method is None:
            return got
        got.append((props, body))


def depth(ch, name):
    return ch.queue_declare(name, passive=True).method.message_count


def letters(*args):
    subprocess.run([LETTERS, *map(str, args)], check=True)


def dump(name):
    out = subprocess.run([LETTERS, "dump", name], check=True, capture_output=True, text=True).stdout
    return [line.split() for line in out.splitlines()]


def rules_file(name, text):
    os.makedirs(WORK, exist_ok=True)
    path = os.path.join(WORK, name)
    with open(path, "w") as f:
        f.write(text)
    return path


def handler(queue, rules, *extra, stdout=subprocess.PIPE, stderr=subprocess.PIPE):
    """A handler on the queue. Its output goes to a pipe unless told otherwise:
    one that runs long must have it read or sent to a file."""
    args = [KVODLQ, "--queue", queue, "--rules", rules, "--connection", ENV["KVOI_BROKER_CONNECTION"],
            "--user", ENV["KVOI_BROKER_USER"], "--password-file", ENV["KVOI_BROKER_PASSWORD_FILE"], *extra]
    return subprocess.Popen(args, stdout=stdout, stderr=stderr, text=True)


def run_once(queue, rules, *extra):
    p = handler(queue, rules, "--once", *extra)
    out, err = p.communicate(timeout=120)
    return p.returncode, [json.loads(line) for line in out.splitlines()], err


def wait_for(predicate, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        if predicate():
            return True
        time.sleep(0.05)
    return False


def test_table():
    ch = channel()
    q = {n: "t." + n for n in ["dlq", "orders.in", "parked", "billing.hold", "src.rej", "src.exp",
                               "src.max", "src.dl", "max.out", "dl.out", "nohdr", "ref"]}
    dlx = {"x-dead-letter-exchange": "", "x-dead-letter-routing-key": q["dlq"]}
    for name in ["dlq", "orders.in", "parked", "billing.hold", "max.out", "dl.out", "nohdr", "ref", "src.rej"]:
        fresh(ch, q[name], **(dlx if name == "src.rej" else {}))
    fresh(ch, q["src.exp"], **dlx, **{"x-message-ttl": 1})
    fresh(ch, q["src.max"], **dlx, **{"x-max-length": 1})
    fresh(ch, q["src.dl"], **dlx, **{"x-queue-type": "quorum", "x-delivery-limit": 1})

    # kvoi dead letters: reasons and destinations of several kinds.
    letters("put", q["dlq"], q["orders.in"], 7008, "order", 2, 1)      # rule 1: retried
    letters("put", q["dlq"], "ANYWHERE", 2085, "lost", 1, 10)          # rule 2: parked with header
    letters("put", q["dlq"], "BILLING", 2035, "bill", 1, 20)           # rule 3: forwarded, header off
    letters("put", q["dlq"], "X", 6119, "bad", 1, 30)                  # rule 4: discarded
    letters("put", q["dlq"], "X", 7777, "odd", 1, 40)                  # rule 10: kept
    letters("put", q["ref"], "-", -1, "order", 2, 1)                   # what a retried copy must be
    letters("put", q["ref"], "-", -1, "bill", 1, 20)

    # The broker's own dead letters, one of each kind, and one with no header.
    ch.basic_publish("", q["src.rej"], b"rejected body", pika.BasicProperties(message_id="r1"))
    method, _, _ = ch.basic_get(q["src.rej"])
    ch.basic_reject(method.delivery_tag, requeue=False)
    ch.basic_publish("", q["src.exp"], b"expired body", pika.BasicProperties(message_id="e1"))
    ch.basic_publish("", q["src.max"], b"pushed out", pika.BasicProperties(message_id="m1"))
    ch.basic_publish("", q["src.max"], b"stays", pika.BasicProperties(message_id="m2"))
    ch.basic_publish("", q["src.dl"], b"limited", pika.BasicProperties(message_id="d1", delivery_mode=2))
    # Given back until the quorum queue's delivery limit dead-letters it.
    nacks = 0
    end = time.time() + 20
    while nacks < 5 and time.time() < end:
        method, _, _ = ch.basic_get(q["src.dl"])
        if method is None:
            if nacks > 0 and depth(ch, q["src.dl"]) == 0:
                break
            time.sleep(0.05)
            continue
        ch.basic_nack(method.delivery_tag, requeue=True)
        nacks += 1
    ch.basic_publish("", q["dlq"], b"plain", pika.BasicProperties(message_id="p1"))
    assert wait_for(lambda: depth(ch, q["dlq"]) == 11), depth(ch, q["dlq"])

    rules = rules_file("table.rules", f"""# the table's rules
reason=KVRC_AMQP_PUT_REFUSED destination=t.orders.* action=retry retries=3 interval=100ms
reason=2085 action=forward queue={q['parked']} header=keep
destination=BILL* action=forward queue={q['billing.hold']} header=strip
reason=KVRC_FORMAT_MISMATCH action=discard
reason=rejected action=retry retries=2 interval=100ms
reason=expired action=forward queue={q['parked']}
reason=maxlen action=forward queue={q['max.out']}
reason=delivery_limit action=forward queue={q['dl.out']} header=strip
reason=none action=forward queue={q['nohdr']}
action=keep
""")
    # A dry run shows what each would get and changes nothing.
    p = handler(q["dlq"], rules, "--dry-run")
    out, err = p.communicate(timeout=60)
    assert p.returncode == 0, err
    shown = [json.loads(line) for line in out.splitlines()]
    assert len(shown) == 11 and {e["result"] for e in shown} == {"would"}, shown
    assert depth(ch, q["dlq"]) == 11 and depth(ch, q["orders.in"]) == 0

    status, log, err = run_once(q["dlq"], rules)
    assert status == 0, err
    assert password() not in err and all(password() not in json.dumps(e) for e in log)
    by_rule = sorted((e["rule"], e["action"], e["result"]) for e in log)
    assert by_rule == sorted([(2, "retry", "done"), (2, "retry", "done"), (3, "forward", "done"),
                              (4, "forward", "done"), (5, "discard", "done"), (6, "retry", "done"),
                              (7, "forward", "done"), (8, "forward", "done"), (9, "forward", "done"),
                              (10, "forward", "done"), (11, "keep", "kept")]), log

    # A retried copy is the original message again, byte for byte.
    ref = sorted(dump(q["ref"]), key=lambda m: m[4])
    orders = sorted(dump(q["orders.in"]), key=lambda m: m[4])
    assert orders == [r for r in ref if bytes.fromhex(r[4]).startswith(b"order")]
    assert len(orders) == 2 and orders[0][0] == "KVSTR"
    billing = dump(q["billing.hold"])
    assert billing == [r for r in ref if bytes.fromhex(r[4]).startswith(b"bill")]
    assert billing[0][0] == "KVSTR"
    parked = drain(ch, q["parked"])
    assert len(parked) == 2
    kept_header = [b for p, b in parked if b.startswith(b"DLH ")]
    assert len(kept_header) == 1 and kept_header[0].endswith(b"lost-10")
    assert [b for p, b in parked if not b.startswith(b"DLH ")] == [b"expired body"]
    # The broker's dead letters: the rejected one back on its queue, the rest
    # forwarded as they were; header=strip takes x-death off.
    rej = drain(ch, q["src.rej"])
    assert [b for _, b in rej] == [b"rejected body"] and rej[0][0].headers["x-kvodlq-attempts"] == 1
    assert [b for _, b in drain(ch, q["max.out"])] == [b"pushed out"]
    dl = drain(ch, q["dl.out"])
    assert [b for _, b in dl] == [b"limited"] and "x-death" not in (dl[0][0].headers or {})
    assert [(p.message_id, b) for p, b in drain(ch, q["nohdr"])] == [("p1", b"plain")]
    # The kept message is still on the dead-letter queue; the discarded one is gone.
    left = dump(q["dlq"])
    assert len(left) == 1 and bytes.fromhex(left[0][4]).endswith(b"odd-40")

    # --once says when a message found no rule; the message stays.
    letters("put", q["dlq"], "X", 7777, "odd", 1, 41)
    status, log, err = run_once(q["dlq"], rules_file("partial.rules", "reason=2085 action=discard\n"))
    assert status == 1 and [e["result"] for e in log] == ["unmatched"] and log[0]["rule"] is None
    assert depth(ch, q["dlq"]) == 1


def test_retries():
    ch = channel()
    dlq, later, parked = "r.dlq", "r.later", "r.parked"
    for name in [dlq, parked]:
        fresh(ch, name)
    ch.queue_delete(later)
    ch.queue_delete("r.never")
    letters("put", dlq, later, 2085, "late", 1, 1)
    letters("put", dlq, "r.never", 2085, "never", 1, 2)
    rules = rules_file("retries.rules", f"""destination=r.later action=retry retries=20 interval=100ms
attempts=..2 action=retry retries=3 interval=100ms
attempts=3.. action=forward queue={parked}
""")
    p = handler(dlq, rules)
    try:
        # Two tries at least before the destination appears.
        assert wait_for(lambda: depth(ch, dlq) >= 1 and time.sleep(0.35) is None, 10)
        fresh(ch, later)
        assert wait_for(lambda: depth(ch, later) == 1, 10)
        assert wait_for(lambda: depth(ch, parked) == 1, 10)
    finally:
        p.send_signal(signal.SIGTERM)
        out, err = p.communicate(timeout=30)
    assert p.returncode == 0, err
    log = [json.loads(line) for line in out.splitlines()]
    late = [e for e in log if e["destination"] == later]
    assert late[-1]["result"] == "done" and late[-1]["attempt"] >= 3, late
    assert all(e["result"] == "failed" for e in late[:-1])
    never = [e for e in log if e["destination"] == "r.never"]
    assert [e["rule"] for e in never] == [2, 2, 2, 3], never
    assert [e["attempt"] for e in never] == [1, 2, 3, 3]
    assert depth(ch, dlq) == 0
    assert bytes.fromhex(dump(later)[0][4]) == b"late-1"
    assert '"event":"summary"' in err


def test_reload():
    ch = channel()
    dlq, out_a, out_b = "h.dlq", "h.a", "h.b"
    for name in [dlq, out_a, out_b]:
        fresh(ch, name)
    rules = rules_file("reload.rules", f"reason=2085 action=forward queue={out_a}\naction=keep\n")
    p = handler(dlq, rules)
    try:
        letters("put", dlq, "X", 2085, "one", 1, 1)
        letters("put", dlq, "X", 2035, "two", 1, 2)
        assert wait_for(lambda: depth(ch, out_a) == 1)
        # A file that no longer parses keeps the old rules and says why.
        with open(rules, "w") as f:
            f.write(f"reason=2035 action=forward queue={out_b}\nreason=2085 action=teleport\n")
        p.send_signal(signal.SIGHUP)
        time.sleep(0.5)
        assert depth(ch, out_b) == 0
        letters("put", dlq, "X", 2085, "three", 1, 3)
        assert wait_for(lambda: depth(ch, out_a) == 2)
        # A good file takes over, and the kept message is decided again.
        with open(rules, "w") as f:
            f.write(f"reason=2035 action=forward queue={out_b}\naction=keep\n")
        p.send_signal(signal.SIGHUP)
        assert wait_for(lambda: depth(ch, out_b) == 1)
        p.send_signal(signal.SIGUSR1)
        time.sleep(0.3)
    finally:
        p.send_signal(signal.SIGTERM)
        out, err = p.communicate(timeout=30)
    assert p.returncode == 0
    assert "reload.rules:2:20: unknown action 'teleport'" in err, err
    assert password() not in out + err
    assert '"event":"rules reloaded"' in err
    assert err.count('"event":"summary"') == 2


def count_by_text(messages):
    counts = {}
    for text in messages:
        counts[text] = counts.get(text, 0) + 1
    return counts


def test_crash():
    """10,000 dead letters, the handler killed at random moments and started
    again until the queue is empty: every message is on its destination, none
    lost, duplicates within the prefetch bound per kill."""
    ch = channel()
    dlq, dest, parked = "c.dlq", "c.dest", "c.parked"
    for name in [dlq, dest, parked]:
        fresh(ch, name)
    n = 10000
    letters("put", dlq, dest, 2085, "m", n // 2, 0)
    letters("put", dlq, "c.gone", 2035, "m", n // 2, n // 2)
    rules = rules_file("crash.rules", f"destination={dest} action=retry\naction=forward queue={parked}\n")
    prefetch = 20
    kills = 0
    rng = random.Random(26)
    while depth(ch, dlq) > 0:
        p = handler(dlq, rules, "--prefetch", str(prefetch), "--once", stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
        try:
            p.wait(timeout=rng.uniform(0.2, 0.8))
        except subprocess.TimeoutExpired:
            p.send_signal(signal.SIGKILL)
            p.wait()
            kills += 1
        assert kills < 200
    assert kills >= 3
    got = [b for _, b in drain(ch, dest)] + [b for _, b in drain(ch, parked)]
    texts = []
    for b in got:
        # Retried copies are the string alone; forwarded ones keep the header.
        texts.append(b[172:] if b.startswith(b"DLH ") else b)
    counts = count_by_text(texts)
    assert set(counts) == {f"m-{i}".encode() for i in range(n)}
    duplicates = sum(c - 1 for c in counts.values())
    assert duplicates <= kills * prefetch, (duplicates, kills)
    print(f"{kills} kills, {duplicates} duplicates")


def test_competing():
    ch = channel()
    dlq, dest = "p.dlq", "p.dest"
    for name in [dlq, dest]:
        fresh(ch, name)
    n = 10000
    letters("put", dlq, dest, 2085, "w", n, 0)
    rules = rules_file("competing.rules", "action=retry\n")
    outs = [open(os.path.join(WORK, f"competing{i}.log"), "w+") for i in range(3)]
    handlers = [handler(dlq, rules, "--once", stdout=out, stderr=subprocess.DEVNULL) for out in outs]
    for h in handlers:
        h.wait(timeout=120)
    assert all(h.returncode == 0 for h in handlers)
    shares = []
    for out in outs:
        out.seek(0)
        shares.append(len(out.read().splitlines()))
    assert sum(shares) == n and all(s > 0 for s in shares), shares
    counts = count_by_text(b for _, b in drain(ch, dest))
    assert len(counts) == n and max(counts.values()) == 1


def test_cluster():
    ch = channel(1)
    dlq, dest = "k.dlq", "k.dest"
    fresh(ch, dlq, **{"x-queue-type": "quorum"})
    fresh(ch, dest, **{"x-queue-type": "quorum"})
    n = 3000
    letters("put", dlq, dest, 2085, "k", n, 0)
    rules = rules_file("cluster.rules", "action=retry retries=100 interval=100ms\n")
    log = open(os.path.join(WORK, "cluster.log"), "w+")
    p = handler(dlq, rules, "--prefetch", "20", stdout=subprocess.DEVNULL, stderr=log)
    script = os.environ["KVOI_BROKER_SCRIPT"]
    broker_dir = os.path.dirname(os.environ["KVOI_BROKER_ENV"])
    try:
        ch2 = channel(2)
        assert wait_for(lambda: depth(ch2, dest) > n // 5, 60)
        # The handler's first address is node 1: stop it mid-run.
        subprocess.run([script, "stop-node", broker_dir, "1"], check=True)
        assert wait_for(lambda: depth(ch2, dlq) == 0, 90)
    finally:
        p.send_signal(signal.SIGTERM)
        p.wait(timeout=30)
        subprocess.run([script, "start-node", broker_dir, "1"], check=True)
    log.seek(0)
    err = log.read()
    assert p.returncode == 0, err
    assert "connection lost" in err and err.count('"event":"connected"') >= 2, err
    counts = count_by_text(b for _, b in drain(channel(2), dest))
    assert len(counts) == n
