#!/usr/bin/env python3
"""Independent extraction of paragraph plain text from .docx files.

For every .docx given (or every .docx in a given folder), prints one line per
body paragraph (table cells included, in document order):
    <file name> TAB <paragraph index> TAB <text as a JSON string>
after a first line per file: <file name> TAB -1 TAB <FNV-1a 64 of word/document.xml>,
or only <file name> TAB -2 TAB <why, as a JSON string> for a file this reader
cannot read (Python's XML parser refuses entity declarations, for one)
following the same reading rules as the model: only typed runs and
hyperlinks contribute; a w:t with any attribute besides xml:space, or with
anything but text inside, contributes nothing; w:br (only w:type and w:clear
allowed), w:cr and w:continuationSeparator give a line feed, w:tab a tab;
tables nest up to 32 open tables.
"""

import json
import os
import sys
import zipfile
import xml.etree.ElementTree as ET

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
XML_SPACE = "{http://www.w3.org/XML/1998/namespace}space"
MAX_OPEN_TABLES = 32


def parse(data):
    builder = ET.TreeBuilder(insert_comments=True, insert_pis=True)
    parser = ET.XMLParser(target=builder)
    parser.feed(data)
    return parser.close()


def is_element(node):
    return isinstance(node.tag, str)


def run_text(run, out):
    seen_rpr = False
    for child in run:
        if not is_element(child):
            continue
        tag = child.tag
        if tag == W + "rPr" and not seen_rpr:
            seen_rpr = True
            continue
        attrs = dict(child.attrib)
        if tag == W + "t":
            attrs.pop(XML_SPACE, None)
            if attrs or len(child) != 0:
                continue
            out.append(child.text or "")
        elif tag == W + "br":
            attrs.pop(W + "type", None)
            attrs.pop(W + "clear", None)
            if not attrs:
                out.append("\n")
        elif tag in (W + "cr", W + "continuationSeparator"):
            if not attrs:
                out.append("\n")
        elif tag == W + "tab":
            if not attrs:
                out.append("\t")


def inline_text(container, out):
    for child in container:
        if not is_element(child):
            continue
        if child.tag == W + "r":
            run_text(child, out)
        elif child.tag == W + "hyperlink":
            inline_text(child, out)


def paragraph_text(p):
    out = []
    seen_ppr = False
    for child in p:
        if not is_element(child):
            continue
        if child.tag == W + "pPr" and not seen_ppr:
            seen_ppr = True
            continue
        if child.tag == W + "r":
            run_text(child, out)
        elif child.tag == W + "hyperlink":
            inline_text(child, out)
    return "".join(out)


def blocks(container, depth, texts):
    for child in container:
        if not is_element(child):
            continue
        if child.tag == W + "p":
            texts.append(paragraph_text(child))
        elif child.tag == W + "tbl":
            table(child, depth + 1, texts)


def table(tbl, depth, texts):
    for tr in tbl:
        if not is_element(tr) or tr.tag != W + "tr":
            continue
        for tc in tr:
            if not is_element(tc) or tc.tag != W + "tc":
                continue
            seen_tcpr = False
            for child in tc:
                if not is_element(child):
                    continue
                if child.tag == W + "tcPr" and not seen_tcpr:
                    seen_tcpr = True
                    continue
                if child.tag == W + "tbl":
                    if depth >= MAX_OPEN_TABLES:
                        continue
                    table(child, depth + 1, texts)
                elif child.tag == W + "p":
                    texts.append(paragraph_text(child))


def fnv1a64(data):
    h = 0xCBF29CE484222325
    for byte in data:
        h ^= byte
        h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def extract(path):
    with zipfile.ZipFile(path) as z:
        if z.namelist().count("word/document.xml") != 1:
            raise ValueError("ambiguous main part")  # packages with two copies are left to the package tests
        data = z.read("word/document.xml")
    root = parse(data)
    texts = [fnv1a64(data)]
    if root.tag != W + "document":
        return texts
    for child in root:
        if is_element(child) and child.tag == W + "body":
            blocks(child, 0, texts)
            break
    return texts


def main(args):
    files = []
    for arg in args:
        if os.path.isdir(arg):
            files += sorted(os.path.join(arg, n) for n in os.listdir(arg) if n.endswith(".docx"))
        else:
            files.append(arg)
    for path in files:
        try:
            texts = extract(path)
        except Exception as error:  # compared by the C++ side only; say why
            reason = "%s: %s" % (type(error).__name__, error)
            sys.stdout.write("%s\t-2\t%s\n" % (os.path.basename(path), json.dumps(reason, ensure_ascii=True)))
            continue
        name = os.path.basename(path)
        # The first line of a file gives the FNV-1a hash of the part read, so
        # that the caller can tell whether it read the same bytes.
        sys.stdout.write("%s\t-1\t%d\n" % (name, texts[0]))
        for index, text in enumerate(texts[1:]):
            sys.stdout.write("%s\t%d\t%s\n" % (name, index, json.dumps(text, ensure_ascii=True)))


if __name__ == "__main__":
    main(sys.argv[1:])
