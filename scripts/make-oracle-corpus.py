#!/usr/bin/env python3
"""Writes the project's own verification corpus: a handful of small .docx and
.xlsx packages, written by hand with the standard library's zip writer, that
between them hold every kind of content the verification modes measure
(Vietnamese text with "và" in the body, headers and footers; several
sections; a document without a numbering part and one whose numbering root
lacks the w15 namespace; margins other than 1080; clean and nested tables;
check boxes; lists; tab stops in the first paragraphs; plain left-aligned
paragraphs; workbooks with hidden rows and columns, merges, borders, fonts
and formulas). The output is the same bytes on every run.

    scripts/make-oracle-corpus.py ROOT

writes ROOT/corpus/docx/*.docx, ROOT/corpus/xlsx/*.xlsx and, through
scripts/build-corpus-index.py, ROOT/corpus/index.jsonl.

    scripts/make-oracle-corpus.py --fixtures DIR

writes instead the small documents the oracle modules' own tests read (the
two check-box documents of the selection mode among them) into DIR.
"""

import argparse
import hashlib
import json
import pathlib
import subprocess
import sys
import zipfile
from xml.sax.saxutils import escape

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
W14 = "http://schemas.microsoft.com/office/word/2010/wordml"
W15 = "http://schemas.microsoft.com/office/word/2012/wordml"
MC = "http://schemas.openxmlformats.org/markup-compatibility/2006"
REL = "http://schemas.openxmlformats.org/package/2006/relationships"
CT = "http://schemas.openxmlformats.org/package/2006/content-types"
DOC_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
WML_CT = "application/vnd.openxmlformats-officedocument.wordprocessingml"
SML = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
SML_CT = "application/vnd.openxmlformats-officedocument.spreadsheetml"

FIXED_TIME = (2024, 1, 1, 0, 0, 0)


def write_package(path, parts):
    """parts: list of (name, text) in the order they are stored."""
    path.parent.mkdir(parents=True, exist_ok=True)
    with zipfile.ZipFile(path, "w") as archive:
        for name, text in parts:
            info = zipfile.ZipInfo(name, FIXED_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, text.encode("utf-8"))


# ---------------------------------------------------------------------------
# WordprocessingML pieces


def content_types_xml(overrides):
    """The content types part: the two defaults and an override for each
    (part name, content type)."""
    return (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        f'<Types xmlns="{CT}"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        + "".join(f'<Override PartName="{n}" ContentType="{t}"/>' for n, t in overrides)
        + "</Types>"
    )


def package_rels_xml(main_part):
    """The package relationships: one, to the main part."""
    return (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        f'<Relationships xmlns="{REL}"><Relationship Id="rId1" Type="{DOC_REL}/officeDocument" Target="{main_part}"/></Relationships>'
    )


def run(text, props=""):
    rpr = f"<w:rPr>{props}</w:rPr>" if props else ""
    return f'<w:r>{rpr}<w:t xml:space="preserve">{escape(text)}</w:t></w:r>'


def para(*runs, ppr=""):
    ppr_xml = f"<w:pPr>{ppr}</w:pPr>" if ppr else ""
    return f"<w:p>{ppr_xml}{''.join(runs)}</w:p>"


def text_para(text, ppr="", props=""):
    return para(run(text, props), ppr=ppr)


def tab_para(before, after, pos=2880, leader=None):
    leader_attr = f' w:leader="{leader}"' if leader else ""
    ppr = f'<w:tabs><w:tab w:val="left" w:pos="{pos}"{leader_attr}/></w:tabs><w:jc w:val="left"/>'
    return para(run(before), "<w:r><w:tab/></w:r>", run(after), ppr=ppr)


def list_para(text, num_id=1, level=0):
    return text_para(text, ppr=f'<w:numPr><w:ilvl w:val="{level}"/><w:numId w:val="{num_id}"/></w:numPr>')


def checkbox_para(text, checked):
    mark = "\u2612" if checked else "\u2610"
    box = (
        "<w:sdt><w:sdtPr><w:id w:val=\"%d\"/><w14:checkbox><w14:checked w14:val=\"%d\"/>"
        '<w14:checkedState w14:val="2612" w14:font="MS Gothic"/>'
        '<w14:uncheckedState w14:val="2610" w14:font="MS Gothic"/></w14:checkbox></w:sdtPr>'
        '<w:sdtContent><w:r><w:rPr><w:rFonts w:ascii="MS Gothic" w:hAnsi="MS Gothic"/></w:rPr>'
        "<w:t>%s</w:t></w:r></w:sdtContent></w:sdt>"
    ) % (1000 + len(text), 1 if checked else 0, mark)
    return para(box, run(" " + text))


def cell(content, width):
    return f'<w:tc><w:tcPr><w:tcW w:w="{width}" w:type="dxa"/></w:tcPr>{content}</w:tc>'


def table(rows, widths, style="TableGrid"):
    grid = "".join(f'<w:gridCol w:w="{w}"/>' for w in widths)
    body = ""
    for row in rows:
        body += "<w:tr>" + "".join(cell(c if c.startswith("<") else text_para(c), w) for c, w in zip(row, widths)) + "</w:tr>"
    style_xml = f'<w:tblStyle w:val="{style}"/>' if style else ""
    return (
        f'<w:tbl><w:tblPr>{style_xml}<w:tblW w:w="{sum(widths)}" w:type="dxa"/>'
        '<w:tblBorders><w:top w:val="single" w:sz="4" w:space="0" w:color="000000"/>'
        '<w:left w:val="single" w:sz="4" w:space="0" w:color="000000"/>'
        '<w:bottom w:val="single" w:sz="4" w:space="0" w:color="000000"/>'
        '<w:right w:val="single" w:sz="4" w:space="0" w:color="000000"/>'
        '<w:insideH w:val="single" w:sz="4" w:space="0" w:color="000000"/>'
        '<w:insideV w:val="single" w:sz="4" w:space="0" w:color="000000"/></w:tblBorders>'
        f'<w:tblLook w:val="04A0"/></w:tblPr><w:tblGrid>{grid}</w:tblGrid>{body}</w:tbl>'
    )


def merged_table():
    """A table whose first row spans both columns: not a clean table."""
    widths = [3000, 3000]
    grid = "".join(f'<w:gridCol w:w="{w}"/>' for w in widths)
    top = f'<w:tr><w:tc><w:tcPr><w:tcW w:w="6000" w:type="dxa"/><w:gridSpan w:val="2"/></w:tcPr>{text_para("Tiêu đề gộp và trải hai cột")}</w:tc></w:tr>'
    rest = "<w:tr>" + cell(text_para("Trái"), 3000) + cell(text_para("Phải"), 3000) + "</w:tr>"
    return f'<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/><w:tblW w:w="6000" w:type="dxa"/></w:tblPr><w:tblGrid>{grid}</w:tblGrid>{top}{rest}</w:tbl>'


def sect_pr(margins, header_ids=(), footer_ids=(), title_page=False, orient=False):
    top, right, bottom, left = margins
    refs = "".join(f'<w:headerReference w:type="{kind}" r:id="{rid}"/>' for kind, rid in header_ids)
    refs += "".join(f'<w:footerReference w:type="{kind}" r:id="{rid}"/>' for kind, rid in footer_ids)
    size = '<w:pgSz w:w="16838" w:h="11906" w:orient="landscape"/>' if orient else '<w:pgSz w:w="11906" w:h="16838"/>'
    title = "<w:titlePg/>" if title_page else ""
    return (
        f"<w:sectPr>{refs}{size}"
        f'<w:pgMar w:top="{top}" w:right="{right}" w:bottom="{bottom}" w:left="{left}" w:header="708" w:footer="708" w:gutter="0"/>'
        f'<w:cols w:space="708"/>{title}</w:sectPr>'
    )


