#!/usr/bin/python3
"""The round trip from Python against the same from C++, in one run.

    roundtrip.py BUILD_DIR [--repeats N]

A round trip: build a message of a byte string behind a dead-letter header
(five fields set), save it to bytes, load it, walk its chain. The C++ side is
kvoi_python_bench_peer, the same steps in C++; the two are run in turns,
REPEATS times at each size, and the medians are reported with the Python
overhead per round trip and per call into the extension. At 1 MiB both run
once more under copy_counter, which counts the copies of 512 KiB or more.

Each size runs under glibc's default allocator settings and again with large
blocks kept in the heap (MALLOC_MMAP_THRESHOLD_, MALLOC_TRIM_THRESHOLD_): by
default every buffer of a MiB or more is a fresh mapping, and its page faults
cost ten times the copies, on both sides alike.
"""

import argparse
import ctypes
import os
import pathlib
import statistics
import subprocess
import sys
import time

SIZES = {"1 KiB": (1024, 20_000), "1 MiB": (1 << 20, 200)}
MODES = {
    "glibc defaults": {},
    "heap kept": {"MALLOC_MMAP_THRESHOLD_": str(64 << 20), "MALLOC_TRIM_THRESHOLD_": str(256 << 20)},
}
# The calls into the extension in one round trip: ByteString, Message,
# write_item, DeadLetterHeader, five field setters, write_item, save, load,
# Chain, and three steps of the iterator (two items and the end).
CALLS = 16


def round_trip(kvoi, payload):
    data = kvoi.ByteString(payload)
    message = kvoi.Message()
    message.write_item(data)
    header = kvoi.DeadLetterHeader()
    header.destination_queue_name = "ORDERS.IN"
    header.destination_queue_manager_name = "QM.EAST"
    header.put_application_name = "bench"
    header.put_date = "20261224"
    header.put_time = "13450000"
    message.write_item(header)
    saved = message.save()
    loaded = kvoi.load(saved)
    items = 0
    for item in kvoi.Chain(loaded):
        items += 1
        last = item
    if items != 2 or len(last) != len(payload):
        raise AssertionError("the round trip failed")


def python_side(build, size, rounds, mode=None, count_copies=False):
    """Runs in a child interpreter, so that the copy counter can be preloaded
    into it as into the C++ side."""
    env = dict(os.environ, **(mode or {}), PYTHONPATH=str(build / "python"))
    if count_copies:
        env["LD_PRELOAD"] = str(build / "python" / "bench" / "copy_counter.so")
    result = subprocess.run([sys.executable, __file__, "--child", str(size), str(rounds)],
                            env=env, capture_output=True, text=True, check=True)
    return [float(value) for value in result.stdout.split()]


def cpp_side(build, size, rounds, mode=None, count_copies=False):
    env = dict(os.environ, **(mode or {}))
    if count_copies:
        env["LD_PRELOAD"] = str(build / "python" / "bench" / "copy_counter.so")
    result = subprocess.run([str(build / "bin" / "kvoi_python_bench_peer"), str(size), str(rounds)],
                            env=env, capture_output=True, text=True, check=True)
    return [float(value) for value in result.stdout.split()]


def child(size, rounds):
    import kvoi
    payload = b"x" * size
    try:
        copies = ctypes.CDLL(None).kvoi_large_copies
        copies.restype = ctypes.c_ulong
    except AttributeError:
        copies = None
    round_trip(kvoi, payload)
    before = copies() if copies else 0
    start = time.perf_counter_ns()
    for _ in range(rounds):
        round_trip(kvoi, payload)
    elapsed = (time.perf_counter_ns() - start) / rounds
    line = f"{elapsed:.1f}"
    if copies:
        line += f" {(copies() - before) / rounds:.2f}"
    print(line)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", type=pathlib.Path)
    parser.add_argument("--repeats", type=int, default=7)
    arguments = parser.parse_args()
    build = arguments.build.resolve()
    print(f"{'allocator':15} {'size':6} {'C++ µs':>9} {'Python µs':>10} {'ratio':>6} "
          f"{'overhead µs':>12} {'per call ns':>12}")
    for mode_name, mode in MODES.items():
        for name, (size, rounds) in SIZES.items():
            cpp, python = [], []
            for _ in range(arguments.repeats):    # in turns, so that both see the same machine
                cpp.append(cpp_side(build, size, rounds, mode)[0])
                python.append(python_side(build, size, rounds, mode)[0])
            cpp_ns, python_ns = statistics.median(cpp), statistics.median(python)
            print(f"{mode_name:15} {name:6} {cpp_ns / 1000:9.2f} {python_ns / 1000:10.2f} "
                  f"{python_ns / cpp_ns:6.2f} {(python_ns - cpp_ns) / 1000:12.2f} "
                  f"{(python_ns - cpp_ns) / CALLS:12.0f}")
    size, rounds = SIZES["1 MiB"][0], 20
    cpp_copies = cpp_side(build, size, rounds, count_copies=True)[1]
    python_copies = python_side(build, size, rounds, count_copies=True)[1]
    print(f"copies of the 1 MiB data per round trip: C++ {cpp_copies:.2f}, Python {python_copies:.2f}")
    return 0 if python_copies <= cpp_copies else 1


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--child":
        child(int(sys.argv[2]), int(sys.argv[3]))
        sys.exit(0)
    sys.exit(main())
