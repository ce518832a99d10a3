#!/usr/bin/env python3
"""Writes corpus/index.jsonl for a folder of documents, so that every
verification mode can run over it: one JSON object per document with its
path relative to the corpus folder, its SHA-256 and feature tags read from
its parts ("tables", "nested-tables", "merged-cells", "numbering", "headers",
"footers", "sections", "checkbox", "tabs", "images"; "unreadable" for a file
that is not a readable package).

    scripts/build-corpus-index.py CORPUS
        writes CORPUS/index.jsonl for the documents below CORPUS.

    scripts/build-corpus-index.py SOURCE --link-root ROOT
        for a folder that must stay untouched (read in place, never copied):
        makes ROOT/corpus/ with a symbolic link to each top-level entry of
        SOURCE and writes ROOT/corpus/index.jsonl there, so that
        `--root ROOT` reads SOURCE's files through the links.

Only .docx files are listed unless --ext names others (".docx,.xlsx").
"""

import argparse
import hashlib
import json
import os
import pathlib
import re
import sys
import zipfile

# A part larger than this is not searched for tags (the tags are hints).
MAX_SCANNED_PART = 64 * 1024 * 1024


def read_part(archive, name):
    try:
        info = archive.getinfo(name)
    except KeyError:
        return None
    if info.file_size > MAX_SCANNED_PART:
        return None
    try:
        return archive.read(info).decode("utf-8", errors="replace")
    except Exception:  # a damaged entry: the document gets fewer tags
        return None


def table_tags(document):
    tags = []
    if "<w:tbl>" in document or "<w:tbl " in document:
        tags.append("tables")
        depth = 0
        for match in re.finditer(r"<(/?)w:tbl[ >]", document):
            depth = depth - 1 if match.group(1) else depth + 1
            if depth >= 2:
                tags.append("nested-tables")
                break
    if "<w:gridSpan" in document or "<w:vMerge" in document:
        tags.append("merged-cells")
    return tags


def docx_features(path):
    try:
        with zipfile.ZipFile(path) as archive:
            names = set(archive.namelist())
            document = read_part(archive, "word/document.xml")
            if document is None:
                return ["unreadable"]
            tags = table_tags(document)
            if "word/numbering.xml" in names:
                tags.append("numbering")
            if any(re.fullmatch(r"word/header\d*\.xml", n) for n in names):
                tags.append("headers")
            if any(re.fullmatch(r"word/footer\d*\.xml", n) for n in names):
                tags.append("footers")
            if document.count("<w:sectPr") > 1:
                tags.append("sections")
            if "w14:checkbox" in document or "w:checkBox" in document:
                tags.append("checkbox")
            if "<w:tabs>" in document:
                tags.append("tabs")
            if any(n.startswith("word/media/") for n in names):
                tags.append("images")
            return tags
    except (zipfile.BadZipFile, OSError, RuntimeError, NotImplementedError, EOFError, ValueError):
        return ["unreadable"]


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as stream:
        for block in iter(lambda: stream.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def documents(source, extensions):
    found = []
    for folder, subfolders, files in os.walk(source, followlinks=True):
        subfolders.sort()
        for name in files:
            if pathlib.PurePath(name).suffix.lower() in extensions:
                found.append(pathlib.Path(folder) / name)
    return sorted(found, key=lambda p: p.relative_to(source).as_posix())


def index_lines(source, extensions):
    for path in documents(source, extensions):
        relative = path.relative_to(source).as_posix()
        features = docx_features(path) if path.suffix.lower() == ".docx" else [path.suffix.lower().lstrip(".")]
        entry = {"path": relative, "sha256": sha256_of(path), "features": features}
        yield json.dumps(entry, ensure_ascii=False, separators=(",", ":"))


def link_root(source, root):
    corpus = root / "corpus"
    corpus.mkdir(parents=True, exist_ok=True)
    for entry in sorted(source.iterdir()):
        link = corpus / entry.name
        if entry.name == "index.jsonl":
            continue
        if link.is_symlink() or link.exists():
            if link.is_symlink() and pathlib.Path(os.readlink(link)) == entry.resolve():
                continue
            sys.exit(f"build-corpus-index: {link} exists and is not a link to {entry}")
        link.symlink_to(entry.resolve(), target_is_directory=entry.is_dir())
    return corpus


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("source", type=pathlib.Path, help="folder of documents")
    parser.add_argument("--link-root", type=pathlib.Path, help="make ROOT/corpus with links to SOURCE's entries")
    parser.add_argument("--ext", default=".docx", help="comma list of extensions to list (default .docx)")
    args = parser.parse_args()
    source = args.source.resolve()
    if not source.is_dir():
        sys.exit(f"build-corpus-index: {args.source} is not a folder (is the corpus missing?)")
    extensions = {e.strip().lower() for e in args.ext.split(",") if e.strip()}
    corpus = link_root(source, args.link_root) if args.link_root else source
    lines = list(index_lines(source, extensions))
    (corpus / "index.jsonl").write_text("".join(line + "\n" for line in lines), encoding="utf-8")
    print(f"build-corpus-index: {len(lines)} entries in {corpus / 'index.jsonl'}", file=sys.stderr)


if __name__ == "__main__":
    main()
