"""Reads what the emit modes wrote with python-docx (never with velm-office's
own reader) and says, per file, what does not hold. Each function returns a
list of complaint texts; an empty list means the file shows what its
sidecar or its kind promises."""

import pathlib

import docx
from docx.enum.section import WD_ORIENT
from docx.enum.text import WD_ALIGN_PARAGRAPH
from docx.oxml.ns import qn
from docx.shared import Pt, Twips
from docx.table import Table
from docx.text.paragraph import Paragraph


def all_paragraphs(document):
    """Paragraphs of the body in document order, those of table cells
    included (nested tables too), text boxes left out."""
    found = []

    def walk(container, parent):
        for child in container.iterchildren():
            if child.tag == qn("w:p"):
                found.append(Paragraph(child, parent))
            elif child.tag == qn("w:tbl"):
                for tc in child.iter(qn("w:tc")):
                    if tc.getparent().getparent() is child:
                        walk(tc, parent)
            elif child.tag == qn("w:sdt"):
                content = child.find(qn("w:sdtContent"))
                if content is not None:
                    walk(content, parent)

    walk(document.element.body, document)
    return found


def read_sidecar(path):
    fields = {}
    for item in pathlib.Path(path).read_text(encoding="utf-8").split():
        key, _, value = item.partition("=")
        fields[key] = value
    return fields


def rpr_attr(run, child, attr):
    rpr = run._r.rPr
    if rpr is None:
        return None
    element = rpr.find(qn(child))
    return None if element is None else element.get(qn(attr))


def check_fmt_emit(docx_path, expect_path):
    want = read_sidecar(expect_path)
    document = docx.Document(str(docx_path))
    paragraphs = all_paragraphs(document)
    index = int(want["para"]) - 1
    if index >= len(paragraphs):
        return [f"{docx_path.name}: para {index + 1} missing ({len(paragraphs)} paragraphs)"]
    paragraph = paragraphs[index]
    problems = []
    if paragraph.alignment != WD_ALIGN_PARAGRAPH.CENTER:
        problems.append(f"{docx_path.name}: alignment {paragraph.alignment}")
    runs = [r for r in paragraph.runs if r.text]
    if not runs:
        problems.append(f"{docx_path.name}: formatted paragraph has no run python-docx sees")
    for run in runs:
        facts = {
            "font": run.font.name,
            "size": run.font.size,
            "color": str(run.font.color.rgb) if run.font.color and run.font.color.type is not None else None,
            "fill": rpr_attr(run, "w:shd", "w:fill"),
            "bold": run.font.bold,
            "italic": run.font.italic,
            "underline": run.font.underline,
            "strike": run.font.strike,
            "superscript": run.font.superscript,
        }
        wanted = {
            "font": want["font"],
            "size": Pt(float(want["size"])),
            "color": want["color"],
            "fill": want["fill"],
            "bold": True,
            "italic": True,
            "underline": True,
            "strike": True,
            "superscript": True,
        }
        for key, value in wanted.items():
            if facts[key] != value:
                problems.append(f"{docx_path.name}: run {run.text!r} {key} {facts[key]!r} != {value!r}")
    return problems


def check_defaults_emit(docx_path, expect_path):
    want = read_sidecar(expect_path)
    document = docx.Document(str(docx_path))
    problems = []
    if not document.sections:
        return [f"{docx_path.name}: no section"]
    for number, section in enumerate(document.sections):
        got = {
            "width": section.page_width,
            "height": section.page_height,
            "top": section.top_margin,
            "left": section.left_margin,
            "bottom": section.bottom_margin,
            "right": section.right_margin,
        }
        for key, value in got.items():
            if value != Pt(float(want[key])):
                problems.append(f"{docx_path.name}: section {number} {key} {value} != {want[key]}pt")
        if want["orient"] == "landscape" and section.orientation != WD_ORIENT.LANDSCAPE:
            problems.append(f"{docx_path.name}: section {number} orientation {section.orientation}")
    return problems


def body_text(document):
    return "\n".join(p.text for p in all_paragraphs(document))


