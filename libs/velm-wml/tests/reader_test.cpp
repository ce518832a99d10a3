// The document reader, alternate content, paragraphs, hyperlinks and runs.

#include "support.hpp"

#include <velm_wml/numbering.hpp>

namespace {

using namespace velm_wml;
namespace xt = velm_xmltree;
using wml_test::document;
using wml_test::first_paragraph;
using wml_test::load;

// These tests feed small XML texts to the WML reader and check the typed model that comes back.
// Body markup is usually wrapped by `document`, then `load` parses it and returns the tree
// together with the model read from it. Children the reader turns into typed values are found in
// `blocks` or `items`, while the others are expected in `kept`, and positions count among the
// parent's child nodes. The remaining tests cover error sentences, plain text, writing a hyperlink
// back and the on/off texts.
TEST(WmlDocumentRead, RefusesPartsThatAreNotDocuments) {
  struct Case {
    std::string text;
    std::string found;
  };
  // The found name is written as {namespace}local, so an element with no namespace shows empty
  // braces. The last case has the right namespace but the wrong local name, which shows that both
  // must match.
  const Case cases[] = {
      {"", "(no root element)"},
      {"<document/>", "{}document"},
      {"<html xmlns=\"http://www.w3.org/1999/xhtml\"/>", "{http://www.w3.org/1999/xhtml}html"},
      {"<w:body xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>",
       "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}body"},
  };
  for (const auto& c : cases) {
    auto tree = wml_test::parse(c.text);
    auto doc = wml_read_document(tree);
    // A fatal check, because the lines below read the error and that needs a result without a
    // document.
    ASSERT_FALSE(doc) << c.text;
    EXPECT_EQ(doc.error().kind, WmlErrorKind::NotWmlDocument);
    EXPECT_EQ(doc.error().found, c.found);
  }
}

TEST(WmlError, EachKindKeepsItsSentence) {
  struct Case {
    WmlError error;
    WmlErrorKind kind;
    std::string_view text;
  };
  // Position and detail both reach the sentence: `too_deep(9, 768)` puts the limit 768 in
  // parentheses and the position 9 at the end. An unclosed AlternateContent has no detail to add,
  // while the Reader kind appends its own text, here "bad".
  const Case cases[] = {
      {xml_error(xt::XmlError::unclosed(4)), WmlErrorKind::Xml, "unclosed element at 4"},
      {xml_error(xt::XmlError::too_deep(9, 768)), WmlErrorKind::Xml, "element nesting too deep (768) at 9"},
      {not_wml_document("x:y"), WmlErrorKind::NotWmlDocument, "root is not w:document (found x:y)"},
      {mce_error({markup_compat::MceError::Kind::UnclosedAlternateContent, 3, {}}), WmlErrorKind::Mce,
       "mce error: unclosed AlternateContent at 3"},
      {mce_error({markup_compat::MceError::Kind::Reader, 7, "bad"}), WmlErrorKind::Mce,
       "mce error: xml error at 7: bad"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.kind, c.kind) << c.text;
    EXPECT_EQ(display(c.error), c.text);
  }
  // A part that is not XML fails as the tree failed, with the tree's sentence.
  const auto part = wml_read_numbering("<w:numbering>");
  ASSERT_FALSE(part);
  EXPECT_EQ(part.error().kind, WmlErrorKind::Xml);
  EXPECT_EQ(display(part.error()), xt::display(part.error().xml));
  // The comparison above would still hold if both sentences changed together, so the literal pins
  // the wording too.
  EXPECT_EQ(display(part.error()), "unclosed element at 0");
}

TEST(WmlDocumentRead, ChoiceRequiringAnUnboundPrefixIsNeverChosen) {
  // There is no Fallback here, so once the only Choice is ruled out nothing is left to select.
  auto tree = wml_test::parse(
      document("<mc:AlternateContent><mc:Choice Requires=\"zz\"><w:p/></mc:Choice></mc:AlternateContent>"));
  auto doc = wml_read_document(tree);
  ASSERT_TRUE(doc);
  const auto& block = doc->body->blocks.at(0).second;
  const auto* selection = std::get_if<AltSelection>(&block);
  // The element is still a typed block even though no branch applies; it is not moved to `kept`.
  ASSERT_NE(selection, nullptr);
  EXPECT_EQ(selection->kind, AltKind::None);
  // Counts the Choice elements present, not those that could be chosen.
  EXPECT_EQ(selection->choice_count, 1u);
}

TEST(WmlDocumentRead, RootChildrenAndSecondBodyAreKept) {
  auto loaded = load(
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">\n"
      "  <w:background/>\n  <w:body><w:p/></w:body><w:body/></w:document>");
  ASSERT_TRUE(loaded.doc.body);
  ASSERT_EQ(loaded.doc.root_kept.size(), 2u);
  EXPECT_EQ(loaded.doc.root_kept[0].position, 1u);  // the whitespace before it counts
  // Root children are 0 whitespace, 1 background, 2 whitespace, 3 first body, 4 second body. The
  // one block found below comes from the first body, since the second is empty.
  EXPECT_EQ(loaded.doc.root_kept[1].position, 4u);
  EXPECT_EQ(loaded.doc.body->blocks.size(), 1u);
}

TEST(WmlDocumentRead, BlocksByNamespaceAndName) {
  auto loaded =
      load(document("<w:p/><x:p xmlns:x=\"urn:other\"/><w:tbl/><w:sectPr/><w:customXml/>"
                    "<p xmlns=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>"
                    "<w:p xmlns:w=\"urn:not-w\"/>"));
  const auto& body = *loaded.doc.body;
  // Matching goes by namespace and local name, not by prefix: a `p` under a default namespace is a
  // paragraph, while `w:p` with `w` bound to another namespace is not.
  ASSERT_EQ(body.blocks.size(), 4u);
  EXPECT_TRUE(std::holds_alternative<WmlParagraph>(body.blocks[0].second));
  EXPECT_TRUE(std::holds_alternative<WmlTable>(body.blocks[1].second));
  EXPECT_TRUE(std::holds_alternative<WmlSection>(body.blocks[2].second));
  EXPECT_TRUE(std::holds_alternative<WmlParagraph>(body.blocks[3].second));
  // The first member of the pair is the position among all children of the body, so the fourth
  // block has index 3 but position 5. Positions 1, 4 and 6 belong to the kept children, and
  // together the two lists account for all seven.
  EXPECT_EQ(body.blocks[3].first, 5u);
  ASSERT_EQ(body.kept.size(), 3u);
  EXPECT_EQ(body.kept[0].position, 1u);
  EXPECT_EQ(body.kept[1].position, 4u);
  EXPECT_EQ(body.kept[2].position, 6u);
}

TEST(WmlDocumentRead, AlternateContentSelectsByUnderstoodNamespaces) {
  struct Case {
    std::string body;
    AltKind kind;
    // Zero-based index of the selected Choice, compared only when the kind is Choice.
    std::uint64_t choice;
    bool has_fallback;
  };
  // In the last case the `w14` Choice at index 0 is passed over and the `wps` one at index 1 is
  // taken. Its Fallback is empty and unused, yet `has_fallback` is still true.
  const Case cases[] = {
      // w14 is not among the understood namespaces: the fallback applies.
      {"<mc:AlternateContent><mc:Choice Requires=\"w14\"><w:p/></mc:Choice>"
       "<mc:Fallback><w:p/></mc:Fallback></mc:AlternateContent>",
       AltKind::Fallback, 0, true},
      {"<mc:AlternateContent><mc:Choice Requires=\"w14\"><w:p/></mc:Choice></mc:AlternateContent>",
       AltKind::None, 0, false},
      {"<mc:AlternateContent><mc:Choice Requires=\"w14\"/><mc:Choice Requires=\"wps\"><w:p/></mc:Choice>"
       "<mc:Fallback/></mc:AlternateContent>",
       AltKind::Choice, 1, true},
  };
  for (const auto& c : cases) {
    auto loaded = load(document(c.body));
    const auto* selection = std::get_if<AltSelection>(&wml_test::blocks(loaded).at(0).second);
    ASSERT_NE(selection, nullptr) << c.body;
    EXPECT_EQ(selection->kind, c.kind) << c.body;
    if (c.kind == AltKind::Choice) {
      EXPECT_EQ(selection->choice, c.choice);
    }
    EXPECT_EQ(selection->has_fallback, c.has_fallback);
  }
}

TEST(WmlDocumentRead, AlternateContentWithEditedTagsIsKept) {
  auto loaded = load(document("<mc:AlternateContent><mc:Fallback/></mc:AlternateContent>"));
  const NodeId alt = std::get<AltSelection>(wml_test::blocks(loaded).at(0).second).node;
  // The new tag has the same characters as the one in the source, so it is the replaced, owned
  // text that counts as an edit, not a difference in wording.
  loaded.tree.node(alt).start = xt::TagText::owned("<mc:AlternateContent>");
  // The model in `loaded.doc` was built before the edit, so the tree has to be read again to see
  // its effect.
  auto again = wml_read_document(loaded.tree);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->body->blocks.empty());
  EXPECT_EQ(again->body->kept.size(), 1u);
}

