# Writes filtered.xlsx, a sheet whose autofilter hides rows 4 and 5, with
# column C hidden and the grid's last row and column hidden, for the cursor
# moves of input_test:
#   python3 make_filtered_sheet.py
import openpyxl
from openpyxl.worksheet.filters import FilterColumn, Filters

book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Stock"
rows = [("Item", "Qty", "Note", "Place"),
        ("pens", 5, "n2", "p2"),
        ("ink", 3, "n3", "p3"),
        ("paper", 0, "n4", "p4"),
        ("clips", 0, "n5", "p5"),
        ("tape", 2, "n6", "p6"),
        ("glue", 4, "n7", "p7")]
for row in rows:
    sheet.append(row)
sheet.auto_filter.ref = "A1:D7"
column = FilterColumn(colId=1, filters=Filters(filter=["2", "3", "4", "5"]))
sheet.auto_filter.filterColumn.append(column)
for hidden in (4, 5, 1048576):
    sheet.row_dimensions[hidden].hidden = True
sheet.column_dimensions["C"].hidden = True
sheet.column_dimensions["XFD"].hidden = True
book.save("filtered.xlsx")
