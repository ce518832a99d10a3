#!/usr/bin/env python3
"""Runs `velm-office --incr-oracle`, `--sel-oracle` and `--ruler-oracle` over
the corpus scripts/make-oracle-corpus.py generates and checks what a person
running them would: each exits 0 with its table-command lines, its silent
gates or no guard line; the same output with one and four workers; the seeded
selection fuzzer gives byte-identical output on two runs; an empty selection
trips each mode's guard. Each case is one row; every failed row is reported.
"""

import re
import sys

from cli_harness import Harness


def main():
    h = Harness(__doc__)
    root, velm, check = h.root, h.velm, h.check

    outputs = h.by_workers("--incr-oracle")
    out = outputs["4"]
    check("--incr-oracle FAIL 0 over every file", re.search(r"INCR-ORACLE: files (\d+) \(skip 0\) · FAIL 0 · ops [1-9]", out) is not None, out)
    check("--incr-oracle prints its TableCmd lines", "INCR-ORACLE op TableCmd thành công — Src: " in out and "INCR-ORACLE TableCmd full-reset=" in out, out)
    check("--incr-oracle table cases on source, new and nested tables", re.search(r"Src: \S+=[1-9].*\| New \(bảng\): \S+=[1-9].*\| Nested: \S+-nested=[1-9]", out) is not None, out)
    check("--incr-oracle no LỆCH line", "LỆCH" not in out, out)
    check("--incr-oracle same output with 1 and 4 workers", outputs["1"] == outputs["4"], f"{outputs['1']!r} vs {outputs['4']!r}")
    code, out, err = velm("--incr-oracle", "--root", str(root), "--only", "khong-co-file-nay")
    check("--incr-oracle empty selection trips its guard", code == 1 and "incr-oracle: 0 file khớp (--only sai?) — thước hỏng" in err, out + err)

    runs = list(h.by_workers("--sel-oracle").values())
    out = runs[0]
    check("--sel-oracle FAIL 0 (mẫu 0/40)", out.rstrip("\n").endswith("FAIL 0 (mẫu 0/40)"), out)
    check("--sel-oracle gates silent", "thước hỏng" not in out, out)
    check("--sel-oracle fuzzes", re.search(r"fuzz [1-9]\d* op", out) is not None, out)
    check("--sel-oracle seeded fuzzer gives the same bytes", runs[0] == runs[1], f"{runs[0]!r} vs {runs[1]!r}")
    code, out, err = velm("--sel-oracle", "--root", str(root), "--ops", "50", "--only", "bang-1")
    check("--sel-oracle --ops sets the fuzz length", code == 0 and " fuzz 50 op " in out, out + err)

    code, out, err = velm("--ruler-oracle", "--root", str(root), "--workers", "4")
    check("--ruler-oracle exits 0", code == 0, out + err)
    check("--ruler-oracle no guard line", "thước hỏng" not in out and out.startswith("RULER-ORACLE: files"), out)
    code, out, err = velm("--ruler-oracle", "--root", str(root), "--zoom", "100", "--only", "hop-kiem")
    check("--ruler-oracle --zoom 100 checks once", code == 0 and re.search(r"positions [1-9]", out) is not None, out + err)
    code, out, err = velm("--ruler-oracle", "--root", str(root), "--only", "khong-co-file-nay")
    check("--ruler-oracle empty selection trips its guard", code == 1 and out.endswith("RULER-ORACLE: 0 positions — thước hỏng\n"), out + err)
    return h.finish()


if __name__ == "__main__":
    sys.exit(main())
