#!/usr/bin/env python3
"""Runs `velm-office --fmt-oracle`, `--defaults-oracle`, `--fmt-emit`,
`--defaults-emit` and `--save-emit` over the corpus
scripts/make-oracle-corpus.py generates and checks what a person running them
would: the oracles exit 0 with their guards silent and the same output with
one and four workers; the mutant switch makes the format oracle fail through
its failure lines while its guard stays silent; the emit modes exit 0, keep
the control copies byte for byte, refuse an empty output folder without
writing anything; every emitted document is read back with python-docx
(each ".expect" value, marker, table, margin, tab stop, check box, list,
table row or column, header and footer text) and, where the office suite is
installed, converted to PDF by it. Each case is one row; every failed row is
reported.
"""

import filecmp
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys

try:
    import docx  # noqa: F401
except ImportError:
    # The distribution's interpreter carries python3-docx when another one
    # on the PATH does not.
    if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3", *sys.argv])
    raise

import emit_readback as rb
from cli_harness import Harness


def emit_rows(h, root, velm, check):
    out_dir = h.work / "emit"
    cwd = h.work / "cwd"
    cwd.mkdir(parents=True)
    for mode in ("--fmt-emit", "--defaults-emit", "--save-emit"):
        code, out, err = velm(mode, "", "--root", str(root), cwd=str(cwd))
        check(f"{mode} with an empty OUT is a usage error", code == 1 and f"{mode}: thư mục OUT rỗng" in err, out + err)
    check("an empty OUT writes nothing into the working folder", not any(cwd.iterdir()), str(list(cwd.iterdir())))

    code, out, err = velm("--fmt-emit", str(out_dir / "fmt0"), "--root", str(root), "--n", "0")
    check("--fmt-emit --n 0 writes nothing and exits 1", code == 1 and "FMT-EMIT: 0 file" in out, out + err)

    fmt_dir = out_dir / "fmt"
    code, out, err = velm("--fmt-emit", str(fmt_dir), "--root", str(root), "--n", "30")
    check("--fmt-emit exits 0", code == 0 and re.search(r"FMT-EMIT: [1-9]\d* file", out) is not None, out + err)
    defaults_dir = out_dir / "defaults"
    code, out, err = velm("--defaults-emit", str(defaults_dir), "--root", str(root), "--n", "30")
    check("--defaults-emit exits 0", code == 0 and re.search(r"DEFAULTS-EMIT: [1-9]\d* file", out) is not None, out + err)
    save_dir = out_dir / "save"
    switches = ["--with-table", "--with-numbering", "--with-margins", "--with-tabs", "--with-checkbox", "--with-table-ops", "--with-hf"]
    code, out, err = velm("--save-emit", str(save_dir), "--root", str(root), *switches)
    check("--save-emit with every variant exits 0", code == 0, out + err)
    check("--save-emit makes both header/footer turns", " · 2 bản .hf.docx" in out, out)

    corpus = root / "corpus"
    entries = [json.loads(line)["path"] for line in (corpus / "index.jsonl").read_text(encoding="utf-8").splitlines() if line.strip()]
    sources = {pathlib.Path(p).stem: corpus / p for p in entries}
    controls = sorted(list(fmt_dir.glob("*.control.docx")) + list(defaults_dir.glob("*.control.docx")) + list(save_dir.glob("*.control.docx")))
    changed = [c.name for c in controls if not filecmp.cmp(c, sources[c.name[: -len(".control.docx")]], shallow=False)]
    check("control copies are the corpus bytes", controls and not changed, str(changed))

    problems = []
    expects = sorted(fmt_dir.glob("*.expect"))
    for expect in expects:
        problems += rb.check_fmt_emit(expect.with_suffix(".docx"), expect)
    check("python-docx reads back every --fmt-emit .expect value", expects and not problems, "\n".join(problems))
    problems = []
    expects = sorted(defaults_dir.glob("*.expect"))
    for expect in expects:
        problems += rb.check_defaults_emit(expect.with_suffix(".docx"), expect)
    check("python-docx reads back every --defaults-emit .expect page", expects and not problems, "\n".join(problems))

    kinds = {
        "marker": [p for p in save_dir.glob("*.docx") if p.name.count(".") == 1],
        "table": sorted(save_dir.glob("*.table.docx")),
        "margins": sorted(save_dir.glob("*.margins.docx")),
        "tabs": sorted(save_dir.glob("*.tabs.docx")),
        "checkbox": sorted(save_dir.glob("*.checkbox.docx")),
        "numbering": sorted(save_dir.glob("*.numbering.docx")),
        "table-ops": sorted(save_dir.glob("*.rowabove.docx")) + sorted(save_dir.glob("*.rowbelow.docx")) + sorted(save_dir.glob("*.colright.docx")) + sorted(save_dir.glob("*.delrow.docx")),
        "hf": sorted(save_dir.glob("*.hf.docx")),
    }
    for kind, files in kinds.items():
        problems = []
        for path in files:
            stem = path.name.split(".")[0]
            control = save_dir / f"{stem}.control.docx"
            if kind == "marker":
                problems += rb.check_save_marker(path, "VELMDUZADO-SAVE-OK")
            elif kind == "table":
                problems += rb.check_table_variant(path, "VELMDUZADO-T0-")
            elif kind == "margins":
                problems += rb.check_margins_variant(path, control)
            elif kind == "tabs":
                problems += rb.check_tabs_variant(path)
            elif kind == "checkbox":
                problems += rb.check_checkbox_variant(path)
            elif kind == "numbering":
                problems += rb.check_numbering_variant(path)
            elif kind == "table-ops":
                problems += rb.check_table_op_variant(path, control, path.name.split(".")[1])
            elif kind == "hf":
                problems += rb.check_hf_variant(path, save_dir / f"{stem}.hf.needle", "VELMDUZADO-HF-OK")
        check(f"python-docx reads back the --save-emit {kind} variants", files and not problems, "\n".join(problems))

    soffice = shutil.which("soffice")
    if soffice is None:
        print("skip soffice conversion: soffice is not installed (scripts/install-deps.sh --bench installs it)")
        return
    chosen = [next(iter(files)) for files in kinds.values() if files]
    chosen += sorted(fmt_dir.glob("*.docx"))[:2] + [p for p in sorted(defaults_dir.glob("*.docx")) if ".control." not in p.name][:2]
    pdf_dir = h.work / "pdf"
    pdf_dir.mkdir()
    profile = (h.work / "soffice-profile").resolve().as_uri()
    done = subprocess.run([soffice, f"-env:UserInstallation={profile}", "--headless", "--convert-to", "pdf", "--outdir", str(pdf_dir), *map(str, chosen)], capture_output=True, text=True, timeout=900)
    missing = [p.name for p in chosen if not (pdf_dir / (p.stem + ".pdf")).exists() or (pdf_dir / (p.stem + ".pdf")).stat().st_size == 0]
    check(f"soffice converts {len(chosen)} emitted documents to PDF", done.returncode == 0 and not missing, f"{missing} {done.stdout} {done.stderr}")


