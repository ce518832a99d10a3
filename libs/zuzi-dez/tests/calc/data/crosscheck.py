#!/usr/bin/python3
"""Writes a workbook from a cell list, or dumps a workbook's cached values.

  crosscheck.py make cells.tsv out.xlsx    cells.tsv: A1 <TAB> kind <TAB> payload
  crosscheck.py dump in.xlsx values.tsv    values.tsv: A1 <TAB> kind <TAB> payload

Kinds: num, str, bool, err, formula (payload without "=").
"""
import sys

import datetime

import openpyxl
from openpyxl.utils.datetime import to_excel


def make(cells_path, out_path):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Sheet1"
    with open(cells_path, encoding="utf-8") as cell_list:
        for line in cell_list:
            line = line.rstrip("\n")
            if not line:
                continue
            a1, kind, payload = line.split("\t", 2)
            cell = sheet[a1]
            if kind == "num":
                cell.value = float(payload)
            elif kind == "str":
                cell.value = payload
                cell.data_type = "s"
            elif kind == "bool":
                cell.value = payload == "TRUE"
            elif kind == "err":
                cell.value = payload
                cell.data_type = "e"
            elif kind == "formula":
                cell.value = "=" + payload
    book.save(out_path)


def dump(in_path, out_path):
    book = openpyxl.load_workbook(in_path, data_only=True)
    sheet = book.worksheets[0]
    with open(out_path, "w", encoding="utf-8") as out:
        for row in sheet.iter_rows():
            for cell in row:
                value = cell.value
                if value is None:
                    continue
                if isinstance(value, (datetime.datetime, datetime.date, datetime.time)):
                    # A formula shown as a date keeps its serial underneath.
                    value = float(to_excel(value))
                if isinstance(value, bool):
                    kind, text = "bool", "TRUE" if value else "FALSE"
                elif isinstance(value, (int, float)):
                    kind, text = "num", repr(float(value))
                elif cell.data_type == "e":
                    kind, text = "err", str(value)
                else:
                    kind, text = "str", str(value).replace("\t", " ").replace("\n", " ")
                out.write(f"{cell.coordinate}\t{kind}\t{text}\n")


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], sys.argv[3])
    else:
        dump(sys.argv[2], sys.argv[3])
