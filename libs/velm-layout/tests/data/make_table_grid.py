#!/usr/bin/python3
# Writes table_grid.docx: one 2 x 2 table styled "Table Grid", whose grid
# lines live only in the table style (the table has no tblBorders of its own).
# Run with Debian's python3-docx: /usr/bin/python3 make_table_grid.py
import docx

document = docx.Document()
document.add_paragraph("Above the table")
table = document.add_table(rows=2, cols=2)
table.style = "Table Grid"
for r, row in enumerate(table.rows):
    for c, cell in enumerate(row.cells):
        cell.text = f"R{r}C{c}"
document.add_paragraph("Below the table")
document.save("table_grid.docx")
