// The numbering part edit model: id counting, serialising additions into a
// read part, the created part, the definitions cache and undo of additions.

#include <velm_doc/history.hpp>
#include <velm_doc/list_templates.hpp>
#include <velm_doc/numbering_adopt.hpp>
#include <velm_doc/numbering_part.hpp>
#include <velm_xmltree/check.hpp>

#include "support.hpp"

namespace {

using namespace velm_doc;
using doc_test::count_of;
using doc_test::kNumbered1;
using doc_test::load;

constexpr std::string_view kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// The extra declarations go straight into the root tag, so they have to start with a space. The
// line break after the XML declaration gives the byte comparisons below something to lose.
std::string part(std::string_view body, std::string_view extra_decls = "") {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:numbering xmlns:w=\"") +
         std::string(kW) + "\"" + std::string(extra_decls) + ">" + std::string(body) + "</w:numbering>";
}

// One decimal level is enough for a definition that can be counted and parsed.
std::string abstract_num(std::string_view id) {
  return "<w:abstractNum w:abstractNumId=\"" + std::string(id) +
         "\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
         "<w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum>";
}

std::string num(std::string_view id, std::string_view abstract_id = "0") {
  return "<w:num w:numId=\"" + std::string(id) + "\"><w:abstractNumId w:val=\"" + std::string(abstract_id) +
         "\"/></w:num>";
}

TEST(NumberingPart, IdsCountAsUnsignedDecimalsCappedAtTheSignedMaximum) {
  struct Case {
    std::string_view id;
    std::int64_t value;
  };
  // A leading zero or plus sign is accepted. A minus sign, letters and 99999999999, which doesn't
  // fit 32 unsigned bits, count as 0. 4294967295 does fit, so it is read and then cut to
  // 2147483647.
  const Case cases[] = {{"007", 7}, {"+5", 5},          {"-1", 0},
                        {"abc", 0}, {"99999999999", 0}, {"4294967295", 2147483647}};
  for (const Case& c : cases) {
    auto doc = load("<w:p/>");
    // The same text is used for both ids, so one table checks the two counters.
    ASSERT_TRUE(read_numbering_part(doc, part(abstract_num(c.id) + num(c.id, c.id))));
    EXPECT_EQ(doc.numbering->last_abstract_id, c.value) << c.id;
    EXPECT_EQ(doc.numbering->last_num_id, c.value) << c.id;
  }
}

TEST(NumberingPart, AnEmptyPartGivesTheFirstIdsAndAnEmptyRootOpens) {
  auto doc = load("<w:p/>");
  // The root closes itself and has no end tag to insert before. The serialiser has to open it and
  // write an end tag.
  const std::string text = "<?xml version=\"1.0\"?><w:numbering xmlns:w=\"" + std::string(kW) + "\"/>";
  ASSERT_TRUE(read_numbering_part(doc, text));
  // Definition ids start at 0 and list ids at 1, because list id 0 means "no list". The counters
  // hold the last id used, so they begin one below: -1 and 0.
  EXPECT_EQ(doc.numbering->last_abstract_id, -1);
  EXPECT_EQ(doc.numbering->last_num_id, 0);
  ASSERT_EQ(ensure_list_num(doc, kNumbered1), 1);
  EXPECT_EQ(doc.numbering->added_abstracts.front().id, 0);
  const std::string out = doc.numbering->serialize();
  EXPECT_TRUE(out.starts_with("<?xml version=\"1.0\"?><w:numbering "));
  EXPECT_EQ(count_of(out, "<w:numbering"), 1u);
  // The list comes after the definition it refers to, directly before the end tag.
  EXPECT_TRUE(out.ends_with("<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>"));
  EXPECT_EQ(velm_xmltree::check_ns_wellformed(out), std::nullopt);
  EXPECT_TRUE(velm_wml::wml_read_numbering(out));
}

TEST(NumberingPart, UnknownMarkupInsideTheRootSurvivesAdditionsByteForByte) {
  // The sample mixes a comment, an unknown element, line breaks and a trailing element, all of
  // which a rewrite from the typed model could lose or move.
  const std::string inner = "\r\n  <!-- keep me -->" + abstract_num("3") + "\n<w:foo w:bar=\"1\"/>" +
                            num("4", "3") + "\n  <w:numIdMacAtCleanup w:val=\"2\"/>\n";
  auto doc = load("<w:p/>");
  ASSERT_TRUE(read_numbering_part(doc, part(inner)));
  EXPECT_EQ(doc.numbering->serialize(), part(inner));  // nothing added: as read
  // The highest ids in the part are 3 for definitions and 4 for lists, so the additions get 4 and
  // 5.
  ASSERT_EQ(ensure_list_num(doc, kNumbered1), 5);
  const std::string out = doc.numbering->serialize();
  // The additions follow the old content as one block, so the bytes between the root tags stay
  // untouched in front of them.
  EXPECT_NE(out.find(inner + "<w:abstractNum w:abstractNumId=\"4\""), std::string::npos);
  EXPECT_TRUE(out.ends_with(doc.numbering->added_nums.front().xml + "</w:numbering>"));
}

