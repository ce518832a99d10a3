#!/usr/bin/python3
# Writes the small page cases the layout tests read, each a hand-written
# WordprocessingML package on an A4 page with 1-inch margins:
#   cell_space_after.docx      a one-cell table whose paragraph has 20 pt after
#   fixed_full_width.docx      a fixed 100% table whose cells give no twips width
#   drop_cap.docx              a dropped and a margin capital on exact 30 pt lines
#   style_border_no_size.docx  a table whose style's borders give no w:sz
#   header_picture.docx        a header line with a 64 pt picture and 24 pt text
# Run with: python3 make_page_cases.py (in this folder)
import struct
import zipfile
import zlib

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
WP = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"
A = "http://schemas.openxmlformats.org/drawingml/2006/main"
PIC = "http://schemas.openxmlformats.org/drawingml/2006/picture"
NS = f'xmlns:w="{W}" xmlns:r="{R}" xmlns:wp="{WP}" xmlns:a="{A}" xmlns:pic="{PIC}"'
SECTION = ('<w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
           'w:left="1440" w:header="720" w:footer="720" w:gutter="0"/>')
STYLES = (f'<w:styles {NS}><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="DejaVu Sans" '
          'w:hAnsi="DejaVu Sans"/><w:sz w:val="24"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr>'
          '<w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>'
          '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>'
          '{extra}</w:styles>')


def content_types(extra=""):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Default Extension="png" ContentType="image/png"/>'
            '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-'
            'officedocument.wordprocessingml.document.main+xml"/>'
            '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-'
            'officedocument.wordprocessingml.styles+xml"/>' + extra + '</Types>')


def relationships(items):
    body = "".join(f'<Relationship Id="{i}" Type="{R}/{kind}" Target="{target}"/>' for i, kind, target in items)
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            + body + '</Relationships>')


def write(name, body, styles_extra="", parts=None, rels=None, types_extra="", sect_extra=""):
    document = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document {NS}><w:body>{body}'
                f'<w:sectPr>{sect_extra}{SECTION}</w:sectPr></w:body></w:document>')
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", content_types(types_extra))
        z.writestr("_rels/.rels", relationships([("rId1", "officeDocument", "word/document.xml")]))
        z.writestr("word/_rels/document.xml.rels",
                   relationships([("rId1", "styles", "styles.xml")] + (rels or [])))
        z.writestr("word/document.xml", document)
        z.writestr("word/styles.xml", STYLES.format(extra=styles_extra))
        for part, data in (parts or {}).items():
            z.writestr(part, data)


def para(text, ppr="", rpr=""):
    return (f'<w:p><w:pPr>{ppr}</w:pPr><w:r><w:rPr>{rpr}</w:rPr>'
            f'<w:t xml:space="preserve">{text}</w:t></w:r></w:p>')


