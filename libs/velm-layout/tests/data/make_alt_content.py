#!/usr/bin/python3
# Writes alt_content.docx: shapes wrapped in alternate content the way Word
# writes them (a drawing in the choice, a VML picture in the fallback).
#   1. In a run: a red rectangle with a text box, at 2000, 3000 twips on the page.
#   2. Directly in the paragraph: a green ellipse at 6000, 3000.
#   3. A fallback only: a blue VML rectangle (nothing to lay out).
#   4. A choice that requires an unknown namespace: its drawing (a yellow
#      rectangle at 9000, 3000) is not chosen; the fallback is VML.
#   5. Inline in a run: a 1440 x 720 twip rectangle in the line of "Inline".
# The default header holds a purple text box shape at 1000, 200 twips.
# Run: /usr/bin/python3 make_alt_content.py
import zipfile

NS = (
    'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
    'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
    'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" '
    'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
    'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
    'xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape" '
    'xmlns:v="urn:schemas-microsoft-com:vml" '
    'xmlns:x9="urn:example:unknown"'
)
EMU = 635  # per twip


def shape(prst, fill, text=None):
    box = ""
    if text:
        box = (
            '<wps:txbx><w:txbxContent><w:p><w:r><w:t>' + text + '</w:t></w:r></w:p>'
            '</w:txbxContent></wps:txbx>'
        )
    return (
        '<a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape">'
        '<wps:wsp><wps:cNvSpPr/><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1" cy="1"/></a:xfrm>'
        '<a:prstGeom prst="' + prst + '"><a:avLst/></a:prstGeom>'
        '<a:solidFill><a:srgbClr val="' + fill + '"/></a:solidFill>'
        '<a:ln w="12700"><a:solidFill><a:srgbClr val="000000"/></a:solidFill></a:ln></wps:spPr>'
        + box + '<wps:bodyPr wrap="square" lIns="91440" tIns="45720" rIns="91440" bIns="45720"/>'
        '</wps:wsp></a:graphicData></a:graphic>'
    )


def anchor(ident, x, y, w, h, graphic):
    return (
        '<w:drawing><wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" '
        'relativeHeight="' + str(ident) + '" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1">'
        '<wp:simplePos x="0" y="0"/>'
        '<wp:positionH relativeFrom="page"><wp:posOffset>' + str(x * EMU) + '</wp:posOffset></wp:positionH>'
        '<wp:positionV relativeFrom="page"><wp:posOffset>' + str(y * EMU) + '</wp:posOffset></wp:positionV>'
        '<wp:extent cx="' + str(w * EMU) + '" cy="' + str(h * EMU) + '"/>'
        '<wp:effectExtent l="0" t="0" r="0" b="0"/><wp:wrapNone/>'
        '<wp:docPr id="' + str(ident) + '" name="Shape ' + str(ident) + '"/>'
        + graphic + '</wp:anchor></w:drawing>'
    )


def inline(ident, w, h, graphic):
    return (
        '<w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0">'
        '<wp:extent cx="' + str(w * EMU) + '" cy="' + str(h * EMU) + '"/>'
        '<wp:docPr id="' + str(ident) + '" name="Inline ' + str(ident) + '"/>'
        + graphic + '</wp:inline></w:drawing>'
    )


def vml(fill):
    return (
        '<w:pict><v:rect style="position:absolute;width:72pt;height:36pt" fillcolor="#' + fill + '"/>'
        '</w:pict>'
    )


def alternate(requires, choice, fallback):
    choice_part = ''
    if requires is not None:
        choice_part = '<mc:Choice Requires="' + requires + '">' + choice + '</mc:Choice>'
    return '<mc:AlternateContent>' + choice_part + '<mc:Fallback>' + fallback + '</mc:Fallback></mc:AlternateContent>'


def run(content):
    return '<w:r>' + content + '</w:r>'


def para(content):
    return '<w:p>' + content + '</w:p>'


body = (
    para(run('<w:t>Run level</w:t>')
         + run(alternate('wps', anchor(1, 2000, 3000, 2880, 1440, shape('rect', 'FF0000', 'Boxed text')),
                         vml('FF0000'))))
    + para(run('<w:t>Paragraph level</w:t>')
           + alternate('wps', run(anchor(2, 6000, 3000, 1440, 1440, shape('ellipse', '00FF00'))),
                       run(vml('00FF00'))))
    + para(run('<w:t>Fallback only</w:t>') + run(alternate(None, '', vml('0000FF'))))
    + para(run('<w:t>Unknown namespace</w:t>')
           + run(alternate('x9', anchor(4, 9000, 3000, 1440, 1440, shape('rect', 'FFFF00')), vml('FFFF00'))))
    + para(run('<w:t>Inline</w:t>')
           + run(alternate('wps', inline(5, 1440, 720, shape('rect', '00FFFF')), vml('00FFFF')))
           + run('<w:t>after</w:t>'))
    + '<w:sectPr><w:headerReference w:type="default" r:id="rIdH"/>'
      '<w:pgSz w:w="11906" w:h="16838"/>'
      '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" '
      'w:footer="708" w:gutter="0"/></w:sectPr>'
)
document = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:document ' + NS + '><w:body>' + body + '</w:body></w:document>'
header = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:hdr ' + NS + '>'
    + para(run('<w:t>Header</w:t>')
           + run(alternate('wps', anchor(6, 1000, 200, 2880, 720, shape('rect', '800080', 'In the header')),
                           vml('800080'))))
    + '</w:hdr>'
)
content_types = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/word/document.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
    '<Override PartName="/word/header1.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/>'
    '</Types>'
)
root_rels = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
    'Target="word/document.xml"/></Relationships>'
)
document_rels = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rIdH" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/header" '
    'Target="header1.xml"/></Relationships>'
)
with zipfile.ZipFile('alt_content.docx', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('[Content_Types].xml', content_types)
    z.writestr('_rels/.rels', root_rels)
    z.writestr('word/_rels/document.xml.rels', document_rels)
    z.writestr('word/document.xml', document)
    z.writestr('word/header1.xml', header)