def main():
    h = Harness(__doc__)
    root, velm, check = h.root, h.velm, h.check

    runs = h.by_workers("--fmt-oracle")
    out = runs["4"]
    check("--fmt-oracle FAIL 0 and every branch measured", re.search(r"FMT-ORACLE: files [1-9]\d* \(skip 0\) · vùng [1-9]\d* .* FAIL 0 \(mẫu 0/40\)", out) is not None and "thước hỏng" not in out, out)
    check("--fmt-oracle compares paragraph marks", re.search(r"đoạn tron-doan đối chiếu [1-9]\d* · trường khớp [1-9]\d*", out) is not None, out)
    check("--fmt-oracle same output with 1 and 4 workers", runs["1"] == runs["4"], f"{runs['1']!r} vs {runs['4']!r}")
    code, out, err = velm("--fmt-oracle", "--root", str(root), "--workers", "4", env_extra={"VELM_FMT_ORACLE_MUTANT": ""})
    check("the mutant switch (even empty) fails the format oracle", code == 1 and re.search(r"FAIL [1-9]\d* \(mẫu", out) is not None, out + err)
    check("under the mutant the guard stays silent", "thước hỏng" not in out and re.search(r"dưới mutant đối chiếu KHÔNG-mirror [1-9]", out) is not None, out)
    check("the mutant is caught inside the shrunk region", "TRONG vùng mà cascade không mang dấu" in out, out)
    code, out, err = velm("--fmt-oracle", "--root", str(root), "--only", "khong-co-file-nay")
    check("--fmt-oracle empty selection trips its first guard", code == 1 and out.endswith("FMT-ORACLE: nhánh pPr đối chiếu được 0 đoạn — thước hỏng\n"), out + err)

    runs = h.by_workers("--defaults-oracle")
    out = runs["4"]
    check("--defaults-oracle has no new-doc line", "new-doc:" not in out and "new-doc-custom:" not in out, out)
    check("--defaults-oracle FAIL 0 and a multi-section file", re.search(r"áp [1-9]\d* .* FAIL 0\n.*: [1-9]\d* file có >1 section", out) is not None, out)
    check("--defaults-oracle same output with 1 and 4 workers", runs["1"] == runs["4"], f"{runs['1']!r} vs {runs['4']!r}")
    code, out, err = velm("--defaults-oracle", "--root", str(root), "--only", "khong-co-file-nay")
    check("--defaults-oracle empty selection trips its guard", code == 1 and out.endswith("DEFAULTS-ORACLE: 0 file áp được — thước hỏng\n") and "new-doc:" not in out, out + err)

    emit_rows(h, root, velm, check)
    return h.finish()


if __name__ == "__main__":
    sys.exit(main())
