#!/usr/bin/env python3
"""Every verification mode seen failing: each fault switch of the modes
(`VELM_SEL_ORACLE_MUTANT`, `VELM_INCR_ORACLE_MUTANT`, `VELM_FIND_ORACLE_MUTANT`,
`VELM_RULER_ORACLE_MUTANT`, `VELM_DEFAULTS_ORACLE_MUTANT`,
`VELM_SHEET_OPEN_ORACLE_MUTANT`, `VELM_SHEET_EDIT_ORACLE_MUTANT`) run over
the generated corpus must end with status 1 through the failure lines of the
check it breaks, never through a guard; the emit modes and the sheet save
probe, which check nothing themselves, fail on a corpus of one broken file
and leave no file under an edited name; a variant the save emitter refuses
writes no file and says so. One table, one row per mode; every failed row is
reported.
"""

import pathlib
import re
import shutil
import sys
import tempfile
import zipfile

from cli_harness import Harness

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"


def minimal_docx(path, body):
    """A package holding only the main document part."""
    parts = {
        "[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/word/document.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>',
        "_rels/.rels": '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
        'Target="word/document.xml"/></Relationships>',
        "word/document.xml": f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="{W}"><w:body>{body}</w:body></w:document>',
    }
    path.parent.mkdir(parents=True, exist_ok=True)
    with zipfile.ZipFile(path, "w") as archive:
        for name, text in parts.items():
            archive.writestr(name, text)


def one_file_corpus(root, relative, data=None, body=None):
    """A root whose index lists one file, broken bytes or a minimal package."""
    target = root / "corpus" / relative
    target.parent.mkdir(parents=True, exist_ok=True)
    if body is not None:
        minimal_docx(target, body)
    else:
        target.write_bytes(data)
    (root / "corpus" / "index.jsonl").write_text('{"path":"%s"}\n' % relative, encoding="utf-8")
    return root


def main():
    h = Harness(__doc__)
    root, velm, check = h.root, h.velm, h.check
    state = pathlib.Path(tempfile.mkdtemp(prefix="velm-mutant-state-"))
    try:
        sheet_env = {"VELM_STATE_DIR": str(state)}
        broken = one_file_corpus(h.work / "broken", "docx/hong.docx", data=b"PK\x03\x04 not a package")
        broken_book = h.work / "broken-book"
        (broken_book / "corpus" / "xlsx").mkdir(parents=True)
        (broken_book / "corpus" / "xlsx" / "hong.xlsx").write_bytes(b"PK\x03\x04 not a package")

        # mode, arguments, environment, expected status, a line the fault
        # must print. The sheet open check stops measuring a workbook at its
        # first failure, so on the one generated workbook its guards speak too.
        rows = [
            ("--sel-oracle", ["--ops", "20"], {"VELM_SEL_ORACLE_MUTANT": ""}, 1, r"^docx/\S+ \[round-trip\] para \d+ cp \d+ "),
            ("--incr-oracle", [], {"VELM_INCR_ORACLE_MUTANT": "1"}, 1, r"^docx/\S+ \[\w+\] LỆCH: "),
            ("--find-oracle", [], {"VELM_FIND_ORACLE_MUTANT": "1"}, 1, r"\[đếm\] needle \S+: engine \d+ · mô hình ngây thơ \d+"),
            ("--ruler-oracle", [], {"VELM_RULER_ORACLE_MUTANT": "1"}, 1, r"^docx/\S+ \[sect-index-identity\] section 0: "),
            ("--defaults-oracle", [], {"VELM_DEFAULTS_ORACLE_MUTANT": "1"}, 1, r"khổ giấy đọc lại .*15841"),
            ("--sheet-open-oracle", [], {"VELM_SHEET_OPEN_ORACLE_MUTANT": "1"}, 1, r"^FAIL so-lieu\.xlsx — hidden-rows @\d: header hàng \d+ đăng ký cho một hàng ẨN$"),
            ("--sheet-edit-oracle", [], {**sheet_env, "VELM_SHEET_EDIT_ORACLE_MUTANT": "1"}, 1, r"^FAIL so-lieu\.xlsx — ô đầu vùng dùng ra Num\(124\), mong Num\(123\)$"),
        ]
        for mode, extra, env, status, pattern in rows:
            code, out, err = velm(mode, "--root", str(root), *extra, env_extra=env)
            name = next(iter(k for k in env if k.endswith("MUTANT")))
            check(f"{mode} under {name} ends with {status}", code == status, f"{code}\n{out[-3000:]}{err[-2000:]}")
            check(f"{mode} under {name} prints its failure line", re.search(pattern, out, re.M) is not None, out[-3000:])
            if mode != "--sheet-open-oracle":
                check(f"{mode} under {name} fails through its checks, not a guard", "thước hỏng" not in out + err, out[-3000:])

        # The modes that only write files: a corpus of one broken file.
        for mode, summary in (("--fmt-emit", "FMT-EMIT: 0 file"), ("--defaults-emit", "DEFAULTS-EMIT: 0 file"), ("--save-emit", "SAVE-EMIT: 0 file")):
            out_dir = h.work / ("out" + mode)
            code, out, err = velm(mode, str(out_dir), "--root", str(broken))
            check(f"{mode} on a broken file ends with 1", code == 1 and summary in out, f"{code} {out} {err}")
            left = sorted(p.name for p in out_dir.iterdir()) if out_dir.exists() else []
            check(f"{mode} on a broken file leaves no copy behind", left == [], str(left))
            check(f"{mode} on a broken file says it wrote no file", "không ghi file" in err, err)
        code, out, err = velm("--sheet-save-probe", str(h.work / "probe"), "--root", str(broken_book), env_extra=sheet_env)
        check("--sheet-save-probe on a broken workbook ends with 2", code == 2 and "FAIL hong.xlsx — mở bản chép không được" in out and "0 bản đã sửa" in err, f"{code} {out} {err}")

        # A variant the save emitter refuses (a tab stop already at the
        # sentinel position) writes no file under its name and says so.
        tabbed = one_file_corpus(
            h.work / "tabbed", "docx/moc.docx",
            body='<w:p><w:pPr><w:tabs><w:tab w:val="left" w:pos="3000"/></w:tabs></w:pPr><w:r><w:t>Mốc có sẵn</w:t></w:r></w:p><w:sectPr/>')
        out_dir = h.work / "out-tabs"
        code, out, err = velm("--save-emit", str(out_dir), "--root", str(tabbed), "--with-tabs")
        check("--save-emit --with-tabs with the stop in place ends with 1", code == 1 and "· 0 bản .tabs.docx" in out, f"{code} {out} {err}")
        check("the refused tabs variant says why", "EMIT SKIP moc.tabs: đoạn 0 đã có mốc ĐÚNG vị trí sentinel 3000" in err, err)
        check("the refused tabs variant writes no file", not (out_dir / "moc.tabs.docx").exists() and "EMIT SKIP moc.tabs.docx: không ghi file" in err,
              str(sorted(p.name for p in out_dir.iterdir())) + err)
        check("the marker copy of the same file is still written", (out_dir / "moc.docx").exists() and (out_dir / "moc.control.docx").exists(),
              str(sorted(p.name for p in out_dir.iterdir())))
    finally:
        shutil.rmtree(state, ignore_errors=True)
    return h.finish()


if __name__ == "__main__":
    sys.exit(main())
