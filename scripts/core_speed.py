#!/usr/bin/env python3
"""How fast each processor core of this machine runs the same fixed work.

Usage: core_speed.py

On a virtual machine one core can run much slower than another when the host gives its
time to other guests; the guest sees no sign of it (no steal time is reported). A
benchmark then measures one figure or a much larger one depending on the core it lands
on. This prints one line per core usable by this process, "cpu N speed S (T ms)" with S
the core's speed relative to the quickest (1.00) and T the time of the work on it, the
quickest first: the best of seven short runs on each, taken in turn so that a passing load
meets every core.
"""

import os
import time


def run_once():
    """Seconds of one fixed piece of work on the current core."""
    start = time.perf_counter()
    s = 0
    for i in range(300_000):
        s += i * i
    return time.perf_counter() - start


def core_times(cores):
    """{core: best seconds of the fixed work on that core}."""
    allowed = os.sched_getaffinity(0)
    times = {}
    try:
        for _ in range(7):
            for core in cores:
                os.sched_setaffinity(0, {core})
                seconds = run_once()
                times[core] = min(times.get(core, seconds), seconds)
    finally:
        os.sched_setaffinity(0, allowed)
    return times


def main():
    times = core_times(sorted(os.sched_getaffinity(0)))
    best = min(times.values())
    for core, seconds in sorted(times.items(), key=lambda item: item[1]):
        print(f"cpu {core} speed {best / seconds:.2f} ({seconds * 1000:.1f} ms)")


if __name__ == "__main__":
    main()
