"""Nothing grows over 100,000 round trips: neither the interpreter's objects
nor the process's memory, on the success path and on the failure path."""

import gc
import os
import sys

import kvoi

ROUND_TRIPS = 100_000
SANITIZED = os.environ.get("KVOI_PYTHON_SANITIZED") == "1"


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def round_trip(data):
    message = kvoi.Message()
    message.write_item(kvoi.ByteString(data))
    header = kvoi.DeadLetterHeader()
    header.destination_queue_name = "ORDERS.IN"
    header.reason = 2053
    message.write_item(header)
    loaded = kvoi.load(message.save())
    items = list(kvoi.Chain(loaded))
    assert len(memoryview(items[1])) == len(data)
    try:
        kvoi.load(b"short")
    except kvoi.Error:
        pass
    try:
        header.put_date = "too long for it"
    except kvoi.FieldWidthError:
        pass


def measure():
    gc.collect()
    return sys.getallocatedblocks(), resident_bytes()


def test_round_trips_do_not_grow():
    data = bytes(range(256)) * 4
    for _ in range(ROUND_TRIPS // 10):             # warm the allocators up
        round_trip(data)
    blocks_before, resident_before = measure()
    for _ in range(ROUND_TRIPS):
        round_trip(data)
    blocks_after, resident_after = measure()
    assert blocks_after - blocks_before < 100, "Python objects are kept"
    if not SANITIZED:                              # the sanitizer holds freed memory back
        assert resident_after - resident_before < 2 << 20, "native memory is kept"


def test_sanitized_runs_are_sanitized():
    if not SANITIZED:
        return
    with open("/proc/self/maps") as maps:
        loaded = maps.read()
    assert "libasan" in loaded, "the sanitizer runtime is not preloaded"
