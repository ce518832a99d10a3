#!/usr/bin/python3
"""Writes the recalculation benchmark's workbook as .xlsx, for comparing with
another spreadsheet program on the same file:

  calc_recalc_workbook.py out.xlsx [chain_length] [sum_count] [sum_height]

Column A: A1 = 1 and A(r) = A(r-1)+1 down the chain; column B: B(r) =
SUM(A(r):A(r+sum_height-1)) for sum_count rows. The same cells as
bench/calc_recalc.cpp builds in memory.
"""
import sys
import zipfile

out = sys.argv[1]
chain = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
sums = int(sys.argv[3]) if len(sys.argv) > 3 else 100000
height = int(sys.argv[4]) if len(sys.argv) > 4 else 100

rows = []
for r in range(1, chain + 1):
    a = '<c r="A%d"><v>1</v></c>' % r if r == 1 else '<c r="A%d"><f>A%d+1</f></c>' % (r, r - 1)
    b = '<c r="B%d"><f>SUM(A%d:A%d)</f></c>' % (r, r, r + height - 1) if r <= sums else ""
    rows.append('<row r="%d">%s%s</row>' % (r, a, b))

sheet = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
         '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
         '<sheetData>' + "".join(rows) + '</sheetData></worksheet>')
files = {
    "[Content_Types].xml":
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        '<Override PartName="/xl/worksheets/sheet1.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
        '</Types>',
    "_rels/.rels":
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" '
        'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
        'Target="xl/workbook.xml"/></Relationships>',
    "xl/workbook.xml":
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
        'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
        '<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>',
    "xl/_rels/workbook.xml.rels":
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" '
        'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" '
        'Target="worksheets/sheet1.xml"/></Relationships>',
    "xl/worksheets/sheet1.xml": sheet,
}
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    for name, text in files.items():
        z.writestr(name, text)