def section_break_para(text, sect):
    return f'<w:p><w:pPr>{sect}</w:pPr>{run(text)}</w:p>'


def document_xml(body_blocks, final_sect, extra_ns=""):
    return (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        f'<w:document xmlns:w="{W}" xmlns:r="{R}" xmlns:w14="{W14}" xmlns:mc="{MC}"{extra_ns} mc:Ignorable="w14">'
        f"<w:body>{''.join(body_blocks)}{final_sect}</w:body></w:document>"
    )


def header_footer_xml(kind, text):
    tag = "hdr" if kind == "header" else "ftr"
    centred = text_para(text, ppr='<w:jc w:val="center"/>')
    return (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        f'<w:{tag} xmlns:w="{W}" xmlns:r="{R}">{centred}</w:{tag}>'
    )


def styles_xml():
    return (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        f'<w:styles xmlns:w="{W}">'
        '<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif" w:cs="Liberation Serif"/>'
        '<w:sz w:val="24"/><w:lang w:val="vi-VN"/></w:rPr></w:rPrDefault>'
        '<w:pPrDefault><w:pPr><w:spacing w:after="120" w:line="276" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>'
        '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>'
        '<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/>'
        '<w:next w:val="Normal"/><w:pPr><w:keepNext/><w:spacing w:before="240"/><w:outlineLvl w:val="0"/></w:pPr>'
        '<w:rPr><w:b/><w:sz w:val="32"/></w:rPr></w:style>'
        '<w:style w:type="paragraph" w:styleId="ListParagraph"><w:name w:val="List Paragraph"/><w:basedOn w:val="Normal"/>'
        '<w:pPr><w:ind w:left="720"/></w:pPr></w:style>'
        '<w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/>'
        '<w:tblPr><w:tblInd w:w="0" w:type="dxa"/><w:tblCellMar><w:left w:w="108" w:type="dxa"/>'
        '<w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr></w:style>'
        '<w:style w:type="table" w:styleId="TableGrid"><w:name w:val="Table Grid"/><w:basedOn w:val="TableNormal"/>'
        '<w:tblPr><w:tblBorders><w:top w:val="single" w:sz="4" w:space="0" w:color="auto"/>'
        '<w:bottom w:val="single" w:sz="4" w:space="0" w:color="auto"/></w:tblBorders></w:tblPr></w:style>'
        "</w:styles>"
    )


def settings_xml():
    return (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        f'<w:settings xmlns:w="{W}"><w:defaultTabStop w:val="720"/><w:compat>'
        f'<w:compatSetting w:name="compatibilityMode" w:uri="http://schemas.microsoft.com/office/word" w:val="15"/>'
        "</w:compat></w:settings>"
    )


def numbering_xml(with_w15):
    """Bulleted and decimal lists; `with_w15` false leaves the w15 namespace
    undeclared on the root, as some producers write it."""
    w15 = f' xmlns:w15="{W15}"' if with_w15 else ""
    levels_bullet = "".join(
        f'<w:lvl w:ilvl="{i}"><w:start w:val="1"/><w:numFmt w:val="bullet"/><w:lvlText w:val="\u2022"/>'
        f'<w:lvlJc w:val="left"/><w:pPr><w:ind w:left="{720 * (i + 1)}" w:hanging="360"/></w:pPr></w:lvl>'
        for i in range(3)
    )
    levels_decimal = "".join(
        f'<w:lvl w:ilvl="{i}"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%{i + 1}."/>'
        f'<w:lvlJc w:val="left"/><w:pPr><w:ind w:left="{720 * (i + 1)}" w:hanging="360"/></w:pPr></w:lvl>'
        for i in range(3)
    )
    return (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        f'<w:numbering xmlns:w="{W}"{w15}>'
        f'<w:abstractNum w:abstractNumId="0"><w:multiLevelType w:val="hybridMultilevel"/>{levels_bullet}</w:abstractNum>'
        f'<w:abstractNum w:abstractNumId="1"><w:multiLevelType w:val="hybridMultilevel"/>{levels_decimal}</w:abstractNum>'
        '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>'
        '<w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num>'
        "</w:numbering>"
    )


def docx(path, body_blocks, final_sect, headers=(), footers=(), numbering=None, extra_header_refs=(), extra_ns=""):
    """headers/footers: lists of (rId, part file name, text)."""
    overrides = [
        ("/word/document.xml", f"{WML_CT}.document.main+xml"),
        ("/word/styles.xml", f"{WML_CT}.styles+xml"),
        ("/word/settings.xml", f"{WML_CT}.settings+xml"),
    ]
    rels = [
        ("rId1", f"{DOC_REL}/styles", "styles.xml"),
        ("rId2", f"{DOC_REL}/settings", "settings.xml"),
    ]
    parts = []
    for rid, name, text in headers:
        overrides.append((f"/word/{name}", f"{WML_CT}.header+xml"))
        rels.append((rid, f"{DOC_REL}/header", name))
        parts.append((f"word/{name}", header_footer_xml("header", text)))
    for rid, name in extra_header_refs:  # a second relationship to a part already listed
        rels.append((rid, f"{DOC_REL}/header", name))
    for rid, name, text in footers:
        overrides.append((f"/word/{name}", f"{WML_CT}.footer+xml"))
        rels.append((rid, f"{DOC_REL}/footer", name))
        parts.append((f"word/{name}", header_footer_xml("footer", text)))
    if numbering is not None:
        overrides.append(("/word/numbering.xml", f"{WML_CT}.numbering+xml"))
        rels.append(("rId3", f"{DOC_REL}/numbering", "numbering.xml"))
        parts.append(("word/numbering.xml", numbering))
    content_types = content_types_xml(overrides)
    package_rels = package_rels_xml("word/document.xml")
    document_rels = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        f'<Relationships xmlns="{REL}">'
        + "".join(f'<Relationship Id="{i}" Type="{t}" Target="{n}"/>' for i, t, n in rels)
        + "</Relationships>"
    )
    write_package(
        path,
        [
            ("[Content_Types].xml", content_types),
            ("_rels/.rels", package_rels),
            ("word/document.xml", document_xml(body_blocks, final_sect, extra_ns)),
            ("word/_rels/document.xml.rels", document_rels),
            ("word/styles.xml", styles_xml()),
            ("word/settings.xml", settings_xml()),
        ]
        + parts,
    )


# One line of 12 pt Liberation Serif at single spacing: its ascender,
# descender and line gap (1825 + 443 + 87 of 2048 units per em) times 240.
SINGLE_LINE_12PT = (1825 + 443 + 87) / 2048 * 240
# The default paragraph of styles_xml(): auto spacing 276/240, 120 after.
AUTO_PITCH = SINGLE_LINE_12PT * 276 / 240 + 120


def auto_list_runs(top, left, first, items):
    """Golden runs of the one-line list paragraphs of a page of one-line
    default paragraphs: item i is paragraph first + i; numbering_xml() puts
    level n's text at 720 (n + 1) with a hanging indent of 360."""
    runs, counts = [], {}
    for i, (text, num_id, level) in enumerate(items):
        y = round(top + (first + i) * AUTO_PITCH, 1)
        levels = counts.setdefault(num_id, [0, 0, 0])
        levels[level] += 1
        for deeper in range(level + 1, 3):
            levels[deeper] = 0
        marker = "\u2022" if num_id == 1 else f"{levels[level]}."
        runs.append({"page": 1, "x": left + 720 * (level + 1) - 360, "y": y, "text": marker})
        runs.append({"page": 1, "x": left + 720 * (level + 1), "y": y, "text": text})
    return [json.dumps(r, ensure_ascii=False, separators=(",", ":")) for r in runs]