TEST(WmlParagraphRead, RunItems) {
  auto loaded = load(
      document("<w:p><w:r><w:rPr><w:b/></w:rPr><w:rPr/>"
               "<w:t xml:space=\"preserve\"> a </w:t><w:t xml:space=\"default\">b</w:t>"
               "<w:t>x&amp;y</w:t><w:t><![CDATA[<m&>]]></w:t><w:t>c<!--n--></w:t><w:t w:rsidR=\"1\">d</w:t>"
               "<w:br w:type=\"page\"/><w:br w:type=\"page\" w:other=\"1\"/><w:br w:clear=\"all\"/>"
               "<w:cr/><w:tab/><w:continuationSeparator/>"
               "<w:footnoteReference w:id=\"-1\"/><w:footnoteReference w:id=\"1a\"/>"
               "<w:footnoteReference w:id=\"99999999999999999999\"/><w:fldChar w:fldCharType=\"begin\"/>"
               "</w:r></w:p>"));
  const auto& paragraph = first_paragraph(loaded);
  ASSERT_EQ(paragraph.items.size(), 1u);
  const auto& run = std::get<WmlRun>(paragraph.items[0].second);
  ASSERT_TRUE(run.rpr);
  EXPECT_EQ(run.rpr->b, true);
  // Kept: the second rPr, the text with a comment, the text with an extra
  // attribute, the break with an extra attribute and the field character.
  ASSERT_EQ(run.kept.size(), 5u);
  // The items are four texts, two breaks, the carriage return, the tab, the continuation separator
  // and three footnote references, at indexes 0 to 11 in source order. Kept children take no index
  // here.
  ASSERT_EQ(run.items.size(), 12u);
  const auto& first = std::get<RunText>(run.items[0].second);
  EXPECT_EQ(first.text, " a ");
  EXPECT_TRUE(first.preserve);
  // An explicit `default` is understood and gives false; unlike an unknown attribute, it does not
  // send the text to `kept`.
  EXPECT_FALSE(std::get<RunText>(run.items[1].second).preserve);
  EXPECT_EQ(std::get<RunText>(run.items[2].second).text, "x&y");
  EXPECT_EQ(std::get<RunText>(run.items[3].second).text, "<m&>");
  EXPECT_EQ(std::get<RunBreak>(run.items[4].second).break_type, "page");
  EXPECT_EQ(std::get<RunBreak>(run.items[5].second).clear, "all");
  EXPECT_EQ(std::get<RunFootnoteReference>(run.items[9].second).id, -1);
  // An id that is not a number, or has too many digits to fit, leaves the reference among the
  // items with an empty id.
  EXPECT_FALSE(std::get<RunFootnoteReference>(run.items[10].second).id);
  EXPECT_FALSE(std::get<RunFootnoteReference>(run.items[11].second).id);

  std::string text;
  inline_plain_text(paragraph.items, text);
  // The two typed breaks and the carriage return give the three newlines before the tab. The kept
  // texts "c" and "d" and the kept page break add nothing.
  EXPECT_EQ(text, " a bx&y<m&>\n\n\n\t\n");
}

