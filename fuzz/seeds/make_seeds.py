# Writes small hand-made seeds for the fuzz targets whose inputs the shared
# corpus does not hold (update packages, icon texts, drawing parts) and a few
# workbooks that reach the shared-string reader's edges:
#   python3 fuzz/seeds/make_seeds.py OUT
# makes OUT/<target>/ for each target. The corpus folders are used in place
# beside these (see `make fuzz` and the README).
import gzip, io, os, sys, tarfile, zipfile

out = sys.argv[1]


def seed(target, name, data):
    folder = os.path.join(out, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data.encode() if isinstance(data, str) else data)


# -- update_unpack: gzip-compressed tar packages
def package(entries):
    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode='w') as tar:
        for name, kind, payload in entries:
            info = tarfile.TarInfo(name)
            if kind == 'dir':
                info.type, info.mode = tarfile.DIRTYPE, 0o755
                tar.addfile(info)
            elif kind == 'link':
                info.type, info.linkname = tarfile.SYMTYPE, payload
                tar.addfile(info)
            elif kind == 'hard':
                info.type, info.linkname = tarfile.LNKTYPE, payload
                tar.addfile(info)
            else:
                data = payload.encode()
                info.size, info.mode = len(data), 0o644
                tar.addfile(info, io.BytesIO(data))
    return gzip.compress(raw.getvalue(), mtime=0)


seed('fuzz-update_unpack', 'build.tar.gz', package([
    ('velm-office', 'dir', None), ('velm-office/bin', 'dir', None),
    ('velm-office/bin/velm-office', 'file', '#!/bin/sh\n'),
    ('velm-office/share/readme', 'file', 'text'),
    ('velm-office/lib/current', 'link', '../bin/velm-office'),
    ('velm-office/lib/again', 'hard', 'velm-office/share/readme')]))
seed('fuzz-update_unpack', 'outside-link.tar.gz', package([('a', 'link', '../../etc/passwd')]))
seed('fuzz-update_unpack', 'broken.gz', bytes.fromhex('1f8b08001360201f8b086b0200'))

# -- icon_svg: icon files and bare path data
SVG = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="{}"/></svg>'
for i, d in enumerate([
        'M16.59 8.59 12 13.17 7.41 8.59 6 10l6 6 6-6z',
        'M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm0 18a8 8 0 1 1 0-16 8 8 0 0 1 0 16z',
        'M3 3h18v2H3zM3 7q9 9 18 0t-18 0M5 19a7 5 30 1 0 14 0',
        'M.4-1a.6.8e466 0 1 0-.1-9-']):
    seed('fuzz-icon_svg', f'icon{i}.svg', SVG.format(d))
    seed('fuzz-icon_svg', f'path{i}.txt', d)

# -- drawing_read: parts holding drawings, custom geometry and a theme
NS = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
      'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
      'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture" '
      'xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape" '
      'xmlns:wpg="http://schemas.microsoft.com/office/word/2010/wordprocessingGroup" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')
XFRM = '<a:xfrm rot="5400000" flipH="1"><a:off x="10" y="20"/><a:ext cx="914400" cy="457200"/></a:xfrm>'
CUST = ('<a:custGeom><a:avLst><a:gd name="adj" fmla="val 25000"/></a:avLst>'
        '<a:gdLst><a:gd name="x1" fmla="*/ w adj 100000"/><a:gd name="y1" fmla="+- h 0 x1"/>'
        '<a:gd name="a" fmla="at2 w h"/><a:gd name="s" fmla="sin wd2 a"/></a:gdLst>'
        '<a:ahLst><a:ahXY gdRefX="adj" minX="0" maxX="50000"><a:pos x="x1" y="t"/></a:ahXY></a:ahLst>'
        '<a:rect l="x1" t="t" r="r" b="y1"/><a:pathLst><a:path w="100" h="100">'
        '<a:moveTo><a:pt x="0" y="0"/></a:moveTo><a:lnTo><a:pt x="100" y="0"/></a:lnTo>'
        '<a:arcTo wR="50" hR="25" stAng="0" swAng="16200000"/>'
        '<a:quadBezTo><a:pt x="10" y="10"/><a:pt x="0" y="50"/></a:quadBezTo>'
        '<a:cubicBezTo><a:pt x="1" y="2"/><a:pt x="3" y="4"/><a:pt x="0" y="100"/></a:cubicBezTo>'
        '<a:close/></a:path></a:pathLst></a:custGeom>')


def graphic(uri, body):
    return f'<a:graphic><a:graphicData uri="{uri}">{body}</a:graphicData></a:graphic>'


