#!/usr/bin/env python3
"""Writes the probe's document of about 100 pages: 600 paragraphs of about
80 words, every fifth justified with a bold run (as the editing benchmarks').
With --table the body starts with a bordered table of 4 rows of 3 cells, so
that the caret, at the start, types into its first cell.
    perf_probe_doc.py OUT.docx [--table]"""
import sys
import zipfile

WORDS = "The quick brown fox jumps over the lazy dog while the editor keeps every byte it did not touch. "
W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"


def table_xml():
    border = '<w:%s w:val="single" w:sz="4" w:space="0" w:color="000000"/>'
    borders = "".join(border % side for side in ("top", "left", "bottom", "right", "insideH", "insideV"))
    rows = []
    for r in range(4):
        cells = "".join('<w:tc><w:tcPr><w:tcW w:w="3000" w:type="dxa"/></w:tcPr><w:p><w:r><w:t>Cell %d %d %s</w:t>'
                        '</w:r></w:p></w:tc>' % (r, c, WORDS[:40]) for c in range(3))
        rows.append("<w:tr>%s</w:tr>" % cells)
    return ('<w:tbl><w:tblPr><w:tblW w:w="9000" w:type="dxa"/><w:tblBorders>%s</w:tblBorders></w:tblPr>'
            '<w:tblGrid><w:gridCol w:w="3000"/><w:gridCol w:w="3000"/><w:gridCol w:w="3000"/></w:tblGrid>%s</w:tbl>'
            % (borders, "".join(rows)))


def document_xml(table=False):
    body = [table_xml()] if table else []
    for p in range(600):
        text = WORDS * 5
        if p % 5 == 0:
            body.append('<w:p><w:pPr><w:jc w:val="both"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>%s</w:t></w:r>'
                        '<w:r><w:t xml:space="preserve">%s</w:t></w:r></w:p>' % (text[:200], text[200:]))
        else:
            body.append('<w:p><w:r><w:t xml:space="preserve">%s</w:t></w:r></w:p>' % text)
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="%s"><w:body>' % W_NS
            + "".join(body) + '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" '
            'w:bottom="1440" w:left="1440"/></w:sectPr></w:body></w:document>')


TYPES = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
         '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="xml" ContentType="application/xml"/>'
         '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.'
         'wordprocessingml.document.main+xml"/></Types>')
RELS = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
        'officeDocument" Target="word/document.xml"/></Relationships>')

with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", TYPES)
    z.writestr("_rels/.rels", RELS)
    z.writestr("word/document.xml", document_xml("--table" in sys.argv[2:]))
