"""The peer of bench-doc_state_edits: python-docx doing the same edits.

make PATH       writes the 100-page document with a 3 x 3 table
edit PATH OUT   types 1000 characters, applies 100 formatting commands and
                20 table commands, saves to OUT, and prints the seconds the
                edits and the save took, then the CPU seconds they took
"""

import sys
import time

import docx

WORDS = "The quick brown fox jumps over the lazy dog while the editor keeps every byte it did not touch. "


def make(path):
    document = docx.Document()
    for p in range(600):
        paragraph = document.add_paragraph()
        text = WORDS * 5
        if p % 5 == 0:
            paragraph.add_run(text[:200]).bold = True
            paragraph.add_run(text[200:])
        else:
            paragraph.add_run(text)
        if p == 300:
            table = document.add_table(rows=3, cols=3)
            for r, row in enumerate(table.rows):
                for c, cell in enumerate(row.cells):
                    cell.text = f"{r}{c}"
    document.save(path)


def edit(path, out):
    document = docx.Document(path)
    start = time.perf_counter()
    cpu_start = time.process_time()
    run = document.paragraphs[100].runs[0]
    for i in range(1000):
        run.text = run.text + "abcdefghij"[i % 10]
    paragraphs = document.paragraphs
    for i in range(100):
        paragraph = paragraphs[(i * 5 + 1) % len(paragraphs)]
        paragraph.runs[0].bold = i % 2 == 0
    table = document.tables[0]
    for _ in range(20):
        table.add_row()
    document.save(out)
    print(f"{time.perf_counter() - start:.6f} {time.process_time() - cpu_start:.6f}")


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        edit(sys.argv[2], sys.argv[3])