VI = [
    "Hà Nội và Thành phố Hồ Chí Minh là hai đô thị lớn nhất của Việt Nam.",
    "Mùa thu Hà Nội có hoa sữa và gió heo may, trời trong và mát.",
    "Báo cáo này trình bày kế hoạch, ngân sách và tiến độ của dự án trong năm.",
    "Đội ngũ kỹ sư và nhân viên hỗ trợ làm việc chăm chỉ, tỉ lệ hoàn thành đạt 1.5 lần chỉ tiêu.",
    "Dàn ý: mở đầu, thân bài và kết luận; mỗi phần có đoạn văn ngắn gọn.",
    "Đường phố đông đúc, xe máy và ô tô nối đuôi nhau vào giờ cao điểm.",
]


def make_documents(docx_dir):
    # Several sections, headers and footers with "và", one header part named
    # by two relationships, margins of 1440 and 720, no numbering part.
    sections = [
        text_para("Chương một: giới thiệu và bối cảnh", ppr='<w:pStyle w:val="Heading1"/>'),
        tab_para("Mã số", "VN-2024-01"),
        text_para(VI[0], ppr='<w:jc w:val="left"/>'),
        text_para(VI[1]),
        section_break_para(VI[2], sect_pr((1440, 1440, 1440, 1440), [("default", "rId10")], [("default", "rId20")])),
        text_para("Chương hai: nội dung và phương pháp", ppr='<w:pStyle w:val="Heading1"/>'),
        text_para(VI[3]),
        text_para(VI[4]),
        section_break_para(VI[5], sect_pr((720, 1080, 720, 1080), [("default", "rId11")], [("default", "rId20")], orient=True)),
        text_para("Phần cuối: kết luận và kiến nghị."),
    ]
    docx(
        docx_dir / "van-ban-nhieu-muc.docx",
        sections,
        sect_pr((1134, 850, 1134, 1701), [("default", "rId10"), ("first", "rId12")], [("default", "rId20")], title_page=True),
        headers=[("rId10", "header1.xml", "Công ty Sông Hồng và Đối tác"), ("rId11", "header2.xml", "Phụ lục kỹ thuật và số liệu")],
        footers=[("rId20", "footer1.xml", "Trang chân: lưu hành nội bộ và bảo mật")],
        extra_header_refs=[("rId12", "header1.xml")],
    )

    # Lists through a numbering part whose root lacks the w15 namespace; tab
    # stops in the first paragraphs.
    list_items = [("Chuẩn bị tài liệu và bản thảo", 1, 0), ("Gửi thư mời đối tác", 1, 1),
                  ("Họp nhóm và phân công", 2, 0), ("Tổng kết, báo cáo và lưu trữ", 2, 0)]
    lists = [
        tab_para("Họ và tên", "Nguyễn Văn An", pos=2160, leader="dot"),
        tab_para("Địa chỉ", "Số 12 phố Hàng Bài", pos=2160),
        text_para("Danh sách việc cần làm và ghi chú:"),
        *(list_para(text, num_id=num_id, level=level) for text, num_id, level in list_items),
        text_para(VI[5], ppr='<w:jc w:val="left"/>'),
    ]
    runs = {}
    runs["danh-sach-va-tab.docx"] = auto_list_runs(1440, 1260, 3, list_items)
    docx(
        docx_dir / "danh-sach-va-tab.docx",
        lists,
        sect_pr((1440, 1260, 1440, 1260), [("default", "rId10")], [("default", "rId20")]),
        headers=[("rId10", "header1.xml", "Sổ tay công việc và lịch hẹn")],
        footers=[("rId20", "footer1.xml", "Biên soạn và phát hành: phòng hành chính")],
        numbering=numbering_xml(with_w15=False),
    )

    # Check boxes and a check list, with lists from a complete numbering part.
    checks = [
        tab_para("Phiếu kiểm tra", "Số 07", pos=4320),
        list_para("Ghi chú thêm về thiết bị và vật tư", num_id=2),
        checkbox_para("Đã đọc quy định và hướng dẫn", True),
        checkbox_para("Đã ký biên bản bàn giao", False),
        checkbox_para("Kiểm tra điện và nước", False),
        text_para(VI[1], ppr='<w:jc w:val="left"/>'),
    ]
    runs["hop-kiem.docx"] = auto_list_runs(1000, 1000, 1, [("Ghi chú thêm về thiết bị và vật tư", 2, 0)])
    docx(
        docx_dir / "hop-kiem.docx",
        checks,
        sect_pr((1000, 1000, 1000, 1000), [("default", "rId10")], [("default", "rId20")]),
        headers=[("rId10", "header1.xml", "Phiếu kiểm tra và xác nhận")],
        footers=[("rId20", "footer1.xml", "Confidential")],
        numbering=numbering_xml(with_w15=True),
    )

    # Five documents with clean tables, nested tables and, in some, a merged
    # table before a clean one.
    for n in range(1, 6):
        inner = table([[f"Ô lồng {n}.1", "và"], ["2", "3"]], [1400, 1400])
        blocks = [
            tab_para(f"Bảng {n}", f"Trang {n}", pos=3600),
            text_para(f"Bảng số liệu {n} về doanh thu và chi phí theo quý.", ppr='<w:jc w:val="left"/>'),
        ]
        if n % 2 == 0:
            blocks += [merged_table(), text_para("Bảng gộp ở trên, bảng sạch ở dưới.")]
        blocks += [
            table(
                [["Quý", "Doanh thu", "Chi phí và thuế"], ["I", "1.5 tỷ", "0,8 tỷ"], ["II", "2,1 tỷ", "1,1 tỷ"]],
                [2000, 3000, 3000],
            ),
            text_para("Chi tiết trong bảng lồng:"),
            table([["Nhóm và hạng mục", inner], ["Ghi chú", "Không có"]], [3000, 3200]),
            text_para(VI[n % len(VI)]),
        ]
        docx(
            docx_dir / f"bang-{n}.docx",
            blocks,
            sect_pr((1440 + 60 * n, 1200, 1440, 1200), [("default", "rId10")], [("default", "rId20")]),
            headers=[("rId10", "header1.xml", f"Báo cáo tài chính {n} và phụ lục")],
            footers=[("rId20", "footer1.xml", f"Kế toán trưởng và giám đốc ký {n}")],
            numbering=numbering_xml(with_w15=(n % 2 == 1)),
        )

    # Plain left-aligned paragraphs only, no header, footer or numbering.
    plain = [text_para(text, ppr='<w:jc w:val="left"/>') for text in VI]
    plain.insert(0, tab_para("Ngày", "14 tháng 12", pos=1800))
    docx(docx_dir / "doan-van-trai.docx", plain, sect_pr((1418, 1134, 1418, 1701)))
    return runs


# ---------------------------------------------------------------------------
# Analytic documents and their goldens
#
# The layout of these documents follows from their XML alone, and the golden
# files are derived here by arithmetic on that XML, never by running a layout:
# - every paragraph has exact line spacing P and no space before or after, so
#   its k-th line on a page starts at the top margin plus k times P;
# - lines are ended by explicit breaks (<w:br/>) or are short one-line texts,
#   pages by pageBreakBefore, or, in one document, by the page being full:
#   a page holds floor((page height - top - bottom margin) / P) lines;
# - list paragraphs carry explicit left and hanging indents, so the marker
#   starts at the left margin plus left minus hanging, and the text (after the
#   tab that follows the marker) at the left margin plus left;
# - anchors are placed relative to the page, the margin, a paragraph or a line
#   with offsets in EMU (635 EMU to the twip);
# - paragraph borders are bands whose edges follow from the border's width
#   (sz eighths of a point) and spacing (space points) around the text.