WPS = 'http://schemas.microsoft.com/office/word/2010/wordprocessingShape'
shape = graphic(WPS, f'<wps:wsp><wps:cNvSpPr/><wps:spPr>{XFRM}<a:prstGeom prst="wedgeRoundRectCallout">'
                '<a:avLst><a:gd name="adj1" fmla="val -20833"/><a:gd name="adj2" fmla="val 62500"/></a:avLst>'
                '</a:prstGeom><a:solidFill><a:schemeClr val="accent1"><a:lumMod val="75000"/></a:schemeClr>'
                '</a:solidFill><a:ln w="12700"><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill></a:ln>'
                '</wps:spPr><wps:txbx><w:txbxContent><w:p><w:r><w:t>box</w:t></w:r></w:p></w:txbxContent>'
                '</wps:txbx><wps:bodyPr anchor="ctr"><a:normAutofit/></wps:bodyPr></wps:wsp>')
custom = graphic(WPS, f'<wps:wsp><wps:spPr>{XFRM}{CUST}<a:noFill/></wps:spPr><wps:bodyPr/></wps:wsp>')
picture = graphic('http://schemas.openxmlformats.org/drawingml/2006/picture',
                  '<pic:pic><pic:nvPicPr><pic:cNvPr id="1" name="p"/><pic:cNvPicPr/></pic:nvPicPr>'
                  '<pic:blipFill><a:blip r:embed="rId1"/><a:srcRect l="10" t="20"/><a:stretch><a:fillRect/>'
                  f'</a:stretch></pic:blipFill><pic:spPr>{XFRM}<a:prstGeom prst="ellipse"><a:avLst/>'
                  '</a:prstGeom></pic:spPr></pic:pic>')
group = graphic('http://schemas.microsoft.com/office/word/2010/wordprocessingGroup',
                '<wpg:wgp><wpg:cNvGrpSpPr/><wpg:grpSpPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="100" cy="100"/>'
                '<a:chOff x="0" y="0"/><a:chExt cx="50" cy="50"/></a:xfrm></wpg:grpSpPr>'
                f'<wps:wsp><wps:spPr>{XFRM}<a:prstGeom prst="rect"/></wps:spPr><wps:bodyPr/></wps:wsp>'
                '<wpg:grpSp><wpg:grpSpPr/></wpg:grpSp></wpg:wgp>')
for name, body in [('shape', shape), ('custom', custom), ('picture', picture), ('group', group)]:
    seed('fuzz-drawing_read', f'{name}.xml',
         f'<w:document {NS}><w:body><w:p><w:r><w:drawing><wp:anchor><wp:extent cx="914400" cy="457200"/>'
         f'{body}</wp:anchor></w:drawing></w:r></w:p></w:body></w:document>')
seed('fuzz-drawing_read', 'theme.xml',
     '<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="T"><a:themeElements>'
     '<a:clrScheme name="C"><a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1>'
     '<a:lt1><a:srgbClr val="FFFFFF"/></a:lt1><a:accent1><a:srgbClr val="4472C4"/></a:accent1></a:clrScheme>'
     '<a:fontScheme name="F"><a:majorFont><a:latin typeface="Calibri Light"/><a:ea typeface=""/>'
     '<a:font script="Jpan" typeface="Yu Gothic"/></a:majorFont><a:minorFont><a:latin typeface="Calibri"/>'
     '</a:minorFont></a:fontScheme></a:themeElements></a:theme>')

# -- sheet_load: workbooks at the shared-string reader's edges
MAIN = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'


def workbook(namespace, items, cells):
    data = io.BytesIO()
    with zipfile.ZipFile(data, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml',
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="xml" ContentType="application/xml"/></Types>')
        z.writestr('xl/workbook.xml',
                   f'<workbook xmlns="{namespace}" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/'
                   'relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>')
        z.writestr('xl/_rels/workbook.xml.rels',
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                   'relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>')
        z.writestr('xl/sharedStrings.xml', f'<sst xmlns="{namespace}">{items}</sst>')
        z.writestr('xl/worksheets/sheet1.xml',
                   f'<worksheet xmlns="{namespace}"><sheetData><row r="1">{cells}</row></sheetData></worksheet>')
    return data.getvalue()


CELLS = '<c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1"><v>2</v></c>'
seed('fuzz-sheet_load', 'empty-first-string.xlsx', workbook(MAIN, '<si><t/></si><si><t>b</t></si>', CELLS))
seed('fuzz-sheet_load', 'pre-release-strings.xlsx',
     workbook('http://schemas.microsoft.com/office/excel/2006/2', '<sstItem>a</sstItem><sstItem/>', CELLS))