TEST(NumberingPart, DeclaresTheExtensionPrefixOnlyWhenAFragmentUsesIt) {
  auto doc = load("<w:p/>");
  const std::string mc =
      " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" mc:Ignorable=\"w14\"";
  ASSERT_TRUE(read_numbering_part(doc, part("", mc)));
  // Bullets 1 carries no restart attribute, so no w15 prefix is needed.
  ASSERT_TRUE(ensure_list_num(doc, TemplateChoice{ListFamily::Bullets, 1}));
  EXPECT_EQ(count_of(doc.numbering->serialize(), "xmlns:w15"), 0u);
  // This template does carry the restart attribute, so now the prefix has to be declared, once for
  // both additions.
  ASSERT_TRUE(ensure_list_num(doc, kNumbered1));
  const std::string out = doc.numbering->serialize();
  EXPECT_EQ(count_of(out, "xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\""), 1u);
  // The existing list of ignorable prefixes is extended, not replaced. Dropping "w14" would change
  // how readers treat markup that was there before.
  EXPECT_NE(out.find("mc:Ignorable=\"w14 w15\""), std::string::npos);
  EXPECT_EQ(velm_xmltree::check_ns_wellformed(out), std::nullopt);
}

TEST(NumberingPart, ACreatedPartDeclaresItsExtensionsIgnorable) {
  auto doc = load("<w:p/>");
  // Without any numbering there is no part to create, and the caller gets no value.
  EXPECT_EQ(numbering_part_xml(doc), std::nullopt);
  ASSERT_TRUE(ensure_list_num(doc, kNumbered1));
  const auto created = numbering_part_xml(doc);
  ASSERT_TRUE(created);
  EXPECT_EQ(created->name, "word/numbering.xml");
  EXPECT_EQ(created->content_type,
            "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml");
  EXPECT_NE(created->xml.find("xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""),
            std::string::npos);
  // Readers that don't know these extension namespaces skip them just because they are listed
  // here; otherwise they could reject the part.
  EXPECT_NE(created->xml.find("mc:Ignorable=\"w15 w16cid\""), std::string::npos);
  EXPECT_NE(created->xml.find("w15:restartNumberingAfterBreak=\"0\""), std::string::npos);
  EXPECT_EQ(velm_xmltree::check_ns_wellformed(created->xml), std::nullopt);

  auto read = load("<w:p/>");
  ASSERT_TRUE(read_numbering_part(read, part(abstract_num("0") + num("1"))));
  ASSERT_TRUE(ensure_list_num(read, kNumbered1));
  EXPECT_EQ(numbering_part_xml(read), std::nullopt);  // the saver writes a read part itself
}

TEST(NumberingPart, AnUnreadablePartRefusesNewLists) {
  auto doc = load("<w:p/>");
  // The root tag is cut off, so the part can't be parsed.
  EXPECT_FALSE(read_numbering_part(doc, "<w:numbering"));
  EXPECT_TRUE(doc.numbering_unreadable);
  EXPECT_FALSE(doc.numbering);
  // Starting a fresh part here would replace the one in the package that didn't read, and the
  // lists in it with it. The flag blocks that even though the document has no numbering model.
  EXPECT_EQ(ensure_list_num(doc, kNumbered1), std::nullopt);
  EXPECT_FALSE(doc.numbering);
  EXPECT_FALSE(doc.pending_numbering);
}

// A part the loader read is taken as reading its bytes takes it; none is a
// part that did not read, which also leaves a part read before in place.
TEST(NumberingPart, AnAdoptedPartIsTheDocumentsNumberingAsIfReadFromItsBytes) {
  const std::string text = part(abstract_num("3") + num("5", "3"));
  auto from_bytes = load("<w:p/>");
  ASSERT_TRUE(read_numbering_part(from_bytes, text));
  auto adopted = load("<w:p/>");
  // The flag is set beforehand to show that a successful adoption clears it.
  adopted.numbering_unreadable = true;
  auto read = velm_wml::wml_read_numbering(text);
  ASSERT_TRUE(read);
  adopt_numbering_part(adopted, std::move(*read));
  ASSERT_TRUE(adopted.numbering);
  EXPECT_FALSE(adopted.numbering_unreadable);
  EXPECT_EQ(adopted.numbering->last_abstract_id, from_bytes.numbering->last_abstract_id);
  EXPECT_EQ(adopted.numbering->last_num_id, 5);
  // An adopted part came from the package, so it must not be offered to the saver as a newly
  // created one.
  EXPECT_FALSE(adopted.numbering->created);
  EXPECT_EQ(adopted.numbering->serialize(), from_bytes.numbering->serialize());
  EXPECT_EQ(adopted.numbering->serialize(), text);

  // Adopting nothing sets the flag again, but the part adopted before stays and still gives the
  // same bytes.
  adopt_numbering_part(adopted, std::nullopt);
  EXPECT_TRUE(adopted.numbering_unreadable);
  ASSERT_TRUE(adopted.numbering);
  EXPECT_EQ(adopted.numbering->serialize(), text);
}

TEST(NumberingPart, AdditionsThatDoNotReadBackAreRefused) {
  // The root binds "w" to another namespace, so appended w: elements would
  // not be numbering definitions at all.
  const std::string text = "<n:numbering xmlns:n=\"" + std::string(kW) + "\" xmlns:w=\"urn:example:other\"/>";
  auto doc = load("<w:p/>");
  ASSERT_TRUE(read_numbering_part(doc, text));
  EXPECT_EQ(ensure_list_num(doc, kNumbered1), std::nullopt);
  // The refusal takes back what was tried: no additions stay in the lists, the id counter returns
  // to 0, and nothing waits for the next undo step.
  EXPECT_TRUE(doc.numbering->added_abstracts.empty());
  EXPECT_TRUE(doc.numbering->added_nums.empty());
  EXPECT_EQ(doc.numbering->last_num_id, 0);
  EXPECT_FALSE(doc.pending_numbering);
  EXPECT_EQ(doc.numbering->serialize(), text);
}

TEST(NumberingPart, DefinitionsAreCachedUntilTheAdditionsChange) {
  auto doc = load("<w:p/>");
  EXPECT_EQ(numbering_defs(doc), std::nullopt);
  ASSERT_TRUE(read_numbering_part(doc, part(abstract_num("0") + num("1"))));
  const auto model_only = numbering_defs(doc);
  ASSERT_TRUE(model_only);
  EXPECT_TRUE(doc.numbering->defs_cache.filled);
  // The key is the number of added definitions and lists the cache was built with. It is empty
  // when the answer comes from the read part alone.
  EXPECT_EQ(doc.numbering->defs_cache.key, std::nullopt);
  EXPECT_EQ(model_only->size(), 1u);
  // A stale cache would answer without the new list.
  doc.numbering->defs_cache.defs.clear();
  EXPECT_TRUE(numbering_defs(doc)->empty());
  ASSERT_EQ(ensure_list_num(doc, kNumbered1), 2);
  const auto with_addition = numbering_defs(doc);
  // Both lists are back although the stored set was emptied, so the change of key caused a full
  // rebuild rather than adding to the old result.
  EXPECT_EQ(with_addition->size(), 2u);
  EXPECT_EQ(doc.numbering->defs_cache.key, (std::pair<std::size_t, std::size_t>{1, 1}));
}

TEST(NumberingPart, UndoTakesAdditionsAwayAndRedoPutsThemBackWithoutReusingIds) {
  auto doc = load("<w:p><w:r><w:t>a</w:t></w:r></w:p>");
  ASSERT_TRUE(read_numbering_part(doc, part(abstract_num("0") + num("1"))));
  const std::string before = doc.numbering->serialize();
  ASSERT_EQ(ensure_list_num(doc, kNumbered1), 2);
  // The step has no edits of its own. Pushing it moves the pending additions into it, which ties
  // the new list to undo.
  push_step(doc, Step{});
  ASSERT_TRUE(doc.undo.back().numbering);
  EXPECT_FALSE(doc.pending_numbering);
  const std::string after = doc.numbering->serialize();
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(doc.numbering->serialize(), before);
  // The definitions must follow the undo too; a cache kept from before would still answer with two
  // lists.
  EXPECT_EQ(numbering_defs(doc)->size(), 1u);
  ASSERT_TRUE(doc_redo(doc));
  EXPECT_EQ(doc.numbering->serialize(), after);
  ASSERT_TRUE(doc_undo(doc));
  // Undo takes the list away but leaves the id counter where it was. Using 2 again would let the
  // undone step and the new list claim the same id.
  ASSERT_EQ(ensure_list_num(doc, kNumbered1), 3);  // 2 was handed out once already
}

TEST(NumberingPart, UndoOfTheStepThatCreatedThePartRemovesIt) {
  auto doc = load("<w:p/>");
  ASSERT_TRUE(ensure_list_num(doc, kNumbered1));
  push_step(doc, Step{});
  ASSERT_TRUE(doc_undo(doc));
  EXPECT_FALSE(doc.numbering);
  // Redo has to bring back the whole part, not just its additions. The created flag must come back
  // with it, since the saver gets the part's XML on the strength of that flag.
  ASSERT_TRUE(doc_redo(doc));
  ASSERT_TRUE(doc.numbering);
  EXPECT_TRUE(doc.numbering->created);
  EXPECT_EQ(numbering_defs(doc)->size(), 1u);
}

}  // namespace