TEST(WmlParagraphRead, PlainTextOfHyperlinksAndDrawings) {
  auto loaded = load(document(
      "<w:p><w:pPr/><w:pPr/><w:r><w:t>one</w:t><w:tab/></w:r>"
      "<w:hyperlink r:id=\"rId1\" w:history=\"1\"><w:r><w:t>two</w:t></w:r></w:hyperlink>"
      "<w:r><w:br "
      "w:type=\"page\"/><w:drawing/></w:r><w:fldSimple><w:r><w:t>no</w:t></w:r></w:fldSimple></w:p>"));
  const auto& paragraph = first_paragraph(loaded);
  std::string text;
  inline_plain_text(paragraph.items, text);
  // The text goes down into the hyperlink, and the final newline is the page break. The drawing
  // adds no text, and neither does the kept simple field, so "no" is missing.
  EXPECT_EQ(text, "one\ttwo\n");
  EXPECT_EQ(paragraph.kept.size(), 2u);  // the second pPr and the simple field
  const auto& link = std::get<WmlHyperlink>(paragraph.items[1].second);
  EXPECT_EQ(link.id, "rId1");
  EXPECT_EQ(link.history, true);
  // Both attributes were read into their own fields, so none is left over in `rest`.
  EXPECT_TRUE(link.rest.attrs.empty());
}

TEST(WmlParagraphRead, UnreadableHistoryStaysAnAttribute) {
  auto loaded = load(document("<w:p><w:hyperlink w:history=\"yes\"><w:r/></w:hyperlink></w:p>"));
  const auto& link = std::get<WmlHyperlink>(first_paragraph(loaded).items[0].second);
  // Checks that the optional is empty; an optional holding false would fail here.
  EXPECT_FALSE(link.history);
  ASSERT_EQ(link.rest.attrs.size(), 1u);
  EXPECT_EQ(link.rest.attrs[0].value, "yes");
  std::string out;
  // The value that could not be read comes back from `rest`, so writing loses nothing. The run
  // inside is written as well.
  write_hyperlink(loaded.tree, link, out);
  EXPECT_EQ(out, "<w:hyperlink w:history=\"yes\"><w:r/></w:hyperlink>");
}

TEST(WmlParagraphRead, OnOffTexts) {
  EXPECT_EQ(parse_on_off("1"), true);
  EXPECT_EQ(parse_on_off("on"), true);
  EXPECT_EQ(parse_on_off("true"), true);
  // A present false is required here, because an empty optional does not equal false.
  EXPECT_EQ(parse_on_off("off"), false);
  EXPECT_EQ(parse_on_off("0"), false);
  EXPECT_EQ(parse_on_off("false"), false);
  // The texts are case-sensitive, and unknown or empty text gives no value instead of false.
  EXPECT_EQ(parse_on_off("True"), std::nullopt);
  EXPECT_EQ(parse_on_off(""), std::nullopt);
}

}  // namespace
