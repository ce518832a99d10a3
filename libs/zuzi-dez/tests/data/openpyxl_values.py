"""Prints, for each cell named after the workbook, the cached value openpyxl
reads (data_only=True) with its Python type: "A2 int 10"."""
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1], data_only=True)
for reference in sys.argv[2:]:
    sheet_name, address = reference.split("!") if "!" in reference else (book.sheetnames[0], reference)
    value = book[sheet_name][address].value
    print(f"{reference} {type(value).__name__} {value}")
