#!/usr/bin/python3
"""Writes the workbooks bench/sheet_peers.cpp runs ours and the peers on:

  sheet_peers_workbooks.py FOLDER

  load.xlsx      200,000 rows of 3 numbers and 2 inline texts (1,000,000 cells)
  chain.xlsx     A1 = 1, A(r) = A(r-1)+1 down 200,000 rows, and 20,000 SUMs
                 of 100 cells each in column B
  numbers.xlsx   1,000,000 numbers (200,000 rows of 5)
  shared.xlsx    1,000,000 shared-string cells over 100,000 distinct texts
  formulas.xlsx  1,000,000 formulas (=A(r)*2 and the like) over 200,000 numbers
"""
import os
import sys
import zipfile

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"


def package(path, sheet_rows, shared=None):
    parts = {
        "[Content_Types].xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/xl/workbook.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
            '<Override PartName="/xl/worksheets/sheet1.xml" '
            'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
            + ('<Override PartName="/xl/sharedStrings.xml" '
               'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
               if shared is not None else '') +
            '</Types>',
        "_rels/.rels":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" '
            'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
            'Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<workbook xmlns="' + MAIN + '" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
            '<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" '
            'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" '
            'Target="worksheets/sheet1.xml"/>'
            + ('<Relationship Id="rId2" '
               'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" '
               'Target="sharedStrings.xml"/>' if shared is not None else '') +
            '</Relationships>',
        "xl/worksheets/sheet1.xml":
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<worksheet xmlns="' + MAIN + '"><sheetData>' + "".join(sheet_rows) + '</sheetData></worksheet>',
    }
    if shared is not None:
        parts["xl/sharedStrings.xml"] = (
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<sst xmlns="' + MAIN + '" count="%d" uniqueCount="%d">' % (len(shared), len(shared)) +
            "".join("<si><t>%s</t></si>" % text for text in shared) + '</sst>')
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            z.writestr(name, text)


COLUMNS = "ABCDE"
ROWS = 200000


def load_rows():
    for r in range(1, ROWS + 1):
        cells = ['<c r="%s%d"><v>%s</v></c>' % (COLUMNS[c], r, repr(r * 0.25 + c)) for c in range(3)]
        cells += ['<c r="%s%d" t="inlineStr"><is><t>text %d-%d</t></is></c>' % (COLUMNS[c], r, r, c)
                  for c in range(3, 5)]
        yield '<row r="%d">%s</row>' % (r, "".join(cells))


def chain_rows(chain=200000, sums=20000, height=100):
    for r in range(1, chain + 1):
        a = '<c r="A%d"><v>1</v></c>' % r if r == 1 else '<c r="A%d"><f>A%d+1</f></c>' % (r, r - 1)
        b = '<c r="B%d"><f>SUM(A%d:A%d)</f></c>' % (r, r, r + height - 1) if r <= sums else ""
        yield '<row r="%d">%s%s</row>' % (r, a, b)


def number_rows():
    for r in range(1, ROWS + 1):
        yield '<row r="%d">%s</row>' % (r, "".join(
            '<c r="%s%d"><v>%s</v></c>' % (COLUMNS[c], r, repr(r * 0.5 + c)) for c in range(5)))


def shared_rows(distinct):
    for r in range(1, ROWS + 1):
        yield '<row r="%d">%s</row>' % (r, "".join(
            '<c r="%s%d" t="s"><v>%d</v></c>' % (COLUMNS[c], r, (r * 5 + c) % distinct) for c in range(5)))


def formula_rows():
    for r in range(1, ROWS + 1):
        cells = ['<c r="A%d"><v>%d</v></c>' % (r, r)]
        cells += ['<c r="%s%d"><f>A%d*%d</f></c>' % (COLUMNS[c], r, r, c + 1) for c in range(1, 5)]
        yield '<row r="%d">%s</row>' % (r, "".join(cells))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    package(os.path.join(folder, "load.xlsx"), load_rows())
    package(os.path.join(folder, "chain.xlsx"), chain_rows())
    package(os.path.join(folder, "numbers.xlsx"), number_rows())
    distinct = 100000
    package(os.path.join(folder, "shared.xlsx"), shared_rows(distinct), ["text %d" % i for i in range(distinct)])
    package(os.path.join(folder, "formulas.xlsx"), formula_rows())


if __name__ == "__main__":
    main()
