#!/usr/bin/python3
"""Writes the tables of the process bench beside the generated one (BENCH.DBF, which
tabvert_convert_bench --table writes), into the current folder:

  RECODED.DBF        BENCH.DBF declaring code page 1252 (its language driver byte)
  UTF8CPG.DBF/.CPG   BENCH.DBF with a code-page file that says UTF-8
  MEMO.DBF/.DBT      BENCH.DBF as a 0x83 table whose STREET and STREET2 are memo fields of
                     150 to 250 bytes each
  WIDEMEMO.DBF/.DBT  32,767 records of 100 memo fields, all pointing at one long memo entry
  MANY10/            10 tables of ten records each, in a folder of their own; MANY100,
  ...                MANY1000, MANY10000 likewise

  make-bench-tables.py [BENCH.DBF]
"""
import os
import random
import sys

BLOCK = 512


def header_of(data):
    count = int.from_bytes(data[4:8], "little")
    header = int.from_bytes(data[8:10], "little")
    length = int.from_bytes(data[10:12], "little")
    fields = []
    for offset in range(32, header - 1, 32):
        raw = data[offset:offset + 32]
        if raw[0] == 0x0D:
            break
        fields.append(raw)
    return count, header, length, fields


def table(version, fields, records, driver=0):
    """The bytes of a table: fields as (name, type, length, decimals), records as bytes."""
    length = 1 + sum(field[2] for field in fields)
    header = 32 + 32 * len(fields) + 1
    out = bytearray(32)
    out[0] = version
    out[1:4] = bytes([99, 1, 1])
    out[4:8] = len(records).to_bytes(4, "little")
    out[8:10] = header.to_bytes(2, "little")
    out[10:12] = length.to_bytes(2, "little")
    out[29] = driver
    for name, kind, size, decimals in fields:
        raw = bytearray(32)
        raw[0:len(name)] = name.encode()
        raw[11] = ord(kind)
        raw[16] = size
        raw[17] = decimals
        out += raw
    out += b"\r"
    for record in records:
        assert len(record) == length
        out += record
    out += b"\x1a"
    return bytes(out)


class MemoFile:
    def __init__(self):
        self.blocks = bytearray(BLOCK)

    def add(self, text):
        number = len(self.blocks) // BLOCK
        entry = text + b"\x1a\x1a"
        entry += bytes(-len(entry) % BLOCK)
        self.blocks += entry
        return number

    def bytes(self):
        out = bytearray(self.blocks)
        out[0:4] = (len(out) // BLOCK).to_bytes(4, "little")
        return bytes(out)


def memo_twin(data):
    count, header, length, raw_fields = header_of(data)
    fields = [(f[:11].rstrip(b"\0").decode(), chr(f[11]), f[16], f[17]) for f in raw_fields]
    memo_names = {"STREET", "STREET2"}
    words = b"Example Sample Tester Placeholder road lane avenue north south east west".split()
    chance = random.Random(7)
    memos = MemoFile()
    records = []
    for index in range(count):
        record = data[header + index * length:header + (index + 1) * length]
        out = bytearray(record[:1])
        offset = 1
        for name, kind, size, _ in fields:
            value = record[offset:offset + size]
            offset += size
            if name in memo_names:
                goal = chance.randint(150, 250)
                text = b""
                while len(text) < goal:
                    text += chance.choice(words) + b" "
                value = str(memos.add(text[:goal])).rjust(10).encode()
            out += value
        records.append(bytes(out))
    fields = [(n, "M", 10, 0) if n in memo_names else (n, k, s, d) for n, k, s, d in fields]
    return table(0x83, fields, records), memos.bytes()


def wide_memo(count):
    memos = MemoFile()
    long_entry = (b"A long memo entry, the same for every field of every record. " * 1100)
    block = str(memos.add(long_entry[:60000])).rjust(10).encode()
    fields = [(f"MEMO{i:03d}", "M", 10, 0) for i in range(100)]
    record = b" " + block * 100
    return table(0x83, fields, [record] * count), memos.bytes()


def small_table(number):
    fields = [("NAME", "C", 20, 0), ("CITY", "C", 15, 0), ("CUSTNO", "N", 5, 0)]
    records = [b" " + f"Name {number} {i}".ljust(20).encode() + b"Exampleton     " +
               str(i).rjust(5).encode() for i in range(10)]
    return table(0x03, fields, records)


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else "BENCH.DBF"
    data = open(source, "rb").read()
    recoded = bytearray(data)
    recoded[29] = 0x03  # code page 1252
    open("RECODED.DBF", "wb").write(recoded)
    open("UTF8CPG.DBF", "wb").write(data)
    open("UTF8CPG.CPG", "w").write("UTF-8\n")
    memo, memo_file = memo_twin(data)
    open("MEMO.DBF", "wb").write(memo)
    open("MEMO.DBT", "wb").write(memo_file)
    wide, wide_file = wide_memo(int.from_bytes(data[4:8], "little"))
    open("WIDEMEMO.DBF", "wb").write(wide)
    open("WIDEMEMO.DBT", "wb").write(wide_file)
    for count in (10, 100, 1000, 10000):
        folder = f"MANY{count}"
        os.makedirs(folder, exist_ok=True)
        for number in range(count):
            open(os.path.join(folder, f"T{number:05d}.DBF"), "wb").write(small_table(number))


if __name__ == "__main__":
    main()
