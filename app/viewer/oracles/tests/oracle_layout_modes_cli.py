#!/usr/bin/env python3
"""Runs `velm-office --o5`, `--num-oracle`, `--float-oracle` and
`--para-border-oracle` over the corpus and probe sets that
scripts/make-oracle-corpus.py generates with analytic goldens, and checks
what a person running them would: each passes its gate with exit 0, the
same output with one and four workers, and each exits 1 once a golden is
shifted on purpose; the first-miss debug exit, the cut counters and the
numbering trace. Each case is one row; every failed row is reported.
"""

import json
import re
import shutil
import sys

from cli_harness import Harness


def main():
    h = Harness(__doc__)
    args, root, velm, check = h.args, h.root, h.velm, h.check

    def rate(pattern, text):
        found = re.search(pattern, text)
        return float(found.group(1)) if found else -1.0

    # The four modes pass their gates on the analytic corpus.
    outputs = h.by_workers("--o5")
    for workers, out in outputs.items():
        check(f"--o5 --workers {workers} page rate ≥ 96%", rate(r"O5 v1 \(body\): page \d+/\d+ = ([\d.]+)%", out) >= 96.0, out)
    check("--o5 same output with 1 and 4 workers", outputs["1"] == outputs["4"], f"{outputs['1']!r} vs {outputs['4']!r}")
    check("--o5 grades gaps and boundaries", re.search(r"gap [1-9]\d*/\d+ .* biên-đoạn n=[1-9]", outputs["1"]) is not None, outputs["1"])

    trace = args.work / "num-trace.jsonl"
    code, out, err = velm("--num-oracle", "--root", str(root), "--workers", "4", env_extra={"NUM_ORACLE_TRACE": str(trace)})
    check("--num-oracle exits 0", code == 0, out + err)
    check("--num-oracle text ≥ 99%", rate(r"text_match ([\d.]+)%", out) >= 99.0, out)
    check("--num-oracle x ≥ 97%", rate(r"x_match ([\d.]+)%", out) >= 97.0, out)
    records = [json.loads(line) for line in trace.read_text(encoding="utf-8").splitlines()] if trace.exists() else []
    kinds = {r.get("kind") for r in records}
    check("NUM_ORACLE_TRACE holds line and marker records", kinds == {"line", "marker"}, str(kinds))
    code1, out1, _ = velm("--num-oracle", "--root", str(root), "--workers", "1")
    check("--num-oracle same output with 1 and 4 workers", out1 == out, f"{out1!r} vs {out!r}")

    code, out, err = velm("--float-oracle", "--root", str(root))
    check("--float-oracle exits 0", code == 0, out + err)
    check("--float-oracle pass rate ≥ 90%", rate(r"float-oracle: cases \d+ · PASS \d+/\d+ \(([\d.]+)%\)", out) >= 90.0, out)
    wraps = re.search(r" · wrap (\d+)/(\d+)", out)
    check("--float-oracle grades the wrap cases and all pass", wraps is not None and int(wraps.group(2)) >= 4 and wraps.group(1) == wraps.group(2), out)

    code, out, err = velm("--para-border-oracle", "--root", str(root))
    check("--para-border-oracle exits 0 with FAIL 0", code == 0 and re.search(r"PARA-BORDER-ORACLE: ca [1-9]\d* · dải \d+ · FAIL 0 ", out) is not None, out + err)

    # A golden shifted on purpose makes each mode fail.
    shifted = args.work / "shifted"
    shutil.copytree(root, shifted)

    def rewrite_jsonl(path, change):
        lines = []
        for line in path.read_text(encoding="utf-8").splitlines():
            record = json.loads(line)
            change(record)
            lines.append(json.dumps(record, ensure_ascii=False))
        path.write_text("".join(l + "\n" for l in lines), encoding="utf-8")

    for path in (shifted / "golden" / "lines").glob("*.jsonl"):
        rewrite_jsonl(path, lambda r: r.update(page=r["page"] + 1))
    for path in (shifted / "golden" / "runs").glob("*.jsonl"):
        rewrite_jsonl(path, lambda r: r.update(x=r["x"] + 200))

    def shift_float(r):
        if "pred_x0" in r:
            r["pred_x0"] += 100
        if "box" in r:
            r["box"] = [v + 100 for v in r["box"]]
        for line in r.get("lines", []):
            line.update(x0=line["x0"] + 100, x1=line["x1"] + 100)
    rewrite_jsonl(shifted / "golden" / "probes" / "drawing-anchor" / "vectors.jsonl", shift_float)
    rewrite_jsonl(shifted / "golden" / "probes" / "hr" / "vectors.jsonl",
                  lambda r: r.update(borders_pt=[dict(b, y0=b["y0"] + 1, y1=b["y1"] + 1) for b in r["borders_pt"]]))

    code, out, err = velm("--o5", "--root", str(shifted), "--workers", "4")
    check("--o5 with shifted goldens exits 1", code == 1 and "page 0/" in out.splitlines()[-1], out + err)
    code, out, err = velm("--num-oracle", "--root", str(shifted), "--workers", "4")
    check("--num-oracle with shifted goldens exits 1", code == 1 and "num-oracle: DƯỚI NGƯỠNG" in err, out + err)
    code, out, err = velm("--float-oracle", "--root", str(shifted))
    check("--float-oracle with shifted goldens exits 1", code == 1 and "x0 -100tw>2" in out, out + err)
    check("--float-oracle fails every shifted wrap case", re.search(r" · wrap 0/[1-9]", out) is not None and "l0.x0 -100tw>6" in out, out)
    code, out, err = velm("--para-border-oracle", "--root", str(shifted))
    check("--para-border-oracle with shifted goldens exits 1", code == 1 and "dải0.y0 -20.0tw" in out, out + err)

    # The first page miss under O5_DBG_FIRSTMISS ends the process at once
    # with status 3 and its line, even with other workers running.
    code, out, err = velm("--o5", "--root", str(shifted), "--workers", "4", env_extra={"O5_DBG_FIRSTMISS": "1"})
    check("O5_DBG_FIRSTMISS ends with 3 and its line", code == 3 and re.search(r"^FIRSTMISS docx/\S+ para\d+ dòng0: ours trang 1 y=\d+ · golden trang 2 y=\d+$", err, re.M) is not None, f"{code} {out} {err}")
    check("O5_DBG_FIRSTMISS prints no summary", "O5 v1" not in out, out)

    # Cut counters through the process flag; the zero-score message and the gate of 0.
    code, out, err = velm("--o5", "--root", str(root), "--only", "trang-day-1", "--count-cuts")
    check("--count-cuts prints the counter line", code == 0 and re.search(r"^VELM_CUT_DBG \(true-long, fits-full-line\) = \(\d+, \d+\)$", out, re.M) is not None, out + err)
    code, out, err = velm("--o5", "--root", str(root), "--only", "bang-1")
    check("--o5 with nothing graded fails by default", code == 1 and "O5: không chấm được dòng nào" in err, out + err)
    code, out, err = velm("--o5", "--root", str(root), "--only", "bang-1", "--gate", "0")
    check("--o5 --gate 0 with nothing graded passes", code == 0, out + err)

    return h.finish()


if __name__ == "__main__":
    sys.exit(main())