PAGE_W, PAGE_H = 11906, 16838
EMU_PER_TWIP = 635


def exact_ppr(pitch, extra_before="", extra_after=""):
    """pPr content with exact spacing; `extra_before` goes before spacing
    (pageBreakBefore, numPr, pBdr), `extra_after` after it (ind, jc)."""
    return f'{extra_before}<w:spacing w:before="0" w:after="0" w:line="{pitch}" w:lineRule="exact"/>{extra_after}'


def lines_para(lines, ppr):
    """A paragraph whose lines are ended by explicit breaks."""
    runs = []
    for i, text in enumerate(lines):
        if i:
            runs.append("<w:r><w:br/></w:r>")
        runs.append(run(text))
    return para(*runs, ppr=ppr)


def plain_sect(top, left, bottom=1440, right=1440):
    return (
        f'<w:sectPr><w:pgSz w:w="{PAGE_W}" w:h="{PAGE_H}"/>'
        f'<w:pgMar w:top="{top}" w:right="{right}" w:bottom="{bottom}" w:left="{left}" w:header="708" w:footer="708" w:gutter="0"/>'
        '<w:cols w:space="708"/></w:sectPr>'
    )


class Flow:
    """Where the lines of a page-broken body land: page and top."""

    def __init__(self, top, bottom, pitch):
        self.top, self.bottom, self.pitch = top, bottom, pitch
        self.page, self.line = 1, 0

    def capacity(self):
        return (PAGE_H - self.top - self.bottom) // self.pitch

    def break_page(self):
        self.page, self.line = self.page + 1, 0

    def place(self):
        if self.line >= self.capacity():
            self.break_page()
        spot = (self.page, self.top + self.line * self.pitch)
        self.line += 1
        return spot


def golden_line(para_idx, line_idx, page, y):
    return json.dumps({"para_idx": para_idx, "line_idx": line_idx, "page": page, "y_x": y}, separators=(",", ":"))


def roman(n):
    out = ""
    for value, digits in ((1000, "m"), (900, "cm"), (500, "d"), (400, "cd"), (100, "c"), (90, "xc"), (50, "l"), (40, "xl"), (10, "x"), (9, "ix"), (5, "v"), (4, "iv"), (1, "i")):
        while n >= value:
            out, n = out + digits, n - value
    return out


