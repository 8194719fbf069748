#!/usr/bin/env python3
"""The table of scripts/bench.

Usage: bench_table.py PERFORMANCE_MD RESULTS_DIR PROGRAM...

Reads the targets table of docs/performance.md and, for each program, the Google
Benchmark JSON results of its runs (RESULTS_DIR/PROGRAM.json, or PROGRAM.1.json,
PROGRAM.2.json ... when it ran more than once) and exit status (PROGRAM.status). Prints
one Markdown table: each target of the programs run with its figure and whether it is
within, then the time of every benchmark that has no target. A benchmark run more than
once shows its best run (every figure here is better smaller): on a shared machine a run
is slowed by other work, never sped up. Exits 1 when a target is missed or could not be
measured.
"""

import json
import re
import sys
from pathlib import Path

# Units of a time figure, in nanoseconds.
TIME_UNITS = {"ns": 1.0, "us": 1e3, "µs": 1e3, "ms": 1e6, "s": 1e9}
SIZE_UNITS = {"MB": 1.0}


def read_targets(path):
    """The rows of the table under '## Targets': dicts with the table's column names."""
    rows, header, in_section = [], None, False
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        if line.startswith("## "):
            in_section = line.strip() == "## Targets"
            header = None
            continue
        if not in_section or not line.startswith("|"):
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if header is None:
            header = cells
        elif not all(re.fullmatch(r":?-+:?", c) for c in cells):
            rows.append(dict(zip(header, cells)))
    return rows


def parse_target(text):
    """'< 20 ms' -> (20.0, 'ms')."""
    m = re.fullmatch(r"<\s*([0-9][0-9,]*(?:\.[0-9]+)?)\s*(\S+)", text)
    if not m or m.group(2) not in TIME_UNITS and m.group(2) not in SIZE_UNITS:
        raise ValueError(f"target {text!r} is not '< number unit'")
    return float(m.group(1).replace(",", "")), m.group(2)


def base_name(name):
    """A benchmark's name without the run settings Google Benchmark appends."""
    return re.sub(r"/(iterations|min_time|repeats|threads):[^/]+|/(real_time|process_time)\b", "", name)


def load_results(results_dir, program):
    """{benchmark name: result} of the program, and why there is none when it failed."""
    status_file = Path(results_dir) / f"{program}.status"
    status = status_file.read_text().strip() if status_file.exists() else "not run"
    results = {}
    files = sorted(Path(results_dir).glob(f"{program}.json")) + sorted(
        Path(results_dir).glob(f"{program}.[0-9]*.json"))
    for path in files:
        try:
            data = json.loads(path.read_text(encoding="utf-8"))
        except (OSError, ValueError):
            continue
        for b in data.get("benchmarks", []):
            if b.get("run_type", "iteration") == "iteration":
                results.setdefault(base_name(b["name"]), []).append(b)
    problem = None if status == "0" else f"program ended with status {status}"
    return results, problem


def convert(value, unit_from, unit_to):
    if unit_from == unit_to:
        return value
    if unit_from in TIME_UNITS and unit_to in TIME_UNITS:
        return value * TIME_UNITS[unit_from] / TIME_UNITS[unit_to]
    raise ValueError(f"a figure in {unit_from} cannot be compared with a target in {unit_to}")


def best_run(runs, figure, unit):
    """(value, run) of the run of a benchmark with the smallest figure; raises ValueError
    when no run has the figure (with the first run's reason)."""
    measured, first_error = [], None
    for run in runs:
        try:
            measured.append((one_figure(run, figure, unit), run))
        except ValueError as e:
            first_error = first_error or e
    if not measured:
        raise first_error or ValueError("no result")
    return min(measured, key=lambda pair: pair[0])


def one_figure(result, figure, unit):
    """The figure of one benchmark result in the target's unit."""
    if result.get("error_occurred"):
        raise ValueError(result.get("error_message", "the benchmark reported an error"))
    if figure == "time":
        return convert(float(result["real_time"]), result.get("time_unit", "ns"), unit)
    if figure not in result:
        raise ValueError(f"no counter {figure}")
    m = re.search(r"_(ns|us|ms|s|MB)$", figure)
    return convert(float(result[figure]), m.group(1) if m else unit, unit)


def cpu_note(result, figure, unit):
    """The processor time beside a wall-clock time: on a busy machine the two part."""
    if figure != "time" or "cpu_time" not in result:
        return ""
    cpu = convert(float(result["cpu_time"]), result.get("time_unit", "ns"), unit)
    return f" (cpu {shown(cpu)})"


def shown(value):
    if value >= 100:
        return f"{value:,.0f}"
    if value >= 10:
        return f"{value:.1f}"
    return f"{value:.2f}"


def main(argv):
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    doc, results_dir, programs = argv[1], argv[2], argv[3:]
    loaded = {p: load_results(results_dir, p) for p in programs}
    lines = [("row", "benchmark", "figure", "measured", "target", "within")]
    missed = 0
    targeted = set()
    for row in read_targets(doc):
        program, _, bench = row["benchmark"].partition("/")
        if program not in loaded:
            continue
        targeted.add((program, bench))
        limit, unit = parse_target(row["target"])
        results, problem = loaded[program]
        measured, within = "—", "no"
        try:
            if bench not in results:
                raise ValueError(problem or "no result")
            value, run = best_run(results[bench], row["figure"], unit)
            measured = f"{shown(value)} {unit}" + cpu_note(run, row["figure"], unit)
            within = "yes" if value < limit else "no"
        except ValueError as e:
            within = f"not measured: {e}"
        if within != "yes":
            missed += 1
        lines.append((row["row"], row["benchmark"], row["figure"], measured, row["target"], within))
    for program in programs:
        results, problem = loaded[program]
        if not results and problem:
            lines.append(("", program, "time", "—", "", f"not measured: {problem}"))
        for bench, runs in results.items():
            if (program, bench) in targeted:
                continue
            try:
                unit = runs[0].get("time_unit", "ns")
                value, run = best_run(runs, "time", unit)
                measured = f"{shown(value)} {unit}" + cpu_note(run, "time", unit)
            except ValueError as e:
                measured = f"not measured: {e}"
            lines.append(("", f"{program}/{bench}", "time", measured, "", "no target"))
    widths = [max(len(line[i]) for line in lines) for i in range(len(lines[0]))]
    for n, line in enumerate(lines):
        print("| " + " | ".join(cell.ljust(w) for cell, w in zip(line, widths)) + " |")
        if n == 0:
            print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    if missed:
        print(f"\n{missed} target(s) missed or not measured.")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