def check_save_marker(docx_path, marker):
    document = docx.Document(str(docx_path))
    return [] if marker in body_text(document) else [f"{docx_path.name}: marker {marker} not in the text"]


def check_table_variant(docx_path, marker_prefix):
    document = docx.Document(str(docx_path))
    tables = document.tables
    if not tables:
        return [f"{docx_path.name}: no table"]
    last = tables[-1]
    problems = []
    if len(last.rows) != 3 or len(last.columns) != 3:
        problems.append(f"{docx_path.name}: last table {len(last.rows)}x{len(last.columns)}")
    if not last.cell(0, 0).text.startswith(marker_prefix):
        problems.append(f"{docx_path.name}: cell (0,0) holds {last.cell(0, 0).text!r}")
    return problems


def check_margins_variant(docx_path, control_path):
    got = docx.Document(str(docx_path)).sections[0]
    was = docx.Document(str(control_path)).sections[0]
    problems = []
    for key in ("top_margin", "right_margin", "bottom_margin", "left_margin"):
        before = getattr(was, key) or 0
        after = getattr(got, key)
        if after != before + Twips(700):
            problems.append(f"{docx_path.name}: {key} {after} != {before} + 700tw")
    return problems


def check_tabs_variant(docx_path):
    paragraph = all_paragraphs(docx.Document(str(docx_path)))[0]
    positions = [stop.position for stop in paragraph.paragraph_format.tab_stops]
    return [] if Twips(3000) in positions else [f"{docx_path.name}: no stop at 3000tw in {positions}"]


def check_checkbox_variant(docx_path):
    paragraph = all_paragraphs(docx.Document(str(docx_path)))[0]
    boxes = paragraph._p.findall(".//" + qn("w14:checkbox"))
    if not boxes:
        return [f"{docx_path.name}: paragraph 0 has no check box"]
    checked = boxes[0].find(qn("w14:checked"))
    if checked is None or checked.get(qn("w14:val")) not in ("1", "true"):
        return [f"{docx_path.name}: the box is not checked"]
    return []


def check_numbering_variant(docx_path):
    paragraph = all_paragraphs(docx.Document(str(docx_path)))[0]
    ppr = paragraph._p.pPr
    if ppr is None or ppr.numPr is None or ppr.numPr.numId is None:
        return [f"{docx_path.name}: paragraph 0 is not in a list"]
    return []


def first_table_shape(path):
    """Rows and cells of the first body table without merged cells (the
    one the table commands are aimed at)."""
    for table in docx.Document(str(path)).tables:
        if not table._tbl.xpath("./w:tr/w:tc/w:tcPr/w:gridSpan | ./w:tr/w:tc/w:tcPr/w:vMerge"):
            rows = table._tbl.findall(qn("w:tr"))
            return len(rows), len(rows[0].findall(qn("w:tc"))) if rows else 0
    return None


def check_table_op_variant(docx_path, control_path, op):
    rows, cols = first_table_shape(control_path)
    want = {"rowabove": (rows + 1, cols), "rowbelow": (rows + 1, cols), "colright": (rows, cols + 1), "delrow": (rows - 1, cols)}[op]
    got = first_table_shape(docx_path)
    return [] if got == want else [f"{docx_path.name}: first table {got} != {want}"]


def hf_texts(document):
    texts = []
    for section in document.sections:
        for part in (section.header, section.footer, section.first_page_header, section.first_page_footer, section.even_page_header, section.even_page_footer):
            if not part.is_linked_to_previous:
                # Every run text of the part, content controls included.
                texts.extend(t.text or "" for t in part._element.iter(qn("w:t")))
    return "\n".join(texts)


def check_hf_variant(docx_path, needle_path, marker):
    needle, _, wipe = pathlib.Path(needle_path).read_text(encoding="utf-8").partition("\t")
    text = hf_texts(docx.Document(str(docx_path)))
    problems = []
    if marker not in text:
        problems.append(f"{docx_path.name}: {marker} not in the headers and footers")
    if needle in text:
        problems.append(f"{docx_path.name}: needle {needle!r} still in the headers and footers")
    if wipe and wipe in text:
        problems.append(f"{docx_path.name}: wipe word {wipe!r} still in the headers and footers")
    return problems
