# Writes header_footer.docx and anchored_shapes.docx, the fixtures of png_tool_paint_test:
#   python3 make_paint_fixtures.py picture.png   (the tests expect an 8x4 PNG of RGB 0,200,0)
import zipfile, sys
W='xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape" xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"'
CT_HEAD='<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
ROOT_RELS='<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>'
R='http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
def rels(items):
    return '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'+''.join(f'<Relationship Id="{i}" Type="{R}{t}" Target="{g}"/>' for i,t,g in items)+'</Relationships>'
def para(text, size=24):
    return f'<w:p><w:pPr><w:spacing w:before="0" w:after="0"/></w:pPr><w:r><w:rPr><w:sz w:val="{size}"/></w:rPr><w:t>{text}</w:t></w:r></w:p>'
SECT='<w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/>'
def write(name, files, overrides):
    with zipfile.ZipFile(name,'w',zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', CT_HEAD+''.join(f'<Override PartName="{p}" ContentType="{c}"/>' for p,c in overrides)+'</Types>')
        z.writestr('_rels/.rels', ROOT_RELS)
        for k,v in files.items(): z.writestr(k,v)
png=open(sys.argv[1],'rb').read()
# The main part's rId1 is a red picture: a header that looked its picture up
# there would show red.
def solid_png(w,h,rgb):
    import zlib,struct
    raw=b''.join(b'\x00'+bytes(rgb)*w for _ in range(h))
    def ch(t,d): c=struct.pack('>I',len(d))+t+d; return c+struct.pack('>I',zlib.crc32(t+d)&0xffffffff)
    return b'\x89PNG\r\n\x1a\n'+ch(b'IHDR',struct.pack('>IIBBBBB',w,h,8,2,0,0,0))+ch(b'IDAT',zlib.compress(raw))+ch(b'IEND',b'')
red_png=solid_png(8,4,(255,0,0))
# A floating picture of the header, on the page at 400, 20 pixels (72 dpi),
# 40 x 20 pixels.
HDR_ANCHOR=('<w:r><w:drawing><wp:anchor distT="0" distB="0" distL="0" distR="0" simplePos="0" relativeHeight="5" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1">'
  '<wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="page"><wp:posOffset>5080000</wp:posOffset></wp:positionH><wp:positionV relativeFrom="page"><wp:posOffset>254000</wp:posOffset></wp:positionV>'
  '<wp:extent cx="508000" cy="254000"/><wp:effectExtent l="0" t="0" r="0" b="0"/><wp:wrapNone/><wp:docPr id="9" name="F"/>'
  '<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic><pic:nvPicPr><pic:cNvPr id="9" name="F"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="rId1"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="508000" cy="254000"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>')
# Header with text and a picture of its own (its rId also names a different
# picture in the main part); footer with text.
hdr=f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:hdr {W}>'+para('Header text HHHH',40)+'<w:p><w:r><w:drawing><wp:inline><wp:extent cx="914400" cy="457200"/><wp:docPr id="1" name="P"/><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic><pic:nvPicPr><pic:cNvPr id="1" name="P"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="rId1"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="914400" cy="457200"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>'+HDR_ANCHOR+'</w:p></w:hdr>'
ftr=f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:ftr {W}>'+para('Footer text FFFF',40)+'</w:ftr>'
doc=f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document {W}><w:body>'+para('Body text')+f'<w:sectPr><w:headerReference w:type="default" r:id="rId7"/><w:footerReference w:type="default" r:id="rId8"/>{SECT}</w:sectPr></w:body></w:document>'
write('header_footer.docx',{'word/document.xml':doc,'word/header1.xml':hdr,'word/footer1.xml':ftr,
  'word/_rels/document.xml.rels':rels([('rId7','header','header1.xml'),('rId8','footer','footer1.xml'),('rId1','image','media/image2.png')]),
  'word/media/image2.png':red_png,
  'word/_rels/header1.xml.rels':rels([('rId1','image','media/image1.png')]),
  'word/media/image1.png':png},
  [('/word/header1.xml','application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml'),('/word/footer1.xml','application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml')])
# Anchored shapes: a red filled rectangle behind the text with a blue
# outline, positioned on the page, and a text box in front.
def anchor(i, x, y, cx, cy, behind, sppr, txbx=''):
    return (f'<w:r><w:drawing><wp:anchor distT="0" distB="0" distL="0" distR="0" simplePos="0" relativeHeight="{i}" behindDoc="{behind}" locked="0" layoutInCell="1" allowOverlap="1">'
      f'<wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="page"><wp:posOffset>{x}</wp:posOffset></wp:positionH><wp:positionV relativeFrom="page"><wp:posOffset>{y}</wp:posOffset></wp:positionV>'
      f'<wp:extent cx="{cx}" cy="{cy}"/><wp:effectExtent l="0" t="0" r="0" b="0"/><wp:wrapNone/><wp:docPr id="{i}" name="S{i}"/>'
      f'<a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:wsp><wps:cNvSpPr/><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="{cx}" cy="{cy}"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom>{sppr}</wps:spPr>{txbx}<wps:bodyPr wrap="square" lIns="91440" tIns="45720" rIns="91440" bIns="45720" anchor="t"><a:noAutofit/></wps:bodyPr></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>')
red=anchor(2, 1270000, 3810000, 1905000, 1270000, 1, '<a:solidFill><a:srgbClr val="FF0000"/></a:solidFill><a:ln w="38100"><a:solidFill><a:srgbClr val="0000FF"/></a:solidFill></a:ln>')
box=anchor(3, 1270000, 6350000, 3810000, 1270000, 0, '<a:noFill/><a:ln><a:noFill/></a:ln>', '<wps:txbx><w:txbxContent>'+para('Inside the box BOX',48)+'</w:txbxContent></wps:txbx>')
doc2=f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document {W}><w:body><w:p>{red}{box}<w:r><w:t>Body</w:t></w:r></w:p><w:sectPr>{SECT}</w:sectPr></w:body></w:document>'
write('anchored_shapes.docx',{'word/document.xml':doc2,'word/_rels/document.xml.rels':rels([])},[])
