#!/usr/bin/env python3
"""Runs `velm-office --save-oracle` and `--find-oracle` over the corpus that
scripts/make-oracle-corpus.py generates and checks what a person running
them would: exit codes, no zero-measure guard line, the same output with one
and with four workers, each sabotage switch caught with its failure line,
index paths that leave the corpus refused, and the dispatcher's option
checks. Each case is one row of a table; every failed row is reported.
"""

import re
import shutil
import sys

from cli_harness import Harness

GUARD = re.compile(r"thước hỏng|SAVE-ORACLE FAIL")


def main():
    h = Harness(__doc__)
    args, root, velm, check = h.args, h.root, h.velm, h.check

    # The number of documents the index lists (the generator adds to it).
    documents = sum(1 for line in (root / "corpus" / "index.jsonl").read_text(encoding="utf-8").splitlines() if line.strip())

    # Both modes pass on the generated corpus, whatever the workers.
    for mode, summary in (("--save-oracle", f"SAVE-ORACLE: files {documents} (skip 0)"), ("--find-oracle", f"FIND-ORACLE: files {documents} (skip 0)")):
        outputs = {}
        for workers in ("1", "4"):
            code, out, err = velm(mode, "--root", str(root), "--workers", workers)
            outputs[workers] = out
            check(f"{mode} --workers {workers} exits 0", code == 0, out + err)
            check(f"{mode} --workers {workers} prints no guard", not GUARD.search(out + err), out + err)
            check(f"{mode} --workers {workers} summary", summary in out and out.rstrip().endswith("FAIL 0"), out)
        check(f"{mode} same output with 1 and 4 workers", outputs["1"] == outputs["4"], f"{outputs['1']!r} vs {outputs['4']!r}")
        if mode == "--save-oracle":
            check("save: the numbering re-save case ran", "numbering-resave 1" in outputs["1"], outputs["1"])
        else:
            check("find: headers and footers round-tripped", re.search(r"hf-vòng-tròn [1-9]\d* file", outputs["1"]) is not None, outputs["1"])

    # Each sabotage value makes the save oracle fail with its line.
    sabotage_lines = {
        "margin": r"^docx/[^:]+: document\.xml đã lưu khác bản sửa \(\d+ vs \d+ byte\)$",
        "insert": r"^docx/[^:]+: document\.xml đã lưu khác bản sửa \(\d+ vs \d+ byte\)$",
        "noop": r"^docx/[^:]+: document\.xml đã lưu khác bản sửa \(\d+ vs \d+ byte\)$",
        "part": r"^docx/[^:]+: part \S+ bị ghi lại \(crc 0x[0-9a-f]+ → 0x[0-9a-f]+, \d+ → \d+ byte nén\)$",
    }
    for value, pattern in sabotage_lines.items():
        code, out, err = velm("--save-oracle", "--root", str(root), env_extra={"VELM_SAVE_SABOTAGE": value})
        lines = out.splitlines()
        caught = [line for line in lines if re.match(pattern, line)]
        check(f"sabotage {value} exits 1", code == 1, out + err)
        check(f"sabotage {value} fails every document with its line", len(caught) == documents, out)
    # A value differing only in case changes nothing.
    code, out, err = velm("--save-oracle", "--root", str(root), env_extra={"VELM_SAVE_SABOTAGE": "Margin"})
    check("sabotage Margin (other case) has no effect", code == 0, out + err)

    # Index paths that leave the corpus are refused with a line; the others run.
    hostile = args.work / "hostile-index"
    shutil.copytree(root, hostile)
    index = hostile / "corpus" / "index.jsonl"
    index.write_text(
        index.read_text(encoding="utf-8")
        + '{"path":"../generated/corpus/docx/bang-1.docx"}\n{"path":"/etc/hostname"}\n',
        encoding="utf-8",
    )
    for mode in ("--save-oracle", "--find-oracle"):
        code, out, err = velm(mode, "--root", str(hostile))
        refused = [l for l in out.splitlines() if l.endswith("đường dẫn ra ngoài thư mục corpus — từ chối")]
        check(f"{mode} refuses paths outside the corpus", code == 1 and len(refused) == 2, out + err)
        check(f"{mode} still runs the other files", f"files {documents} (skip 0)" in out, out)

    # Selections: --only and --features.
    code, out, err = velm("--find-oracle", "--root", str(root), "--only", "bang-1,bang-3", "--workers", "2")
    check("--only keeps two documents", code == 0 and "FIND-ORACLE: files 2 " in out, out + err)
    code, out, err = velm("--save-oracle", "--root", str(root), "--features", "checkbox, sections")
    check("--features prints its selection", out.startswith(f"chọn 2/{documents} file theo features=checkbox,sections\n"), out)
    check("--features run measures the selected files", code == 0 and "files 2 (skip 0)" in out, out + err)
    code, out, err = velm("--find-oracle", "--root", str(root), "--features", "no-such-tag")
    check(
        "--features matching nothing fails",
        code == 1
        and out == f"chọn 0/{documents} file theo features=no-such-tag\n"
        and err == "--features no-such-tag: 0 file khớp — thước hỏng (rule ghi-de-file-nguoi-dung §D)\n",
        out + err,
    )

    # Dispatcher option errors come before any mode or tool.
    for flags, message in (
        (("--save-oracle", "--workers", "0"), "oracle: --workers 0 không hợp lệ (phải ≥1)\n"),
        (("--png", "x.png", "--workers", "0"), "oracle: --workers 0 không hợp lệ (phải ≥1)\n"),
        (("--find-oracle", "--workers", "x"), "oracle: --workers x không phải số nguyên ≥1\n"),
        (("--find-oracle", "--workers", "-3"), "oracle: --workers -3 không phải số nguyên ≥1\n"),
        (("--find-oracle", "--workers"), "oracle: --workers thiếu giá trị đi kèm\n"),
    ):
        code, out, err = velm(*flags)
        check(f"{' '.join(flags)} is refused", code == 1 and out == "" and err == message, out + err)
    code, out, err = velm("--find-oracle", "--root", str(args.work / "nowhere"))
    check("a root without an index fails", code == 1 and "không đọc được corpus/index.jsonl" in err, out + err)

    return h.finish()


if __name__ == "__main__":
    sys.exit(main())
