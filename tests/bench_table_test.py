#!/usr/bin/env python3
"""The benchmark table's reading of several runs of a program: each benchmark shows its
best run, a run that failed is passed over, and a target is judged on the best run."""

import json
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parent.parent / "scripts" / "bench_table.py"

TARGETS = """# Performance targets

## Targets

| row | benchmark | figure | target | how measured |
|---|---|---|---|---|
| load | demo_bench/BM_Load | time | < 20 ms | a load |
| peak | demo_bench/BM_Start | peak_MB | < 60 MB | the start's peak |
"""


def run(name, real_ms, cpu_ms=None, **extra):
    result = {"name": name, "run_type": "iteration", "real_time": real_ms * 1e6,
              "cpu_time": (cpu_ms if cpu_ms is not None else real_ms) * 1e6, "time_unit": "ns"}
    result.update(extra)
    return result


class BenchTable(unittest.TestCase):
    def table(self, runs):
        """The table's lines for the runs of demo_bench, one list of results a run."""
        with tempfile.TemporaryDirectory() as out:
            doc = Path(out) / "performance.md"
            doc.write_text(TARGETS, encoding="utf-8")
            names = ["demo_bench.json"] if len(runs) == 1 else [f"demo_bench.{i + 1}.json" for i in range(len(runs))]
            for name, results in zip(names, runs):
                (Path(out) / name).write_text(json.dumps({"benchmarks": results}), encoding="utf-8")
            (Path(out) / "demo_bench.status").write_text("0")
            done = subprocess.run([sys.executable, str(SCRIPT), str(doc), out, "demo_bench"],
                                  capture_output=True, text=True, check=False)
        rows = {}
        for line in done.stdout.splitlines():
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) == 6:
                rows[cells[1]] = cells
        return done.returncode, rows

    def test_each_benchmark_shows_its_best_run(self):
        cases = [
            # (runs, load shown, load within, peak shown, peak within, exit status)
            ([[run("BM_Load", 31.0), run("BM_Start", 5.0, peak_MB=70.0)]],
             "31.0 ms (cpu 31.0)", "no", "70.0 MB", "no", 1),
            ([[run("BM_Load", 31.0), run("BM_Start", 5.0, peak_MB=58.0)],
              [run("BM_Load", 18.5, 18.0), run("BM_Start", 5.0, peak_MB=61.0)],
              [run("BM_Load", 33.0), run("BM_Start", 5.0, peak_MB=59.0)]],
             "18.5 ms (cpu 18.0)", "yes", "58.0 MB", "yes", 0),
            # A run that reported an error is passed over.
            ([[run("BM_Load", 1.0, error_occurred=True, error_message="no tables"),
               run("BM_Start", 5.0, peak_MB=50.0)],
              [run("BM_Load", 19.0), run("BM_Start", 5.0, peak_MB=50.0)]],
             "19.0 ms (cpu 19.0)", "yes", "50.0 MB", "yes", 0),
        ]
        for runs, load, load_within, peak, peak_within, status in cases:
            with self.subTest(runs=len(runs), load=load):
                code, rows = self.table(runs)
                self.assertEqual(rows["demo_bench/BM_Load"][3:6:2], [load, load_within])
                self.assertEqual(rows["demo_bench/BM_Start"][3:6:2], [peak, peak_within])
                self.assertEqual(code, status)

    def test_a_benchmark_whose_every_run_failed_is_not_measured(self):
        failed = run("BM_Load", 1.0, error_occurred=True, error_message="no tables")
        code, rows = self.table([[failed], [failed]])
        self.assertEqual(rows["demo_bench/BM_Load"][5], "not measured: no tables")
        self.assertEqual(code, 1)


if __name__ == "__main__":
    unittest.main()
