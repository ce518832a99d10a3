#!/usr/bin/env python3
"""Renders every .docx of a folder with velm-office and with the office suite
and says how far their pages agree: per file the page counts and a page-1
agreement, then the medians. Needs a Release build of velm-office and
scripts/install-deps.sh --bench (soffice, pdftoppm, pdfinfo).

  bench/page_compare_office.py FOLDER [--velm PATH] [--dpi N] [--jobs N]
                               [--keep DIR] [--csv OUT.csv]

The agreement compares ink, not pixels: both pages are padded (never
stretched) to the larger width and height, cut into 8-pixel blocks, and a block
holds ink when any of its pixels is darker than mid-grey. A block of one page
agrees when the other page has ink in the same block or one next to it, so a
one-pixel shift or a different default paper size (A4 against Letter, the
content starting at the same top-left margin) costs little. The figure is the
share of inked blocks of both pages that agree: 1.0 for the same ink, 0.0 for
ink nowhere near the other's; two blank pages agree fully.
"""
import argparse
import os
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import zlib
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

BLOCK = 8
INK_BELOW = 128
TIMEOUT_S = 180
# Bytes below the ink threshold map to 1, the rest to 0.
INK_TABLE = bytes(1 if value < INK_BELOW else 0 for value in range(256))


def read_png_ink_rows(path: Path):
    """The ink mask of an 8-bit, non-interlaced PNG, one bytes row of 0/1 per
    pixel row; a pixel is ink when any colour channel is dark."""
    data = path.read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos : pos + 8])
        body = data[pos + 8 : pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError(f"{path}: only 8-bit non-interlaced grey/RGB(A) PNGs are read")
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1 : start + 1 + stride])
        unfilter(kind, line, previous, channels)
        previous = line
        colour_channels = min(channels, 3) if channels != 2 else 1
        mask = 0
        for c in range(colour_channels):
            mask |= int.from_bytes(bytes(line[c::channels]).translate(INK_TABLE), "big")
        rows.append(mask.to_bytes(width, "big"))
    return width, height, rows


