#!/usr/bin/env python3
"""Runs `velm-office --sheet-open-oracle`, `--sheet-edit-oracle` and
`--sheet-save-probe` over the workbook that scripts/make-oracle-corpus.py
generates (hidden rows and columns, merges, borders, fonts, formulas) and
checks what a person running them would: each passes with its summary lines;
the saved copy holds the marker and the formula in its sheet XML while the
control copy is the corpus file byte for byte; a corpus with only a lock file
and a text file, and a missing state folder, end with status 2; a workbook
without merged ranges trips the open check's guards. Each case is one row.
"""

import pathlib
import re
import shutil
import sys
import tempfile
import zipfile

from cli_harness import Harness


def main():
    h = Harness(__doc__)
    root, velm, check = h.root, h.velm, h.check
    book = root / "corpus" / "xlsx" / "so-lieu.xlsx"

    code, out, err = velm("--sheet-open-oracle", "--root", str(root))
    check("--sheet-open-oracle exits 0 on the generated workbook", code == 0, out + err)
    check("--sheet-open-oracle ok line", re.search(r"^ok   so-lieu\.xlsx +ô +\d+ hiện +\d+ gộp +2 · khung", out, re.M) is not None, out)
    check("--sheet-open-oracle hidden rows and columns counted",
          re.search(r'hidden-rows: [1-9]\d* hàng · [1-9]\d* cột khai hidden="1"', out) is not None, out)
    check("--sheet-open-oracle fonts and borders checked",
          re.search(r"cell-style: [1-9]\d* lượt vẽ chữ ô đối chiếu styles\.xml \([1-9]\d* mang font KHÁC Normal\) · [1-9]\d* ô khai viền", out) is not None, out)
    check("--sheet-open-oracle no FAIL line", re.search(r"^FAIL", out, re.M) is None, out)

    state = pathlib.Path(tempfile.mkdtemp(prefix="velm-sheet-state-"))
    try:
        env = {"VELM_STATE_DIR": str(state)}
        code, out, err = velm("--sheet-edit-oracle", "--root", str(root), env_extra=env)
        check("--sheet-edit-oracle exits 0", code == 0, out + err)
        check("--sheet-edit-oracle ok line with formulas", re.search(r"^ok   so-lieu\.xlsx +công thức +[1-9]\d* · chốt 1 ô", out, re.M) is not None, out)
        check("--sheet-edit-oracle summary", "files 1 · FAIL 0 · từ chối 0 (trần 2) · file CÓ công thức 1" in out, out)

        saved = h.work / "saved"
        # The marker is a number as a Vietnamese interface reads it (decimal comma).
        code, out, err = velm("--sheet-save-probe", str(saved), "--root", str(root), env_extra={**env, "LANGUAGE": "vi"})
        check("--sheet-save-probe exits 0", code == 0, out + err)
        marks = (saved / "marks.tsv").read_text(encoding="utf-8") if (saved / "marks.tsv").exists() else ""
        check("--sheet-save-probe marks the two cells", marks == "so-lieu.xlsx\tDoanh thu\tE9\tE10\n", repr(marks))
        copy = saved / "so-lieu.xlsx"
        sheet_xml = zipfile.ZipFile(copy).read("xl/worksheets/sheet1.xml").decode() if copy.exists() else ""
        check("--sheet-save-probe saved the marker as a number",
              re.search(r'<c r="E9"[^>]*><v>987654321\.5</v></c>', sheet_xml) is not None, sheet_xml[-600:])
        check("--sheet-save-probe saved the formula", re.search(r'<c r="E10"[^>]*><f>1\+1</f>', sheet_xml) is not None, sheet_xml[-600:])
        control = saved / "so-lieu.control.xlsx"
        check("--sheet-save-probe control copy is the corpus file",
              control.exists() and control.read_bytes() == book.read_bytes(), str(control))

        code, out, err = velm("--sheet-save-probe", str(saved), "--root", str(root), "--only", "0", env_extra=env)
        check("--sheet-save-probe --only 0 ends with 2", code == 2 and err == "FAIL: 0 file — thước hỏng\n", err)
    finally:
        shutil.rmtree(state, ignore_errors=True)

    # A first cell that leads a shared formula: the commit changes it and
    # every member of its group (each keeps its formula), nothing else.
    shared = h.work / "shared-master"
    (shared / "corpus" / "xlsx").mkdir(parents=True)
    rows = ('<sheetData><row r="1"><c r="A1"><f t="shared" ref="A1:A3" si="0">B1*2</f><v>2</v></c><c r="B1"><v>1</v></c></row>'
            '<row r="2"><c r="A2"><f t="shared" si="0"/><v>4</v></c><c r="B2"><v>2</v></c></row>'
            '<row r="3"><c r="A3"><f t="shared" si="0"/><v>6</v></c><c r="B3"><v>3</v></c></row>'
            '<row r="4"><c r="A4"><f>A2+A3</f><v>10</v></c></row></sheetData>')
    with zipfile.ZipFile(book) as src, zipfile.ZipFile(shared / "corpus" / "xlsx" / "dung-chung.xlsx", "w") as dst:
        for item in src.infolist():
            data = src.read(item.filename)
            if item.filename == "xl/worksheets/sheet1.xml":
                data = re.sub(rb"<sheetData>.*</sheetData>", rows.encode(), data, flags=re.S)
                data = re.sub(rb"<mergeCells.*?</mergeCells>", b"", data, flags=re.S)
            dst.writestr(item, data)
    state = pathlib.Path(tempfile.mkdtemp(prefix="velm-sheet-state-"))
    try:
        code, out, err = velm("--sheet-edit-oracle", "--root", str(shared), env_extra={"VELM_STATE_DIR": str(state)})
        check("--sheet-edit-oracle on a shared formula's first cell passes", code == 0 and re.search(r"^ok   dung-chung\.xlsx ", out, re.M) is not None, out + err)
        check("--sheet-edit-oracle counts the group's members as changed", "dirty" not in out, out)
    finally:
        shutil.rmtree(state, ignore_errors=True)

    code, out, err = velm("--sheet-edit-oracle", "--root", str(root), env_extra={"VELM_STATE_DIR": ""})
    check("--sheet-edit-oracle without a state folder ends with 2", code == 2 and err.startswith("FAIL: --sheet-edit-oracle mở file qua đường sản phẩm"), err)
    code, out, err = velm("--sheet-save-probe", str(h.work / "x"), "--root", str(root), env_extra={"VELM_STATE_DIR": ""})
    check("--sheet-save-probe without a state folder ends with 2", code == 2 and err == "FAIL: đặt VELM_STATE_DIR (xem --sheet-edit-oracle)\n", err)

    lock = h.work / "lock-only"
    (lock / "corpus" / "xlsx").mkdir(parents=True)
    (lock / "corpus" / "xlsx" / "~$so-lieu.xlsx").write_bytes(b"x")
    (lock / "corpus" / "xlsx" / "notes.txt").write_text("x")
    code, out, err = velm("--sheet-open-oracle", "--root", str(lock))
    check("--sheet-open-oracle lock file and text only ends with 2", code == 2 and err.startswith("FAIL: 0 file xlsx trong ") and err.endswith(" — thước hỏng\n"), err)

    plain = h.work / "no-merges"
    (plain / "corpus" / "xlsx").mkdir(parents=True)
    with zipfile.ZipFile(book) as src, zipfile.ZipFile(plain / "corpus" / "xlsx" / "PHANG.XLSM", "w") as dst:
        for item in src.infolist():
            data = src.read(item.filename)
            if item.filename.startswith("xl/worksheets/"):
                data = re.sub(rb"<mergeCells.*?</mergeCells>", b"", data)
            dst.writestr(item, data)
    code, out, err = velm("--sheet-open-oracle", "--root", str(plain))
    check("--sheet-open-oracle takes a capital XLSM and fails without merges",
          code == 1 and "ok   PHANG.XLSM" in out and "FAIL: 0 vùng gộp trên toàn corpus — thước T6d hỏng" in out, out + err)

    return h.finish()


if __name__ == "__main__":
    sys.exit(main())
