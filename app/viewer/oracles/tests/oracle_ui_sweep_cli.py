#!/usr/bin/env python3
"""Runs `velm-office --ui-oracle` over the generated corpus and checks what a
person running it would: the healthy sweep passes with every summary line
and no guard line; each fault switch (the content rectangle shrunk, the first
focusable region left out of the Tab order) turns it red with the failures
that switch causes; a root without workbooks fails the grid-scale axis.
Each case is one row.
"""

import re
import sys

from cli_harness import Harness

GUARD = "UI-ORACLE FAIL:"


def summary(out, label):
    """The numbers of the summary line that starts with `label`."""
    line = next((l for l in out.splitlines() if l.startswith(label)), "")
    return [int(n) for n in re.findall(r"(?<![\w.])\d+(?![\w.])", line)]


def main():
    h = Harness(__doc__)
    root, velm, check = h.root, h.velm, h.check

    code, out, err = velm("--ui-oracle", "--root", str(root))
    fails = re.findall(r"^  FAIL (.*)$", out, re.M)
    check("--ui-oracle lists every failure (20 or fewer)", "  … và " not in out, out[-4000:])
    check("--ui-oracle finds no fault", fails == [], "\n".join(fails[:20]))
    check("--ui-oracle exits 0", code == 0, out[-4000:] + err[-2000:])
    check("--ui-oracle prints no guard line", GUARD not in err, err[-2000:])
    cases = summary(out, "UI-ORACLE cases")
    check("--ui-oracle painted states, sample points and panels", len(cases) >= 3 and all(n > 0 for n in cases[:3]),
          str(cases))
    scale = summary(out, "SHEET-SCALE:")
    check("--ui-oracle compared the corpus workbooks at both scales",
          len(scale) >= 4 and scale[0] >= 1 and scale[1] > 0 and scale[2] > 0 and scale[3] > 0, str(scale))
    check("--ui-oracle dialog demo measured 48 cases", "UI-ORACLE dialog demo: ca kiểm được 48 " in out, out[-3000:])
    check("--ui-oracle update panel measured 64 cases", "UI-ORACLE panel cập nhật: ca kiểm được 64 " in out,
          out[-3000:])

    code, out, err = velm("--ui-oracle", "--root", str(root), env_extra={"VELM_UI_ORACLE_MUTANT": "1"})
    check("VELM_UI_ORACLE_MUTANT=1 exits 1", code == 1, out[-3000:] + err[-1000:])
    # The first states listed are the start screen's, whose empty content
    # area grows into a 3 × 3 square over the chrome.
    check("VELM_UI_ORACLE_MUTANT=1 reports content and chrome points",
          re.search(r"^  FAIL no-doc/Vi/Light/2560x1440@1: điểm \(", out, re.M) is not None, out[-3000:])
    check("VELM_UI_ORACLE_MUTANT=1 says red is right", "(VELM_UI_ORACLE_MUTANT=1 — ĐỎ ở đây mới là đúng)" in out,
          out[-3000:])

    code, out, err = velm("--ui-oracle", "--root", str(root), env_extra={"VELM_UI_ORACLE_FOCUS_MUTANT": "1"})
    check("VELM_UI_ORACLE_FOCUS_MUTANT=1 exits 1", code == 1, out[-3000:] + err[-1000:])
    check("VELM_UI_ORACLE_FOCUS_MUTANT=1 reports a region Tab cannot reach",
          "bấm được và có vai tiêu điểm nhưng Tab không tới được" in out, out[-3000:])

    code, out, err = velm("--ui-oracle", "--root", str(root), env_extra={"VELM_UI_ORACLE_MUTANT": "true"})
    check("VELM_UI_ORACLE_MUTANT=true leaves the switch off",
          "ĐỎ ở đây" not in out and "không thuộc ai" not in out, out[-3000:])

    empty = h.work / "empty-root"
    empty.mkdir(parents=True, exist_ok=True)
    code, out, err = velm("--ui-oracle", "--root", str(empty))
    check("--ui-oracle without workbooks exits 1", code == 1, out[-3000:])
    check("--ui-oracle without workbooks names the broken grid ruler",
          "sheet-scale: 0 file xlsx đọc được dưới" in out and "SHEET-SCALE: 0 file corpus" in out, out[-3000:])
    return h.finish()


if __name__ == "__main__":
    sys.exit(main())
