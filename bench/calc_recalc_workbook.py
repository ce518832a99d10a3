#!/usr/bin/python3
"""Writes the recalculation benchmark's workbook as .xlsx, for comparing with
another spreadsheet program on the same file:

  calc_recalc_workbook.py out.xlsx [chain_length] [sum_count] [sum_height]

Column A: A1 = 1 and A(r) = A(r-1)+1 down the chain; column B: B(r) =
SUM(A(r):A(r+sum_height-1)) for sum_count rows. The same cells as
bench/calc_recalc.cpp builds in memory, in the package the peer benchmarks'
workbooks use.
"""
import sys

from sheet_peers_workbooks import package

out = sys.argv[1]
chain = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
sums = int(sys.argv[3]) if len(sys.argv) > 3 else 100000
height = int(sys.argv[4]) if len(sys.argv) > 4 else 100

rows = []
for r in range(1, chain + 1):
    a = '<c r="A%d"><v>1</v></c>' % r if r == 1 else '<c r="A%d"><f>A%d+1</f></c>' % (r, r - 1)
    b = '<c r="B%d"><f>SUM(A%d:A%d)</f></c>' % (r, r, r + height - 1) if r <= sums else ""
    rows.append('<row r="%d">%s%s</row>' % (r, a, b))

package(out, rows)
