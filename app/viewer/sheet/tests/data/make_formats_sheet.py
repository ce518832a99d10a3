# Writes formats.xlsx: accounting, currency with a locale tag, dates with a
# locale tag and negatives in red, in the number-format codes spreadsheet
# programs write, each beside its code:
#   python3 make_formats_sheet.py
import datetime

import openpyxl
from openpyxl.styles import Font

book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Formats"
ACCOUNTING = '_($* #,##0.00_);_($* (#,##0.00);_($* "-"??_);_(@_)'
rows = [
    ("Accounting", 1234.5, ACCOUNTING),
    ("Accounting negative", -250, ACCOUNTING),
    ("Accounting zero", 0, ACCOUNTING),
    ("Euro, German tag", 1234.5, '[$€-407] #,##0.00'),
    ("Euro after, red negative", -99.9, '#,##0.00 [$€-407];[Red]-#,##0.00 [$€-407]'),
    ("Pound", 1500, '[$£-809]#,##0.00'),
    ("Yen", 120000, '[$¥-411]#,##0'),
    ("Date, US tag", datetime.date(2026, 3, 5), '[$-409]d-mmm-yyyy;@'),
    ("Date, long tag", datetime.date(2026, 12, 17), '[$-010409]dd-mmm-yyyy'),
    ("Date and time", datetime.datetime(2026, 3, 5, 14, 30), 'yyyy-mm-dd hh:mm'),
    ("Negative in red", -1234.5, '#,##0.00;[Red]-#,##0.00'),
    ("Positive, red rule", 1234.5, '#,##0.00;[Red]-#,##0.00'),
    ("Percent", 0.125, '0.0%'),
]
sheet.append(("What", "Value", "Code"))
for cell in sheet[1]:
    cell.font = Font(bold=True)
for what, value, code in rows:
    sheet.append((what, value, code))
    sheet.cell(row=sheet.max_row, column=2).number_format = code
sheet.column_dimensions["A"].width = 26
sheet.column_dimensions["B"].width = 22
sheet.column_dimensions["C"].width = 52
book.save("formats.xlsx")