def letters(n):
    # a..z, then aa..zz, aaa..: the letter repeated once per round.
    return chr(ord("a") + (n - 1) % 26) * ((n - 1) // 26 + 1)


NUM_FORMATS = {
    "decimal": str,
    "lowerLetter": letters,
    "upperLetter": lambda n: letters(n).upper(),
    "lowerRoman": roman,
    "upperRoman": lambda n: roman(n).upper(),
}

# Analytic list definitions: (format, level text, bullet font or None) per level.
LIST_KINDS = {
    10: [("decimal", "%1.", None), ("lowerLetter", "%2)", None), ("lowerRoman", "%3.", None)],
    11: [("upperRoman", "%1.", None), ("decimal", "%1.%2.", None), ("upperLetter", "%3.", None)],
    12: [("bullet", "\u2022", None), ("bullet", "\uf0b7", "Symbol"), ("bullet", "-", None)],
}


def analytic_numbering_xml():
    abstracts, nums = "", ""
    for num_id, levels in LIST_KINDS.items():
        lvls = ""
        for i, (fmt, text, font) in enumerate(levels):
            rpr = f'<w:rPr><w:rFonts w:ascii="{font}" w:hAnsi="{font}" w:hint="default"/></w:rPr>' if font else ""
            lvls += (
                f'<w:lvl w:ilvl="{i}"><w:start w:val="1"/><w:numFmt w:val="{fmt}"/><w:lvlText w:val="{escape(text)}"/>'
                f'<w:lvlJc w:val="left"/><w:pPr><w:ind w:left="{720 * (i + 1)}" w:hanging="360"/></w:pPr>{rpr}</w:lvl>'
            )
        abstracts += f'<w:abstractNum w:abstractNumId="{num_id}"><w:multiLevelType w:val="multilevel"/>{lvls}</w:abstractNum>'
        nums += f'<w:num w:numId="{num_id}"><w:abstractNumId w:val="{num_id}"/></w:num>'
    return (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        f'<w:numbering xmlns:w="{W}">{abstracts}{nums}</w:numbering>'
    )


class Counters:
    """List counters as numbering defines them: a level counts up, the
    levels below it start again. A level text that names a level not counted
    yet ("%1.%2." before any first-level item) gives no label."""

    def __init__(self):
        self.values = {}

    def next_marker(self, num_id, level):
        counts = self.values.setdefault(num_id, [0, 0, 0])
        counts[level] += 1
        for deeper in range(level + 1, 3):
            counts[deeper] = 0
        fmt, text, _font = LIST_KINDS[num_id][level]
        if fmt == "bullet":
            return "\u2022" if text == "\uf0b7" else text
        out = text
        for i in range(level + 1):
            if f"%{i + 1}" not in out:
                continue
            if counts[i] == 0:
                return None
            out = out.replace(f"%{i + 1}", NUM_FORMATS[LIST_KINDS[num_id][i][0]](counts[i]))
        return out


WORDS = ["Hà Nội", "và", "Huế", "Đà Nẵng", "hồ sơ", "kế hoạch", "ngân sách", "tiến độ", "báo cáo", "biên bản", "nhân sự", "vật tư"]


def line_text(doc_no, para_no, line_no):
    a = WORDS[(doc_no + para_no) % len(WORDS)]
    b = WORDS[(para_no * 7 + line_no) % len(WORDS)]
    return f"Mục {doc_no}.{para_no}.{line_no}: {a} và {b}"


def analytic_line_documents(docx_dir):
    """Exact-pitch documents. Returns {file name: golden line records}."""
    goldens = {}
    # Explicit page breaks and multi-line paragraphs.
    for doc_no, (top, left, pitch, per_page) in enumerate(((1440, 1440, 360, 20), (1134, 1701, 300, 30), (2000, 1200, 420, 18)), start=1):
        flow = Flow(top, 1440, pitch)
        blocks, records = [], []
        lines_on_page = 0
        for p in range(70):
            count = 1 + (p % 4 == 1) + 2 * (p % 7 == 3)
            if lines_on_page + count > per_page:
                flow.break_page()
                lines_on_page = 0
                before = "<w:pageBreakBefore/>"
            else:
                before = ""
            texts = [line_text(doc_no, p, k) for k in range(count)]
            blocks.append(lines_para(texts, exact_ppr(pitch, before, '<w:jc w:val="left"/>')))
            for k in range(count):
                page, y = flow.place()
                records.append(golden_line(p, k, page, y))
            lines_on_page += count
        name = f"dong-chinh-xac-{doc_no}.docx"
        docx(docx_dir / name, blocks, plain_sect(top, left))
        goldens[name] = records
    # Pages that end because they are full: one-line paragraphs only.
    for doc_no, (top, bottom, pitch) in enumerate(((1440, 1440, 360), (1000, 1300, 300)), start=1):
        flow = Flow(top, bottom, pitch)
        blocks, records = [], []
        for p in range(100):
            blocks.append(text_para(line_text(10 + doc_no, p, 0), ppr=exact_ppr(pitch, "", '<w:jc w:val="left"/>')))
            page, y = flow.place()
            records.append(golden_line(p, 0, page, y))
        name = f"trang-day-{doc_no}.docx"
        docx(docx_dir / name, blocks, plain_sect(top, 1440, bottom))
        goldens[name] = records
    return goldens


def analytic_list_documents(docx_dir):
    """List documents. Returns ({name: golden line records}, {name: golden runs})."""
    line_goldens, run_goldens = {}, {}
    plans = (
        (1, 1440, 1440, 360, 10),
        (2, 1134, 1701, 360, 11),
        (3, 1440, 1200, 400, 12),
        (4, 1300, 1500, 360, None),  # the three lists interleaved
    )
    for doc_no, top, left, pitch, only_list in plans:
        flow = Flow(top, 1440, pitch)
        counters = Counters()
        blocks, lines, runs = [], [], []
        per_page = 30
        on_page = 0
        for p in range(160):
            before = ""
            if on_page == per_page:
                flow.break_page()
                on_page = 0
                before = "<w:pageBreakBefore/>"
            on_page += 1
            text = line_text(20 + doc_no, p, 0)
            page, y = flow.place()
            lines.append(golden_line(p, 0, page, y))
            if p % 9 == 0:
                # A heading-like paragraph between the lists, without a marker.
                blocks.append(text_para(text, ppr=exact_ppr(pitch, before, '<w:jc w:val="left"/>')))
                runs.append({"page": page, "x": left, "y": y, "text": text})
                continue
            num_id = only_list if only_list else (10, 11, 12)[(p // 9) % 3]
            level = (0, 1, 1, 2, 0, 1, 2, 2)[p % 8]
            ind_left = 720 * (level + 1) + (doc_no - 1) * 90
            hanging = 540 if level < 2 else 720
            num_pr = f'<w:numPr><w:ilvl w:val="{level}"/><w:numId w:val="{num_id}"/></w:numPr>'
            ppr = exact_ppr(pitch, before + num_pr, f'<w:ind w:left="{ind_left}" w:hanging="{hanging}"/><w:jc w:val="left"/>')
            blocks.append(text_para(text, ppr=ppr))
            marker = counters.next_marker(num_id, level)
            if marker is not None:
                runs.append({"page": page, "x": left + ind_left - hanging, "y": y, "text": marker})
            runs.append({"page": page, "x": left + ind_left, "y": y, "text": text})
        name = f"danh-so-{doc_no}.docx"
        docx(docx_dir / name, blocks, plain_sect(top, left), numbering=analytic_numbering_xml())
        line_goldens[name] = lines
        run_goldens[name] = [json.dumps(r, ensure_ascii=False, separators=(",", ":")) for r in runs]
    return line_goldens, run_goldens


WP = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"
A = "http://schemas.openxmlformats.org/drawingml/2006/main"
WPS = "http://schemas.microsoft.com/office/word/2010/wordprocessingShape"
DRAWING_NS = f' xmlns:wp="{WP}" xmlns:a="{A}" xmlns:wps="{WPS}"'


def anchor_run(h_rel, h_off, v_rel, v_off, cx, cy, line_w=None, text=None, insets=(144, 72, 144, 72), wrap="<wp:wrapNone/>", ident=1):
    """A rectangle anchored with offsets in EMU; optional outline width
    (twips) and text (a text box with explicit insets, text at the top)."""
    ln = f'<a:ln w="{line_w * EMU_PER_TWIP}"><a:solidFill><a:srgbClr val="000000"/></a:solidFill></a:ln>' if line_w else "<a:ln><a:noFill/></a:ln>"
    box = ""
    body = "<wps:bodyPr/>"
    if text is not None:
        box = f"<wps:txbx><w:txbxContent>{text_para(text, ppr=exact_ppr(300))}</w:txbxContent></wps:txbx>"
        l, t, r, b = (v * EMU_PER_TWIP for v in insets)
        body = f'<wps:bodyPr lIns="{l}" tIns="{t}" rIns="{r}" bIns="{b}" anchor="t"/>'
    return (
        '<w:r><w:drawing><wp:anchor distT="0" distB="0" distL="0" distR="0" simplePos="0" relativeHeight="5" behindDoc="0" '
        'locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/>'
        f'<wp:positionH relativeFrom="{h_rel}"><wp:posOffset>{h_off}</wp:posOffset></wp:positionH>'
        f'<wp:positionV relativeFrom="{v_rel}"><wp:posOffset>{v_off}</wp:posOffset></wp:positionV>'
        f'<wp:extent cx="{cx}" cy="{cy}"/><wp:effectExtent l="0" t="0" r="0" b="0"/>{wrap}'
        f'<wp:docPr id="{ident}" name="Hình {ident}"/>'
        f'<a:graphic><a:graphicData uri="{WPS}"><wps:wsp><wps:cNvSpPr/><wps:spPr>'
        f'<a:xfrm><a:off x="0" y="0"/><a:ext cx="{cx}" cy="{cy}"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom>'
        f'<a:solidFill><a:srgbClr val="DDEBF7"/></a:solidFill>{ln}</wps:spPr>{box}{body}</wps:wsp></a:graphicData></a:graphic>'
        "</wp:anchor></w:drawing></w:r>"
    )


def probe_docx(path, blocks, sect):
    docx(path, blocks, sect, extra_ns=DRAWING_NS)


def float_probes(folder):
    """Anchored shapes and text boxes; writes the probe set under `folder`."""
    files = folder / "root/corpus/files"
    top, left, pitch = 1440, 1440, 360
    vectors, manifest = [], []

    def body(anchor_in, second_line_anchor=False):
        paras = []
        for p in range(6):
            if p == 2:
                # Paragraph 2 has two lines; a line-relative anchor sits in the second.
                runs = [run(line_text(40, p, 0))]
                if anchor_in is not None and not second_line_anchor:
                    runs.insert(0, anchor_in)
                runs.append("<w:r><w:br/></w:r>")
                if anchor_in is not None and second_line_anchor:
                    runs.append(anchor_in)
                runs.append(run(line_text(40, p, 1)))
                paras.append(para(*runs, ppr=exact_ppr(pitch)))
            else:
                paras.append(text_para(line_text(40, p, 0), ppr=exact_ppr(pitch)))
        return paras

    p2_l1_top = top + 2 * pitch
    p2_l2_top = p2_l1_top + pitch
    cases = []
    for i, (x, y) in enumerate(((2880, 4320), (5000, 9000), (720, 13000), (7200, 2000))):
        cases.append((f"vi-tri-trang-{i + 1}.docx", "page", x * EMU_PER_TWIP, "page", y * EMU_PER_TWIP, x, y, "page"))
    for i, (x, y) in enumerate(((0, 0), (1800, 3600), (4000, 7000))):
        cases.append((f"vi-tri-le-{i + 1}.docx", "margin", x * EMU_PER_TWIP, "margin", y * EMU_PER_TWIP, left + x, top + y, "margin"))
    for i, dy in enumerate((0, 720, 1500)):
        cases.append((f"vi-tri-doan-{i + 1}.docx", "page", 3000 * EMU_PER_TWIP, "paragraph", dy * EMU_PER_TWIP, 3000, p2_l1_top + dy, "paragraph"))
    for i, dy in enumerate((0, 600)):
        cases.append((f"vi-tri-dong-{i + 1}.docx", "page", 4000 * EMU_PER_TWIP, "line", dy * EMU_PER_TWIP, 4000, p2_l2_top + dy, "line"))
    for name, h_rel, h_off, v_rel, v_off, x, y, rel in cases:
        anchor = anchor_run(h_rel, h_off, v_rel, v_off, 1440 * EMU_PER_TWIP, 720 * EMU_PER_TWIP)
        probe_docx(files / name, body(anchor, second_line_anchor=(rel == "line")), plain_sect(top, left))
        vectors.append({"file": name, "pred_x0": x, "pred_y0": y, "p2_l1_top": p2_l1_top, "p2_l2_top": p2_l2_top})
        manifest.append({"file": name, "pos_v": {"rel": rel}})
    # Text boxes: one line of text at the top, insets given.
    for i, (x, y, insets) in enumerate((((3000, 6000, (144, 72, 144, 72))), (6000, 3000, (288, 144, 288, 144)), (1000, 11000, (0, 0, 0, 0)))):
        name = f"hop-chu-{i + 1}.docx"
        cx, cy = 2880, 1440
        anchor = anchor_run("page", x * EMU_PER_TWIP, "page", y * EMU_PER_TWIP, cx * EMU_PER_TWIP, cy * EMU_PER_TWIP, text="Hộp chữ và ghi chú", insets=insets)
        probe_docx(files / name, body(anchor), plain_sect(top, left))
        vectors.append({"file": name, "kind": "txbx", "box": [x, y, x + cx, y + cy], "out_of_model": False, "n_lines": 1, "first_top": y + insets[1], "first_x0": x + insets[0]})
        manifest.append({"file": name, "pos_v": {"rel": "page"}})
    # Preset shapes with an outline: position and outline width.
    for i, (x, y, w) in enumerate(((2000, 5000, 20), (5000, 8000, 40))):
        name = f"hinh-vien-{i + 1}.docx"
        anchor = anchor_run("page", x * EMU_PER_TWIP, "page", y * EMU_PER_TWIP, 1440 * EMU_PER_TWIP, 1440 * EMU_PER_TWIP, line_w=w)
        probe_docx(files / name, body(anchor), plain_sect(top, left))
        vectors.append({"file": name, "box": [x, y, x + 1440, y + 1440], "ln_w": w})
        manifest.append({"file": name, "pos_v": {"rel": "page"}})
    wrap_probes(files, vectors, manifest, top, left)
    write_jsonl(folder / "vectors.jsonl", vectors)
    write_jsonl(folder / "manifest.jsonl", manifest)


# Liberation Mono: every glyph advances 1229 of its 2048 units; at 10 pt
# (200 twips to the em) a character cell is 120.01953125 twips wide.
MONO_SIZE_HALF_PT = 20
MONO_CELL = 1229 * MONO_SIZE_HALF_PT * 10 / 2048
MONO_PROPS = f'<w:rFonts w:ascii="Liberation Mono" w:hAnsi="Liberation Mono"/><w:sz w:val="{MONO_SIZE_HALF_PT}"/>'
WRAP_WORD = 9  # letters per word; words are parted by one space


def wrap_anchor(x, y, cx, cy, wrap_text, dist_l, dist_r, ident=1):
    """A square-wrapped rectangle placed on the page, sizes in twips."""
    wrap = f'<wp:wrapSquare wrapText="{wrap_text}" distT="0" distB="0" distL="{dist_l * EMU_PER_TWIP}" distR="{dist_r * EMU_PER_TWIP}"/>'
    return anchor_run("page", x * EMU_PER_TWIP, "page", y * EMU_PER_TWIP, cx * EMU_PER_TWIP, cy * EMU_PER_TWIP,
                      wrap=wrap, ident=ident).replace('distL="0" distR="0"', f'distL="{dist_l * EMU_PER_TWIP}" distR="{dist_r * EMU_PER_TWIP}"', 1)


def wrap_lines(words, line_top, pitch, text_left, text_right, shape, wrap_text, dist_l, dist_r):
    """Where each line of one left-aligned paragraph of equal words stands
    beside a square-wrapped shape: the free stretches of each line (the
    shape's box widened by its distances, and to the line's end on the side
    the wrap gives up), each filled with as many whole words as fit. A line
    that overlaps the box vertically is cut; one that only touches it is not."""
    x0, y0, x1, y1 = shape
    lines, word, top = [], 0, line_top
    while word < words:
        free = [(text_left, text_right)]
        if y1 > top and y0 < top + pitch:
            cut_start, cut_end = x0 - dist_l, x1 + dist_r
            if wrap_text == "largest":
                if cut_start - text_left >= text_right - cut_end:
                    cut_end = float("inf")
                else:
                    cut_start = float("-inf")
            free = [(a, b) for a, b in ((text_left, min(cut_start, text_right)), (max(cut_end, text_left), text_right)) if b > a]
        segments = []
        for a, b in free:
            fit = 0
            while word + fit < words and (fit + 1) * (WRAP_WORD + 1) - 1 <= (b - a) / MONO_CELL:
                fit += 1
            if fit:
                segments.append((a, a + (fit * (WRAP_WORD + 1) - 1) * MONO_CELL))
                word += fit
        if not segments:
            raise ValueError("a line with no room for a word")
        line = {"y": top, "x0": round(segments[0][0], 3), "x1": round(segments[-1][1], 3)}
        if len(segments) == 2:
            line["gap"] = [round(segments[0][1], 3), round(segments[1][0], 3)]
        lines.append(line)
        top += pitch
    return lines


def wrap_probes(files, vectors, manifest, top, left):
    """Lines beside square-wrapped shapes, every line's ends worked out from
    the XML: a fixed-pitch face, words of nine letters, exact line pitch, a
    shape whose box crosses three lines."""
    pitch = 360
    text_right = PAGE_W - 1440
    words = 40
    text = " ".join(("abcdefghi", "jklmnopqr", "stuvwxyza")[i % 3] for i in range(words))
    cases = (
        # name, box x, y, width, height, wrapText, distL, distR
        ("boc-phai", 6000, 1900, text_right - 6000, 1000, "bothSides", 0, 0),
        ("boc-trai", left, 1900, 3000, 1000, "bothSides", 0, 180),
        ("boc-giua", 4000, 1900, 2400, 1000, "bothSides", 120, 120),
        ("boc-lon-nhat", 3000, 1900, 2000, 1000, "largest", 0, 0),
    )
    for ident, (name, x, y, cx, cy, wrap_text, dist_l, dist_r) in enumerate(cases, start=1):
        file = f"{name}.docx"
        anchor = wrap_anchor(x, y, cx, cy, wrap_text, dist_l, dist_r, ident)
        body = [para(anchor, run(text, MONO_PROPS), ppr=exact_ppr(pitch))]
        probe_docx(files / file, body, plain_sect(top, left))
        lines = wrap_lines(words, top, pitch, left, text_right, (x, y, x + cx, y + cy), wrap_text, dist_l, dist_r)
        vectors.append({"file": file, "box": [x, y, x + cx, y + cy], "lines": lines})
        manifest.append({"file": file, "pos_v": {"rel": "page"}})


def border(side, sz, space, val="single"):
    return f'<w:{side} w:val="{val}" w:sz="{sz}" w:space="{space}" w:color="000000"/>'


def border_probes(folder):
    """Paragraph borders. The border box of a paragraph stands 28.8 twips
    (1.44 pt) outside its text column on each side, further by a side
    border's width and spacing where there is one. Vertically: the top edge at
    the paragraph top, then its spacing, the text, the bottom edge's spacing
    and the bottom edge. Side edges run from under the top edge to the top of
    the bottom edge, so a box is three bands that touch: top edge, sides,
    bottom edge (bands merge only where rectangles overlap)."""
    files = folder / "root/corpus/files"
    top, left, right, pitch = 1440, 1440, 1440, 360
    pad = 28.8
    text_right = PAGE_W - right
    vectors, manifest = [], []

    def pt(v):
        return round(v / 20, 4)

    def band(y0, y1, x0, x1):
        return {"y0": pt(y0), "y1": pt(y1), "x0": pt(x0), "x1": pt(x1)}

    cases = []
    # (case, [per paragraph: (pBdr, ind_left, ind_right) or None], expected bands in twips)
    w12, w8, w4 = 12 * 20 / 8, 8 * 20 / 8, 4 * 20 / 8  # widths in twips: 30, 20, 10
    x0, x1 = left - pad, text_right + pad
    y1 = top + pitch  # paragraph 1 starts after paragraph 0's one line
    cases.append(("vien-duoi", [None, (border("bottom", 12, 1), 0, 0), None],
                  [band(y1 + pitch + 20, y1 + pitch + 20 + w12, x0, x1)]))
    cases.append(("vien-tren", [None, (border("top", 8, 4), 0, 0), None],
                  [band(y1, y1 + w8, x0, x1)]))
    cases.append(("vien-tren-duoi", [None, (border("top", 8, 1) + border("bottom", 8, 1), 0, 0), None],
                  [band(y1, y1 + w8, x0, x1), band(y1 + w8 + 20 + pitch + 20, y1 + w8 + 20 + pitch + 20 + w8, x0, x1)]))
    group = border("top", 4, 1) + border("bottom", 4, 1)
    cases.append(("vien-nhom", [None, (group, 0, 0), (group, 0, 0), None],
                  [band(y1, y1 + w4, x0, x1), band(y1 + w4 + 20 + 2 * pitch + 20, y1 + w4 + 20 + 2 * pitch + 20 + w4, x0, x1)]))
    cases.append(("vien-thut-le", [None, (border("bottom", 8, 2), 720, 360), None],
                  [band(y1 + pitch + 40, y1 + pitch + 40 + w8, left + 720 - pad, text_right - 360 + pad)]))
    box = border("top", 4, 1) + border("left", 4, 4) + border("bottom", 4, 1) + border("right", 4, 4)
    bx0, bx1 = left - (w4 + 80 + pad), text_right + (w4 + 80 + pad)
    sides_end = y1 + w4 + 20 + pitch + 20
    cases.append(("vien-hop", [None, (box, 0, 0), None],
                  [band(y1, y1 + w4, bx0, bx1), band(y1 + w4, sides_end, bx0, bx1), band(sides_end, sides_end + w4, bx0, bx1)]))
    cases.append(("vien-duoi-day", [None, (border("bottom", 24, 3), 0, 0), None],
                  [band(y1 + pitch + 60, y1 + pitch + 60 + 24 * 20 / 8, x0, x1)]))
    for name, plan, bands in cases:
        blocks = []
        for p, entry in enumerate(plan):
            text = line_text(50, p, 0)
            if entry is None:
                blocks.append(text_para(text, ppr=exact_ppr(pitch)))
            else:
                bdr, ind_l, ind_r = entry
                blocks.append(text_para(text, ppr=exact_ppr(pitch, f"<w:pBdr>{bdr}</w:pBdr>", f'<w:ind w:left="{ind_l}" w:right="{ind_r}"/>')))
        docx(files / f"{name}.docx", blocks, plain_sect(top, left, 1440, right))
        vectors.append({"case": name, "borders_pt": bands})
        manifest.append({"case": name, "path": f"files/{name}.docx"})
    write_jsonl(folder / "vectors.jsonl", vectors)
    write_jsonl(folder / "manifest.jsonl", manifest)


def write_jsonl(path, records):
    path.parent.mkdir(parents=True, exist_ok=True)
    lines = [r if isinstance(r, str) else json.dumps(r, ensure_ascii=False, separators=(",", ":")) for r in records]
    path.write_text("".join(line + "\n" for line in lines), encoding="utf-8")


def make_analytic(root, auto_runs):
    docx_dir = root / "corpus" / "docx"
    line_goldens = analytic_line_documents(docx_dir)
    list_lines, list_runs = analytic_list_documents(docx_dir)
    list_runs.update(auto_runs)
    line_goldens.update(list_lines)

    def sha(name):
        return hashlib.sha256((docx_dir / name).read_bytes()).hexdigest()

    for name, records in line_goldens.items():
        write_jsonl(root / "golden" / "lines" / f"{sha(name)}.jsonl", records)
    for name, records in list_runs.items():
        write_jsonl(root / "golden" / "runs" / f"{sha(name)}.jsonl", records)
    float_probes(root / "golden" / "probes" / "drawing-anchor")
    border_probes(root / "golden" / "probes" / "hr")


# ---------------------------------------------------------------------------
# SpreadsheetML


def xlsx(path, sheets, styles):
    """sheets: list of (name, sheet xml)."""
    overrides = [("/xl/workbook.xml", f"{SML_CT}.sheet.main+xml"), ("/xl/styles.xml", f"{SML_CT}.styles+xml")]
    overrides += [(f"/xl/worksheets/sheet{i + 1}.xml", f"{SML_CT}.worksheet+xml") for i in range(len(sheets))]
    content_types = content_types_xml(overrides)
    package_rels = package_rels_xml("xl/workbook.xml")
    workbook = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        f'<workbook xmlns="{SML}" xmlns:r="{R}"><sheets>'
        + "".join(f'<sheet name="{escape(name)}" sheetId="{i + 1}" r:id="rId{i + 1}"/>' for i, (name, _) in enumerate(sheets))
        + "</sheets></workbook>"
    )
    workbook_rels = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        f'<Relationships xmlns="{REL}">'
        + "".join(
            f'<Relationship Id="rId{i + 1}" Type="{DOC_REL}/worksheet" Target="worksheets/sheet{i + 1}.xml"/>'
            for i in range(len(sheets))
        )
        + f'<Relationship Id="rId{len(sheets) + 1}" Type="{DOC_REL}/styles" Target="styles.xml"/></Relationships>'
    )
    parts = [
        ("[Content_Types].xml", content_types),
        ("_rels/.rels", package_rels),
        ("xl/workbook.xml", workbook),
        ("xl/_rels/workbook.xml.rels", workbook_rels),
        ("xl/styles.xml", styles),
    ]
    parts += [(f"xl/worksheets/sheet{i + 1}.xml", xml) for i, (_, xml) in enumerate(sheets)]
    write_package(path, parts)


def sml_styles():
    return (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        f'<styleSheet xmlns="{SML}">'
        '<numFmts count="1"><numFmt numFmtId="164" formatCode="#,##0.00"/></numFmts>'
        '<fonts count="3"><font><sz val="11"/><name val="Calibri"/></font>'
        '<font><b/><sz val="14"/><color rgb="FF1F4E79"/><name val="Liberation Sans"/></font>'
        '<font><i/><sz val="10"/><name val="Liberation Serif"/></font></fonts>'
        '<fills count="3"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>'
        '<fill><patternFill patternType="solid"><fgColor rgb="FFDDEBF7"/><bgColor indexed="64"/></patternFill></fill></fills>'
        '<borders count="2"><border><left/><right/><top/><bottom/><diagonal/></border>'
        '<border><left style="thin"><color auto="1"/></left><right style="thin"><color auto="1"/></right>'
        '<top style="medium"><color rgb="FF000000"/></top><bottom style="double"><color rgb="FF000000"/></bottom><diagonal/></border></borders>'
        '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
        '<cellXfs count="4"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
        '<xf numFmtId="0" fontId="1" fillId="2" borderId="1" xfId="0" applyFont="1" applyFill="1" applyBorder="1"/>'
        '<xf numFmtId="164" fontId="0" fillId="0" borderId="1" xfId="0" applyNumberFormat="1" applyBorder="1"/>'
        '<xf numFmtId="14" fontId="2" fillId="0" borderId="0" xfId="0" applyNumberFormat="1" applyFont="1"/></cellXfs>'
        '<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>'
        "</styleSheet>"
    )


def inline(ref, text, style=0):
    s = f' s="{style}"' if style else ""
    return f'<c r="{ref}"{s} t="inlineStr"><is><t>{escape(text)}</t></is></c>'


def number(ref, value, style=0):
    s = f' s="{style}"' if style else ""
    return f'<c r="{ref}"{s}><v>{value}</v></c>'


def formula(ref, text, value, style=0):
    s = f' s="{style}"' if style else ""
    return f'<c r="{ref}"{s}><f>{escape(text)}</f><v>{value}</v></c>'


def sheet_xml(rows, cols="", merges=(), extra_rows_attrs=None):
    extra_rows_attrs = extra_rows_attrs or {}
    body = "".join(f'<row r="{r}"{extra_rows_attrs.get(r, "")}>{"".join(cells)}</row>' for r, cells in rows)
    merge_xml = f'<mergeCells count="{len(merges)}">' + "".join(f'<mergeCell ref="{m}"/>' for m in merges) + "</mergeCells>" if merges else ""
    return (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
        f'<worksheet xmlns="{SML}" xmlns:r="{R}">{cols}<sheetData>{body}</sheetData>{merge_xml}</worksheet>'
    )


def make_workbooks(xlsx_dir):
    cols = '<cols><col min="1" max="1" width="24" customWidth="1"/><col min="3" max="3" width="9" hidden="1" customWidth="1"/></cols>'
    rows = [
        (1, [inline("A1", "Báo cáo doanh thu và chi phí", 1)]),
        (2, [inline("A2", "Tháng"), inline("B2", "Doanh thu"), inline("C2", "Ẩn"), inline("D2", "Chi phí")]),
        (3, [inline("A3", "Một"), number("B3", 1200.5, 2), number("C3", 7), number("D3", 800, 2)]),
        (4, [inline("A4", "Hai"), number("B4", 1350.25, 2), number("C4", 8), number("D4", 910, 2)]),
        (5, [inline("A5", "Ba"), number("B5", 990, 2), number("C5", 9), number("D5", 700.75, 2)]),
        (6, [inline("A6", "Tổng"), formula("B6", "SUM(B3:B5)", 3540.75, 2), formula("D6", "SUM(D3:D5)", 2410.75, 2)]),
        (7, [inline("A7", "Chênh lệch"), formula("B7", "B6-D6", 1130, 2), formula("D7", "IF(B7>0,\"lãi\",\"lỗ\")", "lãi")]),
        (8, [inline("A8", "Ngày lập"), number("B8", 45292, 3)]),
    ]
    revenue = sheet_xml(rows, cols, merges=["A1:D1"], extra_rows_attrs={4: ' hidden="1"'})
    summary_rows = [
        (1, [inline("A1", "Tóm tắt", 1)]),
        (2, [inline("A2", "Trung bình"), formula("B2", "AVERAGE('Doanh thu'!B3:B5)", 1180.25, 2)]),
        (3, [inline("A3", "Lớn nhất"), formula("B3", "MAX('Doanh thu'!B3:B5)", 1350.25, 2)]),
        (5, [inline("A5", "Ghi chú gộp ô và viền")]),
    ]
    summary = sheet_xml(
        summary_rows,
        '<cols><col min="2" max="2" width="14" customWidth="1"/><col min="4" max="5" hidden="1"/></cols>',
        merges=["A5:C6"],
        extra_rows_attrs={3: ' ht="24" customHeight="1"'},
    )
    xlsx(xlsx_dir / "so-lieu.xlsx", [("Doanh thu", revenue), ("Tóm tắt", summary)], sml_styles())


# ---------------------------------------------------------------------------
# Test fixtures of the oracle modules


def form_checkbox_para(text, checked):
    """A check box as a legacy form field (FORMCHECKBOX), the other common
    way besides the w14 content control."""
    field = (
        '<w:r><w:fldChar w:fldCharType="begin"><w:ffData><w:name w:val="Check%d"/><w:enabled/>'
        '<w:calcOnExit w:val="0"/><w:checkBox><w:sizeAuto/><w:default w:val="%d"/></w:checkBox>'
        "</w:ffData></w:fldChar></w:r>"
        '<w:r><w:instrText xml:space="preserve"> FORMCHECKBOX </w:instrText></w:r>'
        '<w:r><w:fldChar w:fldCharType="end"/></w:r>'
    ) % (len(text), 1 if checked else 0)
    return para(field, run(" " + text))


def sdt_checkbox(ident, checked):
    mark = "\u2612" if checked else "\u2610"
    return (
        f'<w:sdt><w:sdtPr><w:id w:val="{ident}"/><w14:checkbox><w14:checked w14:val="{1 if checked else 0}"/>'
        '<w14:checkedState w14:val="2612" w14:font="MS Gothic"/>'
        '<w14:uncheckedState w14:val="2610" w14:font="MS Gothic"/></w14:checkbox></w:sdtPr>'
        '<w:sdtContent><w:r><w:rPr><w:rFonts w:ascii="MS Gothic" w:hAnsi="MS Gothic"/></w:rPr>'
        f"<w:t>{mark}</w:t></w:r></w:sdtContent></w:sdt>"
    )


def make_fixtures(folder):
    sect = sect_pr((1440, 1440, 1440, 1440))
    # The way this word processor writes check boxes: w14 content controls.
    docx(
        folder / "checkbox.docx",
        [
            text_para("Danh sách việc và hộp kiểm"),
            checkbox_para("Mua giấy và mực", False),
            checkbox_para("Gửi thư", True),
            para(run("Hai ô: "), sdt_checkbox(2001, False), run(" và "), sdt_checkbox(2002, True)),
            text_para("Hết danh sách"),
        ],
        sect,
    )
    docx(
        folder / "checkbox-windows.docx",
        [
            text_para("Phiếu đánh dấu và ô kiểu cũ"),
            form_checkbox_para("Đã đọc", False),
            form_checkbox_para("Đã ký", True),
            text_para("Hết phiếu"),
        ],
        sect,
    )
    # Text, a clean table with a clean nested table, a merged table, a list
    # and a check box: every kind of edit of the incremental check has a target.
    nested = table([["n1", "n2"], ["n3", "n4"]], [1400, 1400])
    blocks = [text_para("Mở đầu và tiêu đề")]
    for i in range(6):
        blocks.append(text_para(f"Đoạn {i} có chữ và dấu cách để dòng đủ dài mà xuống dòng khi cột hẹp hơn"))
    blocks.append(table([[text_para("a1") + nested, "b1"], ["a2", "b2"]], [3200, 3200]))
    blocks.append(merged_table())
    blocks.append(list_para("Mục một và hai"))
    blocks.append(list_para("Mục con", level=1))
    blocks.append(checkbox_para("Ô kiểm và chữ", False))
    for i in range(6, 16):
        blocks.append(text_para(f"Đoạn {i} tiếp theo và kết"))
    docx(folder / "bang-long-nhau.docx", blocks, sect, numbering=numbering_xml(True))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("root", type=pathlib.Path, nargs="?", help="folder to write corpus/ into")
    parser.add_argument("--fixtures", type=pathlib.Path, help="write the oracle tests' documents into this folder")
    args = parser.parse_args()
    if args.fixtures is not None:
        make_fixtures(args.fixtures)
        return
    if args.root is None:
        parser.error("ROOT is required")
    corpus = args.root / "corpus"
    auto_runs = make_documents(corpus / "docx")
    make_analytic(args.root, auto_runs)
    make_workbooks(corpus / "xlsx")
    index_builder = pathlib.Path(__file__).with_name("build-corpus-index.py")
    subprocess.run([sys.executable, str(index_builder), str(corpus)], check=True)


if __name__ == "__main__":
    main()
