#!/usr/bin/python3
"""Reads every .xlsx of a folder (or every Nth, from a given one on) with openpyxl and writes, per file, each
sheet's name and cells (cached value and formula text) as JSON."""

import datetime
import json
import os
import sys
import warnings

import openpyxl
from openpyxl.cell.cell import MergedCell
from openpyxl.utils.datetime import to_excel

warnings.simplefilter("ignore")


# Texts longer than this come only from entity expansion (a "billion laughs"
# file); such files are left out of the comparison.
MAX_TEXT = 1048576


LONG_TEXT = 4096


class TooLarge(Exception):
    pass


def checked(text):
    if len(text) > MAX_TEXT:
        raise TooLarge(len(text))
    return text


def value_record(value, data_type, epoch):
    if value is None:
        return "none", None
    if isinstance(value, bool):
        return "bool", value
    if isinstance(value, (int, float)):
        return "num", float(value)
    if isinstance(value, (datetime.datetime, datetime.date, datetime.time, datetime.timedelta)):
        # Converted through a date and back: good to the second only.
        return "date", float(to_excel(value, epoch))
    if data_type == "e":
        return "err", checked(str(value))
    text = checked(str(value))
    if len(text.encode("utf-8")) > LONG_TEXT:
        # Long texts repeat in many cells; their size and ends are enough.
        data = text.encode("utf-8")
        return "longstr", {"bytes": len(data), "head": data[:64].hex(), "tail": data[-64:].hex()}
    return "str", text


def dump_file(path):
    values = openpyxl.load_workbook(path, data_only=True)
    formulas = openpyxl.load_workbook(path, data_only=False)
    sheets = []
    for ws_values, ws_formulas in zip(values._sheets, formulas._sheets):
        cells = []
        for (row, col), cell in sorted(getattr(ws_values, "_cells", {}).items()):
            if isinstance(cell, MergedCell):
                continue  # made up by the reader for merged areas, not read from the file
            kind, value = value_record(cell.value, cell.data_type, values.epoch)
            formula = None
            other = ws_formulas._cells.get((row, col))
            if other is not None and other.data_type == "f" and isinstance(other.value, str):
                formula = checked(other.value)
            cells.append({"r": row, "c": col, "k": kind, "v": value, "f": formula})
        sheets.append({"name": ws_values.title, "cells": cells})
    return {"sheets": sheets}


def main():
    folder, out = sys.argv[1], sys.argv[2]
    shard, shards = (int(sys.argv[3]), int(sys.argv[4])) if len(sys.argv) > 4 else (0, 1)
    result = {}
    names = sorted(name for name in os.listdir(folder) if name.endswith(".xlsx"))
    for position, name in enumerate(names):
        if position % shards != shard:
            continue
        try:
            result[name] = dump_file(os.path.join(folder, name))
        except Exception as error:  # noqa: BLE001 - any failure just skips the file
            result[name] = {"error": repr(error)}
    with open(out, "w", encoding="utf-8") as handle:
        json.dump(result, handle)


if __name__ == "__main__":
    main()