def png(width, height):
    raw = b"".join(b"\x00" + b"\x40\x80\xc0" * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def cell(content, width=""):
    return f'<w:tc><w:tcPr>{width}</w:tcPr>{content}</w:tc>'


BORDERS = "".join(f'<w:{side} w:val="single" w:sz="4"/>'
                  for side in ("top", "left", "bottom", "right", "insideH", "insideV"))

# A table cell whose one paragraph has 400 twips after it: the cell keeps them.
write("cell_space_after.docx",
      para("Above") +
      f'<w:tbl><w:tblPr><w:tblW w:w="4000" w:type="dxa"/><w:tblBorders>{BORDERS}</w:tblBorders></w:tblPr>'
      '<w:tblGrid><w:gridCol w:w="4000"/></w:tblGrid><w:tr>'
      + cell(para("In the cell", '<w:spacing w:after="400"/>'), '<w:tcW w:w="4000" w:type="dxa"/>')
      + '</w:tr></w:tbl>' + para("Below"))

# A fixed table of 100% whose cells give their widths as percentages: the
# 2000 + 2000 twips grid grows to the whole text width.
write("fixed_full_width.docx",
      para("Above") +
      f'<w:tbl><w:tblPr><w:tblW w:w="5000" w:type="pct"/><w:tblLayout w:type="fixed"/>'
      f'<w:tblBorders>{BORDERS}</w:tblBorders></w:tblPr>'
      '<w:tblGrid><w:gridCol w:w="2000"/><w:gridCol w:w="2000"/></w:tblGrid><w:tr>'
      + cell(para("Left"), '<w:tcW w:w="2500" w:type="pct"/>')
      + cell(para("Right"), '<w:tcW w:w="2500" w:type="pct"/>')
      + '</w:tr></w:tbl>' + para("Below"))

# Two capitals of 60 pt on exact 30 pt lines, dropped into the text and into
# the margin, each followed by a paragraph of text.
TEXT = "Text that follows the capital letter on the lines below it. " * 4


def drop_cap(kind, letter):
    return para(letter,
                f'<w:keepNext/><w:framePr w:dropCap="{kind}" w:lines="3" w:wrap="around" w:vAnchor="text" '
                'w:hAnchor="text"/><w:spacing w:line="600" w:lineRule="exact"/>',
                '<w:position w:val="-12"/><w:sz w:val="120"/>')


write("drop_cap.docx", drop_cap("drop", "D") + para(TEXT) + para("") + drop_cap("margin", "M") + para(TEXT))

# A table style whose borders name a line but give no size.
STYLE_BORDERS = "".join(f'<w:{side} w:val="single" w:color="000000"/>'
                        for side in ("top", "left", "bottom", "right", "insideH", "insideV"))
write("style_border_no_size.docx",
      para("Above") +
      '<w:tbl><w:tblPr><w:tblStyle w:val="Lines"/><w:tblW w:w="6000" w:type="dxa"/></w:tblPr>'
      '<w:tblGrid><w:gridCol w:w="3000"/><w:gridCol w:w="3000"/></w:tblGrid>'
      + "".join('<w:tr>' + cell(para(f"R{r}C0"), '<w:tcW w:w="3000" w:type="dxa"/>')
                + cell(para(f"R{r}C1"), '<w:tcW w:w="3000" w:type="dxa"/>') + '</w:tr>' for r in range(2))
      + '</w:tbl>' + para("Below"),
      styles_extra='<w:style w:type="table" w:styleId="Lines"><w:name w:val="Lines"/><w:tblPr>'
                   f'<w:tblBorders>{STYLE_BORDERS}</w:tblBorders></w:tblPr></w:style>')

# A header whose first line holds a picture 64 pt tall beside 24 pt text,
# and a second line of text under it.
EMU_PER_PT = 12700
picture = (f'<w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0">'
           f'<wp:extent cx="{128 * EMU_PER_PT}" cy="{64 * EMU_PER_PT}"/><wp:docPr id="1" name="Picture 1"/>'
           '<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">'
           '<pic:pic><pic:nvPicPr><pic:cNvPr id="0" name="box.png"/><pic:cNvPicPr/></pic:nvPicPr>'
           '<pic:blipFill><a:blip r:embed="rIdImage"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>'
           f'<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="{128 * EMU_PER_PT}" cy="{64 * EMU_PER_PT}"/></a:xfrm>'
           '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>'
           '</wp:inline></w:drawing></w:r>')
header = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:hdr {NS}>'
          f'<w:p>{picture}<w:r><w:rPr><w:sz w:val="48"/></w:rPr><w:t xml:space="preserve"> Title</w:t></w:r></w:p>'
          + para("Second header line") + '</w:hdr>')
write("header_picture.docx", para("Body text"),
      parts={"word/header1.xml": header, "word/media/box.png": png(32, 16),
             "word/_rels/header1.xml.rels": relationships([("rIdImage", "image", "media/box.png")])},
      rels=[("rIdHeader", "header", "header1.xml")],
      types_extra='<Override PartName="/word/header1.xml" ContentType="application/vnd.openxmlformats-'
                  'officedocument.wordprocessingml.header+xml"/>',
      sect_extra='<w:headerReference w:type="default" r:id="rIdHeader"/>')
