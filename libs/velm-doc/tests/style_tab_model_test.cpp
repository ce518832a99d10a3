// The tab stops a paragraph inherits come from the styles part as the model
// read it, so a tab edit sees the stops layout draws.

#include <gtest/gtest.h>

#include <velm_doc/styles.hpp>
#include <velm_doc/tabs.hpp>

#include "support.hpp"

namespace {

using namespace velm_doc;

// Only the opening tag and the namespace; each case supplies whole style elements and the test
// adds the closing tag, so a case's markup must be balanced.
constexpr std::string_view kTabModelStylesOpen =
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">";

// Loads one paragraph that names style S, reads the case's styles part into the same document and
// asks which stops that paragraph inherits. S is the only style referred to directly, so any other
// id matters only through basedOn.
TEST(StyleTabModel, InheritedStopsFollowTheModelsReading) {
  struct Case {
    std::string_view name;
    std::string_view styles;
    std::set<std::int32_t> expected;
  };
  // Repeated tabs elements add up, but a repeated pPr, style id or basedOn replaces the earlier
  // one. In the fourth case the second basedOn has no value, so B's stop at 100 is not inherited.
  // In the last, S names itself as base and the walk must still end; Clear with a capital sets
  // 600, while clear at 700 removes a stop nobody set.
  const Case cases[] = {
      {"every tabs element of a style's pPr counts",
       "<w:style w:type=\"paragraph\" w:styleId=\"S\"><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"100\"/>"
       "</w:tabs><w:tabs><w:tab w:val=\"right\" w:pos=\"200\"/></w:tabs></w:pPr></w:style>",
       {100, 200}},
      {"the last pPr of a style is its properties",
       "<w:style w:type=\"paragraph\" w:styleId=\"S\"><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"100\"/>"
       "</w:tabs></w:pPr><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"300\"/></w:tabs></w:pPr></w:style>",
       {300}},
      {"the last style of an id wins",
       "<w:style w:type=\"paragraph\" w:styleId=\"S\"><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"100\"/>"
       "</w:tabs></w:pPr></w:style><w:style w:type=\"paragraph\" w:styleId=\"S\"><w:pPr><w:tabs>"
       "<w:tab w:val=\"left\" w:pos=\"400\"/></w:tabs></w:pPr></w:style>",
       {400}},
      {"a basedOn without a value ends the chain",
       "<w:style w:type=\"paragraph\" w:styleId=\"B\"><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"100\"/>"
       "</w:tabs></w:pPr></w:style><w:style w:type=\"paragraph\" w:styleId=\"S\"><w:basedOn w:val=\"B\"/>"
       "<w:basedOn/><w:pPr><w:tabs><w:tab w:val=\"decimal\" w:pos=\"500\"/></w:tabs></w:pPr></w:style>",
       {500}},
      {"a self-based style and a clear of an unknown word",
       "<w:style w:type=\"paragraph\" w:styleId=\"S\"><w:basedOn w:val=\"S\"/><w:pPr><w:tabs>"
       "<w:tab w:val=\"Clear\" w:pos=\"600\"/><w:tab w:val=\"clear\" "
       "w:pos=\"700\"/></w:tabs></w:pPr></w:style>",
       {600}},
  };
  for (const Case& c : cases) {
    Doc doc = doc_test::load("<w:p><w:pPr><w:pStyle w:val=\"S\"/></w:pPr></w:p>");
    ASSERT_TRUE(read_styles_xml(doc, std::string(kTabModelStylesOpen) + std::string(c.styles) + "</w:styles>")
                    .value());
    EXPECT_EQ(inherited_tab_stops(doc, *para_at(doc, 0)), c.expected) << c.name;
  }
}

}  // namespace
