// The built-in list templates: their levels, previews, recognition and
// instantiation into a document.

#include <set>

#include <fmt/format.h>

#include <velm_doc/history.hpp>
#include <velm_doc/list_templates.hpp>
#include <velm_doc/numbering_part.hpp>

#include "support.hpp"

namespace {

using namespace velm_doc;
using doc_test::count_of;
using doc_test::load;
using velm_numbering::NumFmt;

// Checks the template choices, a family plus an index counted from 1, from their stored text
// through to lists in a document. template_defs and template_preview read a choice without a
// document. ensure_list_num adds a choice to a document's numbering and returns the new list's
// number, and template_of_num goes the other way, from a list number back to a choice. An added
// list stays in pending_numbering until push_step takes it into an undo step, so the tests push an
// empty step where they need the pending state cleared.
TemplateChoice numbered(int i) { return {ListFamily::Numbered, static_cast<std::uint8_t>(i)}; }
TemplateChoice bullets(int i) { return {ListFamily::Bullets, static_cast<std::uint8_t>(i)}; }
TemplateChoice multilevel(int i) { return {ListFamily::Multilevel, static_cast<std::uint8_t>(i)}; }

TEST(ListTemplates, EveryTemplateOfTheFamiliesReads) {
  for (int i = 1; i <= 8; ++i) EXPECT_TRUE(template_defs(numbered(i))) << "Numbered " << i;
  for (int i = 1; i <= 7; ++i) EXPECT_TRUE(template_defs(bullets(i))) << "Bullets " << i;
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(template_defs(multilevel(i))) << "Multilevel " << i;
  // The loops above cover 8 + 7 + 3 = 18 choices while the library holds 17 entries, so entries
  // and choices do not map one to one.
  EXPECT_EQ(template_library().size(), 17u);
}

// Tests both edges of each family, 0 and one past the last index. The lookups must return nothing,
// and ensure_list_num must refuse before it creates a numbering part in a document that had none.
TEST(ListTemplates, IndexesOutsideTheirFamilyNameNothing) {
  const TemplateChoice outside[] = {numbered(0), numbered(9),   bullets(0),
                                    bullets(8),  multilevel(0), multilevel(4)};
  for (const TemplateChoice choice : outside) {
    EXPECT_EQ(template_text(choice), std::nullopt);
    EXPECT_EQ(template_defs(choice), std::nullopt);
    EXPECT_EQ(template_preview(choice), std::nullopt);
    auto doc = load("<w:p/>");
    EXPECT_EQ(ensure_list_num(doc, choice), std::nullopt);
    EXPECT_FALSE(doc.numbering);
  }
}

// Spot checks of format, marker text and indents. Levels count from 0 but the marker placeholders
// count from 1, so level 2 shows its own number as %3, and a text such as %1.%2.%3. also repeats
// the numbers of the levels above. Indents are in twentieths of a point, so 720 is half an inch.
TEST(ListTemplates, LevelsFollowTheirTables) {
  struct Case {
    TemplateChoice choice;
    std::uint8_t level;
    NumFmt::Kind format;
    std::string_view text;
    float left;
    float hanging;
  };
  const Case cases[] = {
      {numbered(1), 0, NumFmt::Kind::Decimal, "%1.", 720, 360},
      {numbered(3), 0, NumFmt::Kind::UpperRoman, "%1.", 720, 360},
      {numbered(5), 0, NumFmt::Kind::LowerLetter, "%1)", 720, 360},
      {numbered(1), 1, NumFmt::Kind::LowerLetter, "%2.", 1440, 360},
      {numbered(1), 2, NumFmt::Kind::LowerRoman, "%3.", 2160, 180},
      {numbered(1), 3, NumFmt::Kind::Decimal, "%4.", 2880, 360},
      {numbered(6), 8, NumFmt::Kind::LowerRoman, "%9.", 6660, 360},
      {numbered(7), 8, NumFmt::Kind::LowerRoman, "%9.", 6480, 180},
      {numbered(8), 2, NumFmt::Kind::Decimal, "%1.%2.%3.", 1944, 504},
      {numbered(8), 8, NumFmt::Kind::Decimal, "%1.%2.%3.%4.%5.%6.%7.%8.%9.", 5040, 1440},
      {bullets(2), 0, NumFmt::Kind::Bullet, "o", 720, 360},
      {bullets(6), 0, NumFmt::Kind::Bullet, "\xEF\x83\x98", 360, 360},
      {bullets(6), 1, NumFmt::Kind::Bullet, "o", 1080, 360},
      {bullets(1), 2, NumFmt::Kind::Bullet, "\xEF\x82\xA7", 2160, 360},
      {bullets(1), 3, NumFmt::Kind::Bullet, "\xEF\x82\xB7", 2880, 360},
      {multilevel(1), 3, NumFmt::Kind::Decimal, "(%4)", 1440, 360},
      {multilevel(1), 8, NumFmt::Kind::LowerRoman, "%9.", 3240, 360},
      {multilevel(2), 3, NumFmt::Kind::Decimal, "%1.%2.%3.%4.", 1728, 648},
      {multilevel(3), 4, NumFmt::Kind::Bullet, "\xEF\x82\xA8", 1800, 360},
  };
  for (const Case& c : cases) {
    const auto defs = template_defs(c.choice);
    ASSERT_TRUE(defs);
    // A template is read as a small numbering part of its own: first is the list number it defines
    // and second maps list numbers to their levels. at() throws if the two do not agree.
    const auto& level = defs->second.at(static_cast<std::uint64_t>(defs->first))[c.level];
    ASSERT_TRUE(level);
    const std::string where = fmt::format("family {} index {} level {}", static_cast<int>(c.choice.family),
                                          c.choice.index, c.level);
    EXPECT_EQ(level->num_fmt.kind, c.format) << where;
    EXPECT_EQ(level->lvl_text, c.text) << where;
    EXPECT_EQ(level->indent.ind_left, c.left) << where;
    EXPECT_EQ(level->indent.ind_hanging, c.hanging) << where;
  }
}

// Numbered choices count through their first three values and name no font. Bullets repeat one
// marker and name the font it has to be drawn in.
TEST(ListTemplates, PreviewsShowTheFirstThreeMarkers) {
  struct Case {
    TemplateChoice choice;
    std::array<std::string, 3> markers;
    std::optional<std::string> font;
  };
  const Case cases[] = {
      {numbered(1), {"1.", "2.", "3."}, std::nullopt},
      {numbered(3), {"I.", "II.", "III."}, std::nullopt},
      {numbered(5), {"a)", "b)", "c)"}, std::nullopt},
      {bullets(2), {"o", "o", "o"}, "Courier New"},
      {bullets(1), {"\xE2\x80\xA2", "\xE2\x80\xA2", "\xE2\x80\xA2"}, "Symbol"},
  };
  for (const Case& c : cases) {
    const auto preview = template_preview(c.choice);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->markers, c.markers);
    EXPECT_EQ(preview->font, c.font);
  }
}

