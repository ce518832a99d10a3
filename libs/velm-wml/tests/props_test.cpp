// Paragraph, run and section properties: typed or kept, and the canonical
// merge when they are written back.

#include "support.hpp"

namespace {

using namespace velm_wml;
namespace xt = velm_xmltree;
using wml_test::document;
using wml_test::first_paragraph;
using wml_test::load;

// The properties are a copy that tests may edit. The loaded document travels with them because the
// writer needs the tree they were read from, and kept children refer to its nodes.
struct PprFixture {
  wml_test::Loaded loaded;
  WmlPPr ppr;
};

// Puts the snippet into a document with a single paragraph and copies out what the reader made of
// it. If the paragraph has no properties, the record stays empty.
PprFixture ppr_of(std::string_view ppr_xml) {
  PprFixture fixture{load(document("<w:p>" + std::string(ppr_xml) + "</w:p>")), {}};
  const auto& paragraph = first_paragraph(fixture.loaded);
  if (paragraph.ppr) fixture.ppr = *paragraph.ppr;
  return fixture;
}

// Writes the record, edited or not, against the tree it came from. The overload for runs further
// down lets each test call the same name.
std::string written(const PprFixture& fixture) {
  std::string out;
  write_ppr(fixture.loaded.tree, fixture.ppr, out);
  return out;
}

// The counterpart for run properties, with the tree held for the same reason.
struct RprFixture {
  wml_test::Loaded loaded;
  WmlRPr rpr;
};

// Run properties need a run around them. The run must be the first item of the paragraph, since
// both at and std::get throw otherwise.
RprFixture rpr_of(std::string_view rpr_xml) {
  RprFixture fixture{load(document("<w:p><w:r>" + std::string(rpr_xml) + "</w:r></w:p>")), {}};
  const auto& run = std::get<WmlRun>(first_paragraph(fixture.loaded).items.at(0).second);
  if (run.rpr) fixture.rpr = *run.rpr;
  return fixture;
}

std::string written(const RprFixture& fixture) {
  std::string out;
  write_rpr(fixture.loaded.tree, fixture.rpr, out);
  return out;
}

TEST(WmlRunProperties, TypedOrKept) {
  // Fourteen children, of which b, i, sz and shd fit their fields. The other ten are kept whole,
  // each for its own reason: a repeat, an unmodelled attribute, a foreign namespace, a val that is
  // absent or not understood.
  auto f = rpr_of(
      "<w:rPr><w:rStyle w:val=\"S\"/><w:b/><w:b w:val=\"0\"/><w:i w:val=\"false\"/><w:strike w:val=\"yes\"/>"
      "<w:color w:val=\"FF0000\" w:themeColor=\"accent1\"/><w:sz w:val=\"abc\"/><w:szCs/>"
      "<w:u w:val=\"single\" w:color=\"00FF00\"/><w:rFonts w:asciiTheme=\"minorHAnsi\"/>"
      "<w:shd w:fill=\"auto\"/><x:b xmlns:x=\"urn:x\"/><w:highlight w:val=\"yellow\" xmlns:q=\"urn:q\"/>"
      "<w:vertAlign val=\"superscript\"/></w:rPr>");
  const auto& rpr = f.rpr;
  // The first b fills the field; the second, with val 0, is kept and does not override it.
  EXPECT_EQ(rpr.b, true);
  EXPECT_EQ(rpr.i, false);
  // "yes" is not accepted as a switch word, so the element is kept and the field says nothing
  // about strike.
  EXPECT_FALSE(rpr.strike);
  // A themeColor beside the val has no field, and typing only the val would lose it on writing.
  // The u with a colour and the rFonts with a theme name are kept on the same ground.
  EXPECT_FALSE(rpr.color);
  // The size field holds text, so a word that is no number is typed all the same.
  EXPECT_EQ(rpr.sz, "abc");
  EXPECT_FALSE(rpr.szCs);
  EXPECT_FALSE(rpr.u);
  EXPECT_FALSE(rpr.rFonts);
  ASSERT_TRUE(rpr.shd);
  EXPECT_EQ(rpr.shd->fill, "auto");
  // The val is plain, but the element also declares a namespace prefix, which the field has no
  // room for.
  EXPECT_FALSE(rpr.highlight);
  // Its val has no prefix. An unprefixed attribute is in no namespace, so it is not the w:val the
  // reader looks for.
  EXPECT_FALSE(rpr.vertAlign);
  EXPECT_EQ(rpr.order.size(), 4u);  // b, i, sz, shd
  EXPECT_EQ(rpr.kept.size(), 10u);
  // With the text "abc" the size comes out as 1, the same value that sizes below the range give.
  EXPECT_EQ(rpr_font_and_size(rpr).size, 1u);
}

TEST(WmlRunProperties, WrittenBackInPlace) {
  // Not byte for byte: "false" becomes "0", the white space and the comment between the children
  // are dropped, and the font attributes come out in the order ascii, eastAsia, hAnsi.
  auto f = rpr_of(
      "<w:rPr><w:b w:val=\"false\"/> <!--c--><w:rFonts w:hAnsi=\"B\" w:eastAsia=\"C\" "
      "w:ascii=\"A\"/></w:rPr>");
  EXPECT_EQ(written(f),
            "<w:rPr><w:b w:val=\"0\"/><w:rFonts w:ascii=\"A\" w:eastAsia=\"C\" w:hAnsi=\"B\"/></w:rPr>");
}

TEST(WmlRunProperties, CanonicalInsertion) {
  struct Case {
    std::string source;
    std::function<void(WmlRPr&)> edit;
    std::string expected;
  };
  // The first cases place b by schema rank, between rStyle and sz. Elements of a foreign namespace
  // take part by local name: shadow ranks behind b, so b goes in front of it, while zz has no rank
  // and b goes after it. In values the double quote, the less-than sign and the ampersand are
  // escaped, and the apostrophe is left alone.
  const Case cases[] = {
      {"<w:rPr><w:rStyle w:val=\"S\"/><w:sz w:val=\"20\"/></w:rPr>", [](WmlRPr& r) { r.b = true; },
       "<w:rPr><w:rStyle w:val=\"S\"/><w:b/><w:sz w:val=\"20\"/></w:rPr>"},
      {"<w:rPr/>",
       [](WmlRPr& r) {
         // The size is set first and still comes out second: the schema gives the order, not the
         // edits.
         r.sz = "24";
         r.b = true;
       },
       "<w:rPr><w:b/><w:sz w:val=\"24\"/></w:rPr>"},
      {"<w:rPr><x:zz xmlns:x=\"urn:x\"/></w:rPr>", [](WmlRPr& r) { r.b = true; },
       "<w:rPr><x:zz xmlns:x=\"urn:x\"/><w:b/></w:rPr>"},
      {"<w:rPr><x:shadow xmlns:x=\"urn:x\"/></w:rPr>", [](WmlRPr& r) { r.b = true; },
       "<w:rPr><w:b/><x:shadow xmlns:x=\"urn:x\"/></w:rPr>"},
      // A value set where the source kept an element of the same name for
      // an attribute the model does not type replaces that element.
      {"<w:rPr><w:color w:val=\"FF0000\" w:themeColor=\"accent1\"/><w:sz w:val=\"20\"/></w:rPr>",
       [](WmlRPr& r) { r.color = "00FF00"; },
       "<w:rPr><w:color w:val=\"00FF00\"/><w:sz w:val=\"20\"/></w:rPr>"},
      {"<w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\"/></w:rPr>",
       [](WmlRPr& r) {
         // The theme element was kept, and the new record takes its place, so the output has one
         // rFonts and no theme name.
         r.rFonts = WmlRFonts{"Arial", {}, {}, {}, {}};
       },
       "<w:rPr><w:rFonts w:ascii=\"Arial\"/></w:rPr>"},
      {"<w:rPr><w:b/><w:sz w:val=\"20\"/></w:rPr>",
       [](WmlRPr& r) {
         // Clearing the last fields leaves an empty rPr element, which is still written.
         r.b.reset();
         r.sz.reset();
       },
       "<w:rPr/>"},
      {"<w:rPr><w:sz w:val=\"20\"/></w:rPr>", [](WmlRPr& r) { r.sz = "a\"<&'"; },
       "<w:rPr><w:sz w:val=\"a&quot;&lt;&amp;'\"/></w:rPr>"},
      {"<rPr xmlns=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>",
       [](WmlRPr& r) { r.i = false; },
       // Under a default-namespace parent new children are unprefixed; their
       // attributes take the prefix the root binds to the main namespace.
       "<rPr xmlns=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><i "
       "w:val=\"0\"/></rPr>"},
      // The same for an element of attributes only, each value escaped.
      {"<rPr xmlns=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>",
       [](WmlRPr& r) {
         // The first two members are ascii and hAnsi, as the expected attributes show. They keep
         // the w prefix even though the element has none, because an unprefixed attribute would
         // not be in the main namespace.
         r.rFonts = WmlRFonts{"A&B", "C\"D", {}, {}, {}};
       },
       "<rPr xmlns=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><rFonts "
       "w:ascii=\"A&amp;B\" w:hAnsi=\"C&quot;D\"/></rPr>"},
  };
  for (const auto& c : cases) {
    auto f = rpr_of(c.source);
    c.edit(f.rpr);
    EXPECT_EQ(written(f), c.expected) << c.source;
  }
}

TEST(WmlRunProperties, FontAndSize) {
  struct Case {
    std::string source;
    bool size_set;
    std::uint32_t size;
    std::optional<std::string> font;
  };
  // The size is held between 1 and 3276: "0" and "-2" give 1, and "5000" gives 3276. A plus sign
  // is accepted. With repeated elements the last one counts, although the first fills the field
  // and the second is only kept, so 20 followed by 40 gives 40, and font A followed by B gives B.
  const Case cases[] = {
      {"<w:rPr><w:sz w:val=\"0\"/></w:rPr>", true, 1, {}},
      {"<w:rPr><w:sz w:val=\"5000\"/></w:rPr>", true, 3276, {}},
      {"<w:rPr><w:sz w:val=\"+24\"/></w:rPr>", true, 24, {}},
      {"<w:rPr><w:sz w:val=\"-2\"/></w:rPr>", true, 1, {}},
      {"<w:rPr><w:sz w:val=\"20\"/><w:sz w:val=\"40\"/></w:rPr>", true, 40, {}},
      {"<w:rPr><w:rFonts w:ascii=\"A\"/><w:rFonts w:ascii=\"B\"/></w:rPr>", false, 0, "B"},
      {"<w:rPr/>", false, 0, {}},
  };
  for (const auto& c : cases) {
    auto f = rpr_of(c.source);
    const auto result = rpr_font_and_size(f.rpr);
    EXPECT_EQ(result.size_set, c.size_set) << c.source;
    // Where no size is set, the zero in the table is a filler and is not compared.
    if (c.size_set) {
      EXPECT_EQ(result.size, c.size) << c.source;
    }
    EXPECT_EQ(result.font, c.font) << c.source;
  }
  // Highlight names must match exactly: a capital letter finds no colour, and neither does "none".
  EXPECT_EQ(highlight_rgb("darkYellow"), (Rgba{0x80, 0x80, 0x00}));
  EXPECT_FALSE(highlight_rgb("Yellow"));
  EXPECT_FALSE(highlight_rgb("none"));
}

TEST(WmlParagraphProperties, TypedOrKept) {
  // Ten children, half of them typed: the first pStyle, spacing, numPr, tabs and rPr. The repeats
  // and refusals around them check that one kept child does not affect its neighbours.
  auto f = ppr_of(
      "<w:pPr><w:pStyle w:val=\"A\"/><w:pStyle w:val=\"B\"/><w:jc/><w:spacing/><w:ind w:start=\"5\"/>"
      "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"3\"/><w:ins w:id=\"1\"/></w:numPr>"
      "<w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs><w:keepNext/>"
      "<w:pBdr><w:top w:val=\"single\"/><w:top w:val=\"single\"/></w:pBdr><w:rPr><w:b/></w:rPr></w:pPr>");
  const auto& ppr = f.ppr;
  EXPECT_EQ(ppr.pStyle, "A");
  EXPECT_FALSE(ppr.jc);
  // An empty spacing is typed as a record with no values in it, unlike the empty jc, which has no
  // val to fill its field and is kept.
  ASSERT_TRUE(ppr.spacing);
  EXPECT_FALSE(ppr.spacing->before);
  // The record has no member for start, so the whole element is kept.
  EXPECT_FALSE(ppr.ind);
  ASSERT_TRUE(ppr.numPr);
  EXPECT_EQ(ppr.numPr->numId, "3");
  // The revision mark inside numPr belongs to its record and does not turn the element into a kept
  // one.
  EXPECT_TRUE(ppr.numPr->ins);
  ASSERT_TRUE(ppr.tabs);
  EXPECT_EQ(ppr.tabs->at(0).pos, "720");
  // One repeated side refuses the whole group. Typing the first top alone would drop the second on
  // writing.
  EXPECT_FALSE(ppr.pBdr);
  ASSERT_TRUE(ppr.rPr);
  EXPECT_EQ(ppr.rPr->b, true);
  EXPECT_EQ(ppr.kept.size(), 5u);  // second pStyle, jc, ind, keepNext, pBdr
  // Unedited, the rewritten element comes back with the same children.
  EXPECT_EQ(
      written(f),
      "<w:pPr><w:pStyle w:val=\"A\"/><w:pStyle w:val=\"B\"/><w:jc/><w:spacing/><w:ind w:start=\"5\"/>"
      "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"3\"/><w:ins w:id=\"1\"/></w:numPr>"
      "<w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs><w:keepNext/>"
      "<w:pBdr><w:top w:val=\"single\"/><w:top w:val=\"single\"/></w:pBdr><w:rPr><w:b/></w:rPr></w:pPr>");
}

TEST(WmlParagraphProperties, NumPrAndTabsRefusals) {
  // Order matters inside numPr: with numId ahead of ilvl it is not typed. A tab without a position
  // likewise refuses the tab list it stands in.
  auto f = ppr_of(
      "<w:pPr><w:numPr><w:numId w:val=\"1\"/><w:ilvl w:val=\"0\"/></w:numPr>"
      "<w:tabs><w:tab w:val=\"left\"/></w:tabs></w:pPr>");
  EXPECT_FALSE(f.ppr.numPr);
  EXPECT_FALSE(f.ppr.tabs);
  // An empty list is not the same as no list: the field is set with no stops in it, and the
  // element comes back.
  auto g = ppr_of("<w:pPr><w:tabs></w:tabs></w:pPr>");
  ASSERT_TRUE(g.ppr.tabs);
  EXPECT_EQ(written(g), "<w:pPr><w:tabs></w:tabs></w:pPr>");
}

TEST(WmlParagraphProperties, CanonicalInsertion) {
  struct Case {
    std::string source;
    std::function<void(WmlPPr&)> edit;
    std::string expected;
  };
  // In the first case the kept keepNext holds its place while ind goes between spacing and jc. The
  // border cases show the same rule one level down, among the sides, and a group whose last side
  // is cleared is written as an empty pBdr.
  const Case cases[] = {
      {"<w:pPr><w:pStyle w:val=\"A\"/><w:keepNext/><w:spacing w:after=\"0\"/><w:jc w:val=\"left\"/></w:pPr>",
       [](WmlPPr& p) { p.ind = WmlInd{.left = WmlMeasure::from_text("720")}; },
       "<w:pPr><w:pStyle w:val=\"A\"/><w:keepNext/><w:spacing w:after=\"0\"/><w:ind w:left=\"720\"/>"
       "<w:jc w:val=\"left\"/></w:pPr>"},
      {"<w:pPr/>",
       [](WmlPPr& p) {
         // The members are ilvl and numId, in that order. The numbering is set before the style
         // and is written after it.
         p.numPr = WmlNumPr{"0", "1", {}, {}};
         p.pStyle = "L";
       },
       "<w:pPr><w:pStyle w:val=\"L\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId "
       "w:val=\"1\"/></w:numPr></w:pPr>"},
      // Section properties are written only where the source had them.
      {"<w:pPr/>", [](WmlPPr& p) { p.sectPr = WmlSection{}; }, "<w:pPr></w:pPr>"},
      {"<pPr xmlns=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>",
       [](WmlPPr& p) { p.jc = "center"; },
       "<pPr xmlns=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><jc "
       "w:val=\"center\"/></pPr>"},
      // A jc kept for an attribute we do not type is replaced, not doubled.
      {"<w:pPr><w:jc w:val=\"left\" w:x=\"1\"/><w:rPr/></w:pPr>", [](WmlPPr& p) { p.jc = "right"; },
       "<w:pPr><w:jc w:val=\"right\"/><w:rPr/></w:pPr>"},
      {"<w:pPr><w:jc w:val=\"left\"/></w:pPr>", [](WmlPPr& p) { p.jc.reset(); }, "<w:pPr/>"},
      // Sides added later go to their schema place.
      {"<w:pPr><w:pBdr><w:bottom w:val=\"single\"/></w:pBdr></w:pPr>",
       [](WmlPPr& p) { p.pBdr->top = WmlBorder{.val = "double"}; },
       "<w:pPr><w:pBdr><w:top w:val=\"double\"/><w:bottom w:val=\"single\"/></w:pBdr></w:pPr>"},
      {"<w:pPr><w:pBdr><w:bottom w:val=\"single\"/><w:top w:val=\"single\"/></w:pBdr></w:pPr>",
       [](WmlPPr& p) {
         // The source has bottom before top, against the schema. That order stays, with left put
         // ahead of both and bar behind them.
         p.pBdr->left = WmlBorder{.val = "x"};
         p.pBdr->bar = WmlBorder{.val = "y"};
       },
       "<w:pPr><w:pBdr><w:left w:val=\"x\"/><w:bottom w:val=\"single\"/><w:top w:val=\"single\"/>"
       "<w:bar w:val=\"y\"/></w:pBdr></w:pPr>"},
      {"<w:pPr><w:pBdr><w:top w:val=\"single\"/></w:pBdr></w:pPr>", [](WmlPPr& p) { p.pBdr->top.reset(); },
       "<w:pPr><w:pBdr/></w:pPr>"},
      {"<w:pPr><w:spacing/></w:pPr>",
       [](WmlPPr& p) {
         // The attributes come out in the writer's own order, beforeLines ahead of before,
         // whatever order the members are set in.
         p.spacing = WmlSpacing{.before = WmlMeasure::from_text("1"),
                                .beforeLines = WmlMeasure::from_text("2"),
                                .after = WmlMeasure::from_text("3"),
                                .line = WmlMeasure::from_text("4"),
                                .lineRule = "auto"};
       },
       "<w:pPr><w:spacing w:beforeLines=\"2\" w:before=\"1\" w:after=\"3\" w:line=\"4\" w:lineRule=\"auto\"/>"
       "</w:pPr>"},
  };
  for (const auto& c : cases) {
    auto f = ppr_of(c.source);
    c.edit(f.ppr);
    EXPECT_EQ(written(f), c.expected) << c.source;
  }
}

TEST(WmlParagraphProperties, MarkRunPropertiesFromAKeptElement) {
  auto f = ppr_of("<w:pPr><w:rPr w:x=\"1\"><w:b/> <w:sz w:val=\"30\"/></w:rPr></w:pPr>");
  ASSERT_TRUE(f.ppr.rPr);  // typed: the reader keeps what it does not understand
  // With a typed rPr the mark's properties come from that record, and its size is the 30 of the
  // source.
  auto mark = paragraph_mark_rpr(f.ppr);
  ASSERT_TRUE(mark);
  EXPECT_EQ(rpr_font_and_size(*mark).size, 30u);

  // An `rPr` outside the main namespace is kept; its children are read
  // where the paragraph enters the model.
  f = ppr_of("<w:pPr><x:rPr xmlns:x=\"urn:x\"><w:b/> <w:sz w:val=\"30\"/></x:rPr></w:pPr>");
  ASSERT_FALSE(f.ppr.rPr);
  ASSERT_EQ(f.ppr.kept.size(), 1u);
  mark = paragraph_mark_rpr(f.ppr);
  ASSERT_TRUE(mark);
  // The result names the kept element as its node, so it can be traced back to the source.
  EXPECT_EQ(mark->node, f.ppr.kept[0].node);
  // Neither child was typed: b and sz are both in the kept list of the new record, and the size
  // below is found from there.
  ASSERT_EQ(mark->kept.size(), 2u);
  // Positions count child elements. The space between b and sz is no element, so sz is at 1.
  EXPECT_EQ(mark->kept[1].position, 1u);
  EXPECT_EQ(rpr_font_and_size(*mark).size, 30u);

  // An edit that takes the kept element away takes its values with it.
  f.ppr.kept.clear();
  EXPECT_FALSE(paragraph_mark_rpr(f.ppr));
}

// The children a record keeps give their values where the paragraph is
// read, in order, each beside its child; a child the record no longer keeps
// gives none.
TEST(WmlParagraphProperties, KeptChildrenValuesAreReadWithTheRecord) {
  auto f = ppr_of(
      "<w:pPr><w:spacing w:before=\"1\"/><w:spacing w:before=\"2\"/><w:framePr w:dropCap=\"drop\"/>"
      "<w:keepNext/><w:widowControl w:val=\"0\"/><w:rPr><w:b/></w:rPr></w:pPr>");
  ASSERT_TRUE(f.ppr.kept_values);
  ASSERT_EQ(f.ppr.kept.size(), 4u);  // the second spacing, framePr, keepNext, widowControl
  // The framePr is counted among the kept children and has a field of its own as well: the field
  // gives its value to readers.
  ASSERT_TRUE(f.ppr.framePr);
  EXPECT_EQ(f.ppr.framePr->dropCap, "drop");
  std::vector<std::string> seen;
  // Turns each value into a short word, so that one comparison checks both which values come out
  // and their order.
  const auto collect = [&](const PprChildValue& value) {
    if (const auto* spacing = std::get_if<WmlSpacing>(&value))
      seen.push_back("spacing " + spacing->before->text());
    if (const auto* flag = std::get_if<PprSwitchValue>(&value))
      seen.push_back(std::string("switch ") + (flag->on ? "on" : "off"));
    // Recorded so that a frame handed to the callback would show up in the list; the comparison
    // below expects none.
    if (std::holds_alternative<PprFrame>(value)) seen.push_back("frame");
  };
  for_each_kept_value(f.ppr, collect);
  // Four kept children give two values. The frame is read through its field and keepNext has no
  // value, which leaves the second spacing and the widowControl that is off.
  EXPECT_EQ(seen, (std::vector<std::string>{"spacing 2", "switch off"}));

  // Only the kept list is edited here, not the stored values. The value of the erased spacing must
  // disappear with it, and the switch behind it must still be matched to its own child.
  f.ppr.kept.erase(f.ppr.kept.begin());
  seen.clear();
  for_each_kept_value(f.ppr, collect);
  EXPECT_EQ(seen, (std::vector<std::string>{"switch off"}));

  auto run = rpr_of(
      "<w:rPr><w:sz w:val=\"20\"/><w:sz w:val=\"40\"/><x:rFonts xmlns:x=\"urn:x\" x:ascii=\"A\"/></w:rPr>");
  ASSERT_TRUE(run.rpr.kept_values);
  // Two kept children have values: the second sz, and the rFonts from a foreign namespace, which
  // is read by its local name.
  EXPECT_EQ(run.rpr.kept_values->children.size(), 2u);
  EXPECT_EQ(rpr_font_and_size(run.rpr).size, 40u);
  // With the kept children gone their values no longer count, and the size falls back from 40 to
  // the 20 in the typed field.
  run.rpr.kept.clear();
  EXPECT_EQ(rpr_font_and_size(run.rpr).size, 20u);
  // A record that keeps no children has no stored values at all.
  EXPECT_FALSE(rpr_of("<w:rPr><w:b/></w:rPr>").rpr.kept_values);
}

TEST(WmlSectionProperties, ReadAndWrite) {
  struct Case {
    std::string source;
    std::function<void(WmlSection&)> edit;
    std::string expected;
  };
  // Header references, cols and docGrid are kept children and hold their places while the typed
  // pgSz and pgMar are written among them. A new pgMar goes after pgSz and ahead of cols, and a
  // new pgSz goes after the references. In the first case the page size attributes change order,
  // with w ahead of h, and an attribute on the sectPr element itself survives.
  const Case cases[] = {
      {"<w:sectPr><w:headerReference r:id=\"a\"/><w:pgSz w:h=\"2\" w:w=\"1\"/><w:pgMar w:top=\"1\" "
       "w:left=\"2\"/>"
       "<w:cols/><w:docGrid/></w:sectPr>",
       [](WmlSection&) {},
       "<w:sectPr><w:headerReference r:id=\"a\"/><w:pgSz w:w=\"1\" w:h=\"2\"/><w:pgMar w:top=\"1\" "
       "w:left=\"2\"/>"
       "<w:cols/><w:docGrid/></w:sectPr>"},
      {"<w:sectPr><w:headerReference r:id=\"a\"/><w:footerReference r:id=\"b\"/><w:pgSz w:w=\"1\"/><w:cols/>"
       "<w:docGrid/></w:sectPr>",
       [](WmlSection& s) { s.pg_mar = WmlPgMar{.top = WmlMeasure::from_whole(5)}; },
       "<w:sectPr><w:headerReference r:id=\"a\"/><w:footerReference r:id=\"b\"/><w:pgSz w:w=\"1\"/>"
       "<w:pgMar w:top=\"5\"/><w:cols/><w:docGrid/></w:sectPr>"},
      {"<w:sectPr><w:headerReference r:id=\"a\"/></w:sectPr>",
       [](WmlSection& s) { s.pg_sz = WmlPgSz{.w = WmlMeasure::from_whole(9)}; },
       "<w:sectPr><w:headerReference r:id=\"a\"/><w:pgSz w:w=\"9\"/></w:sectPr>"},
      {"<w:sectPr><w:pgMar w:top=\"1\"/><w:cols/></w:sectPr>", [](WmlSection& s) { s.pg_mar.reset(); },
       "<w:sectPr><w:cols/></w:sectPr>"},
      {"<w:sectPr w:rsidR=\"1\"/>", [](WmlSection&) {}, "<w:sectPr w:rsidR=\"1\"/>"},
      {"<w:sectPr><w:pgSz w:w=\"1\" x:y=\"2\" xmlns:x=\"urn:x\"/><w:pgMar/><w:pgMar w:top=\"3\"/></w:sectPr>",
       [](WmlSection& s) {
         // This case uses its edit step only to look at what was read. The foreign attribute keeps
         // pgSz out of its field.
         EXPECT_FALSE(s.pg_sz);
         // The pgSz and the second pgMar; the first pgMar, though empty, is typed.
         EXPECT_EQ(s.kept.size(), 2u);
       },
       "<w:sectPr><w:pgSz w:w=\"1\" x:y=\"2\" xmlns:x=\"urn:x\"/><w:pgMar/><w:pgMar "
       "w:top=\"3\"/></w:sectPr>"},
  };
  for (const auto& c : cases) {
    auto loaded = load(document(c.source));
    // The section is a block of the body here, and a copy is taken so that it can be edited.
    auto section = std::get<WmlSection>(wml_test::blocks(loaded).at(0).second);
    c.edit(section);
    std::string out;
    write_sect_pr(loaded.tree, section, out);
    EXPECT_EQ(out, c.expected) << c.source;
  }
}

// The references and the start are read once from the children the writer
// keeps: the section writes back as it was read.
TEST(WmlSectionProperties, ReferencesAndStartReadFromKeptChildren) {
  using Ref = WmlHfReference;
  struct Case {
    std::string children;
    std::vector<Ref> headers, footers;
    // The two start members check different things: has_start says that a record was made, and
    // start says what its word means. The word " continuous" gives a record without a known
    // meaning, because the leading space is not trimmed.
    std::optional<SectionStart> start;
    bool has_start = false;
  };
  const Case cases[] = {
      {"<w:headerReference w:type=\"default\" r:id=\"rH\"/><w:footerReference w:type=\"first\" r:id=\"rF\"/>"
       "<w:type w:val=\"continuous\"/>",
       {Ref{WmlHfKind("default"), "rH"}},
       {Ref{WmlHfKind("first"), "rF"}},
       SectionStart::Continuous,
       true},
      // Without a type, with an unknown one, without an id: read as written.
      {"<w:headerReference r:id=\"a\"/><w:headerReference w:type=\"Default\" r:id=\"b\"/>"
       "<w:headerReference w:type=\"even\"/>",
       {Ref{std::nullopt, "a"}, Ref{WmlHfKind("Default"), "b"}, Ref{WmlHfKind("even"), std::nullopt}},
       {},
       std::nullopt,
       false},
      // The last `type` counts; one without a value leaves none.
      {"<w:type w:val=\"continuous\"/><w:type/>", {}, {}, std::nullopt, false},
      {"<w:type w:val=\"oddPage\"/>", {}, {}, SectionStart::OddPage, true},
      {"<w:type w:val=\" continuous\"/>", {}, {}, std::nullopt, true},
  };
  for (const auto& c : cases) {
    // The pgSz at the end puts a typed child beside the kept ones, so the written text shows both
    // kinds in their order.
    const std::string source = "<w:sectPr>" + c.children + "<w:pgSz w:w=\"1\"/></w:sectPr>";
    auto loaded = load(document(source));
    const auto& section = std::get<WmlSection>(wml_test::blocks(loaded).at(0).second);
    EXPECT_EQ(section.header_refs, c.headers) << source;
    EXPECT_EQ(section.footer_refs, c.footers) << source;
    EXPECT_EQ(section.start.has_value(), c.has_start) << source;
    // Flattens the two levels, so that no record and a record with an unknown word both compare as
    // empty; the line above tells them apart.
    EXPECT_EQ(section.start ? section.start->value() : std::nullopt, c.start) << source;
    std::string out;
    write_sect_pr(loaded.tree, section, out);
    // Reading the references does not take them out of the kept children. If it did, they would be
    // absent here or written twice.
    EXPECT_EQ(out, source);
  }
  EXPECT_EQ(parse_hf_kind("even"), HfKind::Even);
  EXPECT_EQ(parse_section_start("nextColumn"), SectionStart::NextColumn);
}

TEST(WmlSharedGroups, TakeAndWrite) {
  auto loaded = load(document("<w:p><w:pPr><w:pBdr><w:top w:color=\"FF0000\"/></w:pBdr></w:pPr></w:p>"));
  // A border without val is not a paragraph border side.
  EXPECT_FALSE(first_paragraph(loaded).ppr->pBdr);

  std::string out;
  // The calls below share one string and each adds to its end. An empty value leaves out the val
  // attribute, while "0" is a value like others and is written.
  write_val_element("w", "noWrap", "", out);
  write_val_element("w", "gridSpan", "0", out);
  // The width is unset and leaves no attribute behind, so only the type is written.
  write_width("w", "tcW", WmlWidth{{}, "auto"}, out);
  write_shading("w", WmlShading{.val = "clear", .fill = "auto"}, out);
  EXPECT_EQ(
      out,
      "<w:noWrap/><w:gridSpan w:val=\"0\"/><w:tcW w:type=\"auto\"/><w:shd w:val=\"clear\" w:fill=\"auto\"/>");

  WmlBorderGroup group;
  // The order list holds the sides as the source had them, bottom first. The left side is set
  // without an entry, as an edit would do it, and the writer finds its schema place ahead of the
  // others.
  group.order = {{0, BorderSide::Bottom}, {1, BorderSide::Top}};
  group.bottom = WmlBorder{.val = "b"};
  group.top = WmlBorder{.val = "t"};
  group.left = WmlBorder{.val = "l"};
  out.clear();
  write_border_group("w", "tblBorders", group, out);
  EXPECT_EQ(out,
            "<w:tblBorders><w:left w:val=\"l\"/><w:bottom w:val=\"b\"/><w:top w:val=\"t\"/></w:tblBorders>");
  // The order list still names bottom and top. Entries whose side has been cleared write nothing,
  // and the group comes out as an empty element.
  group.top.reset();
  group.bottom.reset();
  group.left.reset();
  out.clear();
  write_border_group("w", "tblBorders", group, out);
  EXPECT_EQ(out, "<w:tblBorders/>");

  // A border is read by the local names of its attributes, so the x prefix does no harm, and the
  // attribute it does not know is passed over.
  auto tree = wml_test::parse("<x:top xmlns:x=\"urn:x\" x:val=\"single\" x:sz=\"4\" other=\"1\"/>");
  const auto border = read_border(*xt::element_view(tree, *tree.root));
  EXPECT_EQ(border.val, "single");
  ASSERT_TRUE(border.sz);
  EXPECT_EQ(border.sz->text(), "4");
  EXPECT_EQ(border.sz->whole(), 4);
}

// Numbers are read once where they enter the model; the text stays as the
// file wrote it, so an untouched value goes back byte for byte.
TEST(WmlMeasures, NumbersReadOnceTextsKept) {
  struct Case {
    std::string text;
    std::optional<double> number;
    std::optional<std::int64_t> whole;
  };
  // Halves round away from zero: 720.5 gives 721 and -0.5 gives -1. Outer white space, a sign and
  // an exponent are accepted. A unit, "inf" and "nan" give no number, and the text is held
  // unchanged in each case.
  const Case cases[] = {
      {"1440", 1440.0, 1440},
      {" 720\t", 720.0, 720},
      {"-720", -720.0, -720},
      {"+15", 15.0, 15},
      {"720.5", 720.5, 721},
      {"-0.5", -0.5, -1},
      {"1e3", 1000.0, 1000},
      {"abc", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"inf", std::nullopt, std::nullopt},
      {"nan", std::nullopt, std::nullopt},
      {"1in", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const WmlMeasure measure = WmlMeasure::from_text(c.text);
    EXPECT_EQ(measure.text(), c.text);
    EXPECT_EQ(measure.number(), c.number) << c.text;
    EXPECT_EQ(measure.whole(), c.whole) << c.text;
  }
  // A measure made from a number writes its own text, so edited values need no formatting by the
  // caller.
  EXPECT_EQ(WmlMeasure::from_whole(-31680).text(), "-31680");
  EXPECT_EQ(WmlMeasure::from_whole(-31680).whole(), -31680);

  auto loaded =
      load(document("<w:sectPr><w:pgSz w:w=\" 12240 \" w:h=\"15840.0\"/><w:pgMar w:top=\"x\" "
                    "w:bottom=\"-720\"/></w:sectPr>"));
  auto section = std::get<WmlSection>(wml_test::blocks(loaded).at(0).second);
  ASSERT_TRUE(section.pg_sz && section.pg_mar);
  EXPECT_EQ(section.pg_sz->w->whole(), 12240);
  EXPECT_EQ(section.pg_sz->h->whole(), 15840);
  // The attribute is present, so the measure exists; only its number is absent. That is how "x"
  // can be written back below.
  EXPECT_FALSE(section.pg_mar->top->number());
  EXPECT_EQ(section.pg_mar->bottom->whole(), -720);
  // Only this margin is replaced. The page size goes back with its spaces and its ".0", as texts
  // that were not touched.
  section.pg_mar->bottom = WmlMeasure::from_whole(360);
  std::string out;
  write_sect_pr(loaded.tree, section, out);
  EXPECT_EQ(out,
            "<w:sectPr><w:pgSz w:w=\" 12240 \" w:h=\"15840.0\"/><w:pgMar w:top=\"x\" w:bottom=\"360\"/>"
            "</w:sectPr>");
}

// Colours are read once by one rule: six hexadecimal digits or "auto" in any
// case, XML white space around either allowed. The text stays as written, and
// a run's colour and a border's colour read the same text alike.
TEST(WmlColours, OneRuleForEveryColourTextKept) {
  struct Case {
    std::string text;
    std::optional<Rgba> rgb;
    bool is_auto;
  };
  // The near misses mark the edges of the rule. "+F+F+F" has six characters but signs among them,
  // eight digits do not count as a colour with alpha, and a no-break space is not XML white space.
  // An accepted colour has alpha 255.
  const Case cases[] = {
      {"FF8000", Rgba{255, 128, 0, 255}, false},
      {"ff8000", Rgba{255, 128, 0, 255}, false},
      {" FF8000\t", Rgba{255, 128, 0, 255}, false},
      {"auto", std::nullopt, true},
      {"AUTO", std::nullopt, true},
      {" auto ", std::nullopt, true},
      {"", std::nullopt, false},
      {"#FF8000", std::nullopt, false},
      {"+F+F+F", std::nullopt, false},
      {"FF80", std::nullopt, false},
      {"FF8000FF", std::nullopt, false},
      {"\u00a0FF8000", std::nullopt, false},
      {"red", std::nullopt, false},
  };
  for (const Case& c : cases) {
    const WmlColour colour(c.text);
    EXPECT_EQ(colour.text(), c.text);
    // An automatic colour has no rgb value, so callers have to ask is_auto to tell it from
    // unreadable text.
    EXPECT_EQ(colour.rgb(), c.rgb) << c.text;
    EXPECT_EQ(colour.is_auto(), c.is_auto) << c.text;
  }

  auto loaded =
      load(document("<w:p><w:pPr><w:pBdr><w:top w:val=\"single\" w:color=\" 00FF00\"/></w:pBdr></w:pPr>"
                    "<w:r><w:rPr><w:color w:val=\" 00FF00\"/><w:shd w:val=\"clear\" w:fill=\"AUTO\"/></w:rPr>"
                    "<w:t>x</w:t></w:r></w:p>"));
  const WmlParagraph& paragraph = first_paragraph(loaded);
  const auto& run = std::get<WmlRun>(paragraph.items.at(0).second);
  ASSERT_TRUE(run.rpr && run.rpr->color && run.rpr->shd && run.rpr->shd->fill);
  ASSERT_TRUE(paragraph.ppr && paragraph.ppr->pBdr && paragraph.ppr->pBdr->top &&
              paragraph.ppr->pBdr->top->color);
  EXPECT_EQ(run.rpr->color->rgb(), (Rgba{0, 255, 0, 255}));
  // The same text in a run and in a border gives the same colour, which holds only while both go
  // through the one colour type.
  EXPECT_EQ(paragraph.ppr->pBdr->top->color->rgb(), run.rpr->color->rgb());
  EXPECT_TRUE(run.rpr->shd->fill->is_auto());
  std::string out;
  write_rpr(loaded.tree, *run.rpr, out);
  // The space and the capitals come back, though both values were understood.
  EXPECT_EQ(out, "<w:rPr><w:color w:val=\" 00FF00\"/><w:shd w:val=\"clear\" w:fill=\"AUTO\"/></w:rPr>");
}

// Alignment words are read once into one enum; list levels read `lvlJc` by
// their own rule, where only "center" and "right" move the label.
TEST(WmlAlignment, JustifyWordsReadOnce) {
  struct Case {
    const char* text;
    std::optional<Justify> paragraph;
    Justify level;
    Justify placement;
  };
  // One word, three readings. "end" is End for a paragraph and for placement, but Start for a list
  // level. "both" is Both for a paragraph and Start for the other two. Words are matched exactly,
  // so "Center" and " center" have no paragraph value, and the other two readings fall back to
  // Start.
  const Case cases[] = {
      {"left", Justify::Start, Justify::Start, Justify::Start},
      {"start", Justify::Start, Justify::Start, Justify::Start},
      {"center", Justify::Center, Justify::Center, Justify::Center},
      {"right", Justify::End, Justify::End, Justify::End},
      {"end", Justify::End, Justify::Start, Justify::End},
      {"both", Justify::Both, Justify::Start, Justify::Start},
      {"distribute", Justify::Both, Justify::Start, Justify::Start},
      {"Center", std::nullopt, Justify::Start, Justify::Start},
      {"lowKashida", std::nullopt, Justify::Start, Justify::Start},
      {" center", std::nullopt, Justify::Start, Justify::Start},
  };
  for (const Case& c : cases) {
    const WmlJc jc(c.text);
    EXPECT_EQ(jc.text(), c.text);
    EXPECT_EQ(jc.value(), c.paragraph) << c.text;
    EXPECT_EQ(WmlLevelJc(c.text).value(), c.level) << c.text;
    EXPECT_EQ(placement_of(jc), c.placement) << c.text;
  }
  // No alignment at all is placed like "left".
  EXPECT_EQ(placement_of(std::nullopt), Justify::Start);
}

}  // namespace

namespace {

// Every child run and paragraph properties type is read into its field and,
// when the writer has to place it anew, written back at its place in the
// schema in the form it was read.
// Spacing and indentation lengths are read once as measures beside their
// texts; a property element outside the typed records (the styles part, a
// kept child) is read by the same attribute lists. Property readers take a
// bare number only: white space around it makes it unreadable.
TEST(WmlParagraphProperties, SpacingAndIndentsAreMeasures) {
  // Already in the form the writer gives, so the same string serves as input and as expected
  // output.
  const std::string source =
      "<w:pPr><w:spacing w:before=\" 240\" w:after=\"x\" w:line=\"276\" w:lineRule=\"auto\"/>"
      "<w:ind w:left=\"-720\" w:hanging=\"360.5\"/></w:pPr>";
  auto f = ppr_of(source);
  ASSERT_TRUE(f.ppr.spacing && f.ppr.ind);
  EXPECT_EQ(f.ppr.spacing->before->number(), 240.0);
  // Here number() and bare_number() part ways: " 240" is 240 for the first and nothing for the
  // second. The plain "276" is read by both.
  EXPECT_FALSE(f.ppr.spacing->before->bare_number());
  EXPECT_EQ(f.ppr.spacing->before, " 240");
  EXPECT_EQ(f.ppr.spacing->line->bare_number(), 276.0);
  EXPECT_FALSE(f.ppr.spacing->after->number());
  EXPECT_EQ(f.ppr.spacing->line->whole(), 276);
  EXPECT_EQ(f.ppr.spacing->lineRule, "auto");
  EXPECT_EQ(f.ppr.ind->left->whole(), -720);
  // number() holds on to the fraction, which whole() would round away.
  EXPECT_EQ(f.ppr.ind->hanging->number(), 360.5);
  EXPECT_FALSE(f.ppr.ind->firstLine);
  EXPECT_EQ(written(f), source);

  auto loose =
      load(document("<w:p><w:pPr><w:ind w:start=\"10\" w:end=\"20\" w:right=\"30\"/>"
                    "<w:spacing w:after=\"120\" w:afterLines=\"50\"/></w:pPr></w:p>"));
  const WmlParagraph& paragraph = first_paragraph(loose);
  ASSERT_TRUE(paragraph.ppr && paragraph.ppr->kept.size() == 1);  // `start` and `end` are not typed
  const auto ind_view = xt::element_view(loose.tree, paragraph.ppr->kept[0].node);
  ASSERT_TRUE(ind_view);
  // Reading an element directly does not refuse it for attributes outside the record, as typing
  // does. From the kept ind it takes right and leaves start and end aside.
  const WmlInd ind = read_ind(*ind_view);
  EXPECT_FALSE(ind.left) << "`start` is no attribute of the record";
  EXPECT_EQ(ind.right, "30");
  ASSERT_TRUE(paragraph.ppr->spacing);
  // Only the ind was kept; the spacing beside it has known attributes and was typed.
  EXPECT_EQ(paragraph.ppr->spacing->afterLines->whole(), 50);
}

// A tab stop's `val` is read once into the one tab alignment enum, "clear"
// apart; its position is a measure; both texts go back as written.
TEST(WmlTabStops, KindsReadOnceTextsKept) {
  struct Case {
    const char* text;
    std::optional<TabKind> kind;
    bool clears;
  };
  // Several words share a kind: "left", "start" and "num" are Left, "right" and "end" are Right.
  // "clear" is understood but has no kind, and words in another case or with a space in front are
  // neither a kind nor a clear.
  const Case cases[] = {
      {"left", TabKind::Left, false},       {"start", TabKind::Left, false},  {"num", TabKind::Left, false},
      {"center", TabKind::Center, false},   {"right", TabKind::Right, false}, {"end", TabKind::Right, false},
      {"decimal", TabKind::Decimal, false}, {"bar", TabKind::Bar, false},     {"clear", std::nullopt, true},
      {"Left", std::nullopt, false},        {" left", std::nullopt, false},   {"", std::nullopt, false},
  };
  for (const Case& c : cases) {
    const WmlTabVal val(c.text);
    EXPECT_EQ(val.text(), c.text);
    EXPECT_EQ(tab_alignment(val), c.kind) << c.text;
    // Words that are not understood have no value, so the first half guards the dereference in the
    // second.
    EXPECT_EQ(val.value() && val.value()->clears(), c.clears) << c.text;
  }
  // Goes from each kind to its word and back. It relies on the kinds being numbered from zero
  // without gaps, up to the count.
  for (std::uint8_t k = 0; k < kTabKindCount; ++k) {
    const auto kind = static_cast<TabKind>(k);
    ASSERT_TRUE(tab_kind_text(kind));
    EXPECT_EQ(tab_alignment(WmlTabVal(std::string(*tab_kind_text(kind)))), kind);
  }
  // A number one past the last kind has no word.
  EXPECT_FALSE(tab_kind_text(static_cast<TabKind>(kTabKindCount)));

  auto f = ppr_of(
      "<w:pPr><w:tabs><w:tab w:val=\"end\" w:leader=\"dot\" w:pos=\" 720.5\"/>"
      "<w:tab w:val=\"clear\" w:pos=\"x\"/></w:tabs></w:pPr>");
  // A position that is present but unreadable does not refuse the list, whereas a tab without any
  // position does.
  ASSERT_TRUE(f.ppr.tabs && f.ppr.tabs->size() == 2);
  EXPECT_EQ(tab_alignment(f.ppr.tabs->at(0).val), TabKind::Right);
  EXPECT_EQ(f.ppr.tabs->at(0).pos.number(), 720.5);
  EXPECT_TRUE(f.ppr.tabs->at(1).val.value()->clears());
  EXPECT_FALSE(f.ppr.tabs->at(1).pos.number());
  EXPECT_EQ(written(f),
            "<w:pPr><w:tabs><w:tab w:val=\"end\" w:leader=\"dot\" w:pos=\" 720.5\"/>"
            "<w:tab w:val=\"clear\" w:pos=\"x\"/></w:tabs></w:pPr>");
}

TEST(WmlParagraphProperties, EveryTypedChildRoundTripsThroughItsField) {
  // Written in schema order and in the writer's spelling, for instance "0" for a switch that is
  // off, so the string can be compared with the output unchanged.
  const std::string rpr =
      "<w:rPr><w:rFonts w:ascii=\"A\" w:hAnsi=\"H\"/><w:b/><w:i w:val=\"0\"/><w:strike/>"
      "<w:color w:val=\"FF0000\"/><w:sz w:val=\"24\"/><w:szCs w:val=\"20\"/><w:highlight w:val=\"yellow\"/>"
      "<w:u w:val=\"single\"/><w:shd w:val=\"clear\" w:fill=\"auto\"/><w:vertAlign w:val=\"superscript\"/>"
      "</w:rPr>";
  // A section is never added to a paragraph's properties, so none here.
  const std::string ppr =
      "<w:pPr><w:pStyle w:val=\"P\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>"
      "<w:pBdr><w:top w:val=\"single\" w:sz=\"4\"/></w:pBdr><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/>"
      "</w:tabs><w:spacing w:after=\"0\"/><w:ind w:left=\"1\"/><w:jc w:val=\"center\"/><w:rPr><w:b/></w:rPr>"
      "</w:pPr>";
  auto runs = rpr_of(rpr);
  auto paragraphs = ppr_of(ppr);
  // Each row gives the sizes of the order and kept lists, the rewritten text, the source text and
  // the number of children in it: eleven for the run and eight for the paragraph. A child added to
  // either string changes that last number too.
  const wml_test::FieldRoundTrip cases[] = {
      {"rPr", runs.rpr.order.size(), runs.rpr.kept.size(),
       wml_test::rewritten(runs.loaded.tree, runs.rpr, write_rpr), rpr, 11},
      {"pPr", paragraphs.ppr.order.size(), paragraphs.ppr.kept.size(),
       wml_test::rewritten(paragraphs.loaded.tree, paragraphs.ppr, write_ppr), ppr, 8},
  };
  wml_test::expect_field_round_trips(cases);
}

}  // namespace
