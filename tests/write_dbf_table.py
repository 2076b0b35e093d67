#!/usr/bin/python3
"""Writes a dBASE III table with the dbf module from a CSV file and the .csvt beside it.

The .csvt names each column's type as GDAL reads it (String(24), Date, Integer(Boolean),
Real(10.2), Integer(5)), so that one CSV file gives the same table to both writers; Memo is a
memo field, which only this writer knows. An empty cell is a null value. The rows numbered
after --delete (from 0) are marked deleted. --type writes another version: db3 (0x83 with a
.dbt when there is a memo field), fp (FoxPro 0xF5, .fpt) or vfp (Visual FoxPro 0x30, .fpt).
"""
import argparse
import csv
import datetime
import re
import sys

try:
    import dbf
except ImportError:
    print("the Python dbf module is missing (Debian package python3-dbf)", file=sys.stderr)
    sys.exit(77)


def column(name, csvt_type):
    """The dbf field definition and the reader of a cell for one column."""
    match = re.fullmatch(r"(\w+)(?:\((\w+)(?:\.(\d+))?\))?", csvt_type)
    if not match:
        raise SystemExit(f"unknown column type {csvt_type!r}")
    kind, width, decimals = match.groups()
    if kind == "String":
        return f"{name} C({width})", str
    if kind == "Memo":
        return f"{name} M", lambda cell: cell.replace("\\n", "\r\n")
    if kind == "Date":
        return f"{name} D", datetime.date.fromisoformat
    if kind == "Integer" and width == "Boolean":
        return f"{name} L", lambda cell: cell == "true"
    if kind == "Integer":
        return f"{name} N({width},0)", int
    if kind == "Real":
        return f"{name} N({width},{decimals or 0})", float
    raise SystemExit(f"unknown column type {csvt_type!r}")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("csv")
    parser.add_argument("table")
    parser.add_argument("--delete", type=int, nargs="*", default=[])
    parser.add_argument("--type", choices=["db3", "fp", "vfp"], default="db3")
    arguments = parser.parse_args()

    with open(arguments.csv, newline="", encoding="utf-8") as source:
        rows = list(csv.reader(source))
    with open(re.sub(r"\.csv$", ".csvt", arguments.csv), newline="", encoding="utf-8") as types:
        csvt = next(csv.reader(types))
    columns = [column(name, kind) for name, kind in zip(rows[0], csvt)]

    table = dbf.Table(arguments.table, "; ".join(spec for spec, _ in columns),
                      dbf_type=arguments.type, codepage="cp437")
    table.open(dbf.READ_WRITE)
    for row in rows[1:]:
        table.append(tuple(None if cell == "" else read(cell)
                           for cell, (_, read) in zip(row, columns)))
    for number in arguments.delete:
        dbf.delete(table[number])
    table.close()


main()