// Applying the same template twice must give two independent lists. List numbers start at 1 and
// abstract definitions at 0, and each definition gets its own nsid, because Word can treat
// definitions with the same nsid as one list.
TEST(ListTemplates, EachUseMakesANewListWithFreshIdentifiers) {
  auto doc = load("<w:p/>");
  const auto first = ensure_list_num(doc, numbered(1));
  ASSERT_EQ(first, 1);
  // Only the first use creates the part. The second finds it in place, so undoing that step must
  // not remove the part.
  EXPECT_TRUE(doc.pending_numbering->part_created);
  EXPECT_TRUE(doc.needs_full_relayout);
  push_step(doc, Step{});
  const auto second = ensure_list_num(doc, numbered(1));
  ASSERT_EQ(second, 2);
  EXPECT_FALSE(doc.pending_numbering->part_created);
  push_step(doc, Step{});
  const auto& abstracts = doc.numbering->added_abstracts;
  ASSERT_EQ(abstracts.size(), 2u);
  EXPECT_EQ(abstracts[0].id, 0);
  EXPECT_EQ(abstracts[1].id, 1);
  const auto nsid_of = [](const std::string& xml) {
    const auto at = xml.find("w:nsid w:val=\"");
    // The search text is 14 characters long, so the value starts at + 14 and runs for 8 hex
    // digits. A missing element gives an empty string, which the size check below catches.
    return at == std::string::npos ? std::string() : xml.substr(at + 14, 8);
  };
  EXPECT_EQ(nsid_of(abstracts[0].xml).size(), 8u);
  EXPECT_NE(nsid_of(abstracts[0].xml), nsid_of(abstracts[1].xml));
  EXPECT_EQ(count_of(abstracts[0].xml, "{"), 0u);  // every placeholder filled
  EXPECT_NE(abstracts[0].xml.find("w15:restartNumberingAfterBreak=\"0\""), std::string::npos);
  EXPECT_EQ(count_of(doc.numbering->serialize(), "durableId"), 0u);
  EXPECT_EQ(count_of(doc.numbering->serialize(), "<!--"), 0u);
}

