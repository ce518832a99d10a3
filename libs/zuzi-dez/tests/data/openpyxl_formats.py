"""Prints, for each cell named after the workbook, what openpyxl reads of its
format: "A1 bold=1 italic=0 format=0.00"."""
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
for address in sys.argv[2:]:
    cell = sheet[address]
    print(f"{address} bold={int(bool(cell.font.b))} italic={int(bool(cell.font.i))} format={cell.number_format}")