def unfilter(kind, line, previous, bpp):
    if kind == 0:
        return
    n = len(line)
    if kind == 1:
        for i in range(bpp, n):
            line[i] = (line[i] + line[i - bpp]) & 0xFF
    elif kind == 2:
        for i in range(n):
            line[i] = (line[i] + previous[i]) & 0xFF
    elif kind == 3:
        for i in range(n):
            left = line[i - bpp] if i >= bpp else 0
            line[i] = (line[i] + ((left + previous[i]) >> 1)) & 0xFF
    elif kind == 4:
        for i in range(n):
            a = line[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            predictor = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            line[i] = (line[i] + predictor) & 0xFF
    else:
        raise ValueError(f"unknown PNG filter {kind}")


def read_pgm_ink_rows(path: Path):
    data = path.read_bytes()
    fields = re.match(rb"P5\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    if not fields:
        raise ValueError(f"{path}: not a binary PGM")
    width, height = int(fields.group(1)), int(fields.group(2))
    pixels = data[fields.end() :]
    return width, height, [pixels[y * width : (y + 1) * width].translate(INK_TABLE) for y in range(height)]


def ink_blocks(width, height, rows, blocks_x, blocks_y):
    """The set of inked 8-pixel blocks; pixels past the page are paper."""
    inked = set()
    for by in range(min(blocks_y, (height + BLOCK - 1) // BLOCK)):
        band = rows[by * BLOCK : (by + 1) * BLOCK]
        for bx in range(min(blocks_x, (width + BLOCK - 1) // BLOCK)):
            if any(1 in row[bx * BLOCK : (bx + 1) * BLOCK] for row in band):
                inked.add((bx, by))
    return inked


def agreement(a, b):
    width = max(a[0], b[0])
    height = max(a[1], b[1])
    blocks_x, blocks_y = (width + BLOCK - 1) // BLOCK, (height + BLOCK - 1) // BLOCK
    ours, theirs = ink_blocks(*a, blocks_x, blocks_y), ink_blocks(*b, blocks_x, blocks_y)
    if not ours and not theirs:
        return 1.0

    def near(block, other):
        x, y = block
        return any((x + dx, y + dy) in other for dx in (-1, 0, 1) for dy in (-1, 0, 1))

    agreeing = sum(near(block, theirs) for block in ours) + sum(near(block, ours) for block in theirs)
    return agreeing / (len(ours) + len(theirs))


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=TIMEOUT_S, **kwargs)


def render_ours(velm, doc, out_dir, dpi):
    png = out_dir / "ours.png"
    try:
        result = run([velm, "--png", str(png), "--file", str(doc), "--page", "1", "--dpi", str(dpi)])
    except subprocess.TimeoutExpired:
        return None, None, "timed out"
    # The tool answers "trang 1/N → OUT.png" for page 1 of N.
    match = re.search(r"(\d+)/(\d+)", result.stdout)
    if result.returncode != 0 or not match or not png.exists():
        return None, None, (result.stderr.strip().splitlines() or ["exit %d" % result.returncode])[-1]
    return int(match.group(2)), png, None


def render_office(doc, out_dir, dpi, profile):
    try:
        run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--convert-to", "pdf",
             "--outdir", str(out_dir), str(doc)])
    except subprocess.TimeoutExpired:
        return None, None, "timed out"
    pdf = out_dir / (doc.stem + ".pdf")
    if not pdf.exists():
        return None, None, "no PDF"
    info = run(["pdfinfo", str(pdf)]).stdout
    match = re.search(r"^Pages:\s+(\d+)", info, re.M)
    pages = int(match.group(1)) if match else 0
    if pages == 0:
        return 0, None, "PDF without pages"
    run(["pdftoppm", "-gray", "-r", str(dpi), "-f", "1", "-l", "1", "-singlefile", str(pdf), str(out_dir / "office")])
    pgm = out_dir / "office.pgm"
    return pages, (pgm if pgm.exists() else None), (None if pgm.exists() else "no page image")


def compare(doc, velm, dpi, work, worker_of):
    out_dir = work / doc.stem
    out_dir.mkdir(parents=True, exist_ok=True)
    our_pages, our_png, our_error = render_ours(velm, doc, out_dir, dpi)
    office_pages, office_pgm, office_error = render_office(doc, out_dir, dpi, work / f"profile-{worker_of()}")
    score = None
    if our_png and office_pgm:
        score = agreement(read_png_ink_rows(our_png), read_pgm_ink_rows(office_pgm))
    return doc.name, our_pages, office_pages, score, our_error or office_error


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("folder", type=Path)
    parser.add_argument("--velm", default="build/release/app/velm-office/velm-office")
    parser.add_argument("--dpi", type=int, default=48)
    parser.add_argument("--jobs", type=int, default=max(1, min(4, (os.cpu_count() or 2) // 2)))
    parser.add_argument("--keep", type=Path, help="keep the rendered pages in this folder")
    parser.add_argument("--csv", type=Path, help="also write the per-file rows here")
    args = parser.parse_args()

    if not Path(args.velm).is_file():
        print(f"page_compare_office: {args.velm} is missing; build velm-office (make run) first", file=sys.stderr)
        return 2
    for tool in ("soffice", "pdftoppm", "pdfinfo"):
        if not shutil.which(tool):
            print(f"page_compare_office: {tool} is missing; run scripts/install-deps.sh --bench", file=sys.stderr)
            return 2
    docs = sorted(p for p in args.folder.glob("*.docx") if p.is_file())
    if not docs:
        print(f"page_compare_office: no .docx in {args.folder}", file=sys.stderr)
        return 2

    work = args.keep or Path(tempfile.mkdtemp(prefix="velm-page-compare-"))
    work.mkdir(parents=True, exist_ok=True)
    # soffice refuses a second process on one profile: one profile a worker thread.
    import threading

    local = threading.local()
    counter = iter(range(1 << 30))
    lock = threading.Lock()

    def worker_of():
        if not hasattr(local, "index"):
            with lock:
                local.index = next(counter)
        return local.index

    velm = str(Path(args.velm).resolve())
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        rows = list(pool.map(lambda doc: compare(doc, velm, args.dpi, work, worker_of), docs))

    print(f"{'file':<60} {'ours':>5} {'office':>6} {'page-1':>7}  note")
    for name, ours, office, score, note in rows:
        shown = f"{score:.3f}" if score is not None else "-"
        print(f"{name[:60]:<60} {ours if ours is not None else '-':>5} {office if office is not None else '-':>6} "
              f"{shown:>7}  {note or ''}")
    scores = [r[3] for r in rows if r[3] is not None]
    both = [(r[1], r[2]) for r in rows if r[1] and r[2]]
    same_count = sum(1 for ours, office in both if ours == office)
    ratios = [ours / office for ours, office in both]
    print(f"files: {len(rows)}, both rendered: {len(scores)}, failed: {len(rows) - len(scores)}")
    if scores:
        print(f"median page-1 agreement: {statistics.median(scores):.3f}, mean {statistics.mean(scores):.3f}")
    if ratios:
        print(f"page counts equal: {same_count} of {len(both)}; median ours/office pages: "
              f"{statistics.median(ratios):.3f}")
    if args.csv:
        with open(args.csv, "w", encoding="utf-8") as out:
            out.write("file,ours_pages,office_pages,page1_agreement,note\n")
            for name, ours, office, score, note in rows:
                out.write(f"{name},{ours or ''},{office or ''},{'' if score is None else f'{score:.4f}'},"
                          f"\"{(note or '').replace(chr(34), chr(39))}\"\n")
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