// The attribute is carried over from the template and not added by default: a template that has it
// writes it once, one that lacks it writes none.
TEST(ListTemplates, RestartAttributeOnlyWhereTheTemplateHasIt) {
  for (const auto& [choice, restart] : std::vector<std::pair<TemplateChoice, bool>>{
           {numbered(2), true}, {bullets(1), false}, {bullets(3), true}, {multilevel(3), true}}) {
    auto doc = load("<w:p/>");
    ASSERT_TRUE(ensure_list_num(doc, choice));
    EXPECT_EQ(count_of(doc.numbering->added_abstracts.front().xml, "restartNumberingAfterBreak"),
              restart ? 1u : 0u);
  }
}

// Recognition compares the content of the levels and not a stored name, so templates that match
// each other cannot be told apart. A list made from bullets(4) is reported as bullets(1), and one
// from multilevel(2) as numbered(8). An unknown list number gives nothing.
TEST(ListTemplates, RecognisesTheTemplateAListWasMadeFrom) {
  auto doc = load("<w:p/>");
  const auto from_bullets4 = ensure_list_num(doc, bullets(4));
  const auto from_multilevel2 = ensure_list_num(doc, multilevel(2));
  const auto from_numbered7 = ensure_list_num(doc, numbered(7));
  EXPECT_EQ(template_of_num(doc, static_cast<std::uint64_t>(*from_bullets4)), bullets(1));
  EXPECT_EQ(template_of_num(doc, static_cast<std::uint64_t>(*from_multilevel2)), numbered(8));
  EXPECT_EQ(template_of_num(doc, static_cast<std::uint64_t>(*from_numbered7)), numbered(7));
  EXPECT_EQ(template_of_num(doc, 99), std::nullopt);

  // A list read from a file whose level 4 has another format is no template.
  std::string text = *template_text(numbered(1));
  const auto level4 = text.find("<w:lvl w:ilvl=\"4\"");
  // The search starts at level 4 because level 1 uses lowerLetter too and would be found first.
  // Both format names have 11 letters, so the replacement leaves the rest of the text in place.
  const auto format = text.find("lowerLetter", level4);
  text.replace(format, 11, "upperLetter");
  auto changed = load("<w:p/>");
  ASSERT_TRUE(read_numbering_part(changed, numbering_root_xml(text)));
  EXPECT_EQ(template_of_num(changed, 1), std::nullopt);
  // The same text without the change is recognised after being read the same way, so the refusal
  // above comes from the one altered format.
  auto unchanged = load("<w:p/>");
  ASSERT_TRUE(read_numbering_part(unchanged, numbering_root_xml(*template_text(numbered(1)))));
  EXPECT_EQ(template_of_num(unchanged, 1), numbered(1));
}

// Choosing an existing list returns its own number and adds nothing, so no pending change may
// appear. The number must be defined, either among lists added in this session or in a part that
// was read. In the file format 0 means no list, so it is refused like the undefined 7.
TEST(ListTemplates, ExistingListsMustBeDefined) {
  auto doc = load("<w:p/>");
  EXPECT_EQ(ensure_list_num(doc, ExistingList{1}), std::nullopt);  // no part
  const auto added = ensure_list_num(doc, numbered(1));
  // Clears the pending state left by the new list; otherwise the check for no pending change below
  // would see that one.
  push_step(doc, Step{});
  EXPECT_EQ(ensure_list_num(doc, ExistingList{*added}), added);  // only among the additions
  EXPECT_FALSE(doc.pending_numbering);
  EXPECT_EQ(ensure_list_num(doc, ExistingList{0}), std::nullopt);
  EXPECT_EQ(ensure_list_num(doc, ExistingList{7}), std::nullopt);
  auto read = load("<w:p/>");
  ASSERT_TRUE(read_numbering_part(read, numbering_root_xml(*template_text(numbered(1)))));
  EXPECT_EQ(ensure_list_num(read, ExistingList{1}), 1);
}

TEST(ListTemplates, RandomIdsAreEightUppercaseHexDigits) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string id = random_hex_id();
    ASSERT_EQ(id.size(), 8u);
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF"), std::string::npos) << id;
    seen.insert(id);
  }
  // There are 16^8, about 4.3 billion, possible values, so 100 draws should practically all
  // differ. The bound of 90 still catches a generator that repeats itself.
  EXPECT_GT(seen.size(), 90u);
}

}  // namespace
