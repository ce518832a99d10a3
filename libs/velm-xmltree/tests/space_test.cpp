#include "velm_xmltree/space.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace velm_xmltree {
namespace {

TEST(XmlSpace, OnlyTheFourCharactersOfTheGrammar) {
  struct Case {
    std::string_view text;
    std::string_view trimmed;
  };
  // Form feed, vertical tab and the no-break space are not XML white space.
  const Case cases[] = {
      {" \t\r\n1 2\n", "1 2"},
      {"true", "true"},
      {"", ""},
      {" \t ", ""},
      {"\f1\v", "\f1\v"},
      {"\xC2\xA0"
       "1",
       "\xC2\xA0"
       "1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trim_xml_space(c.text), c.trimmed) << c.text;
    EXPECT_EQ(is_xml_space_only(c.text), c.trimmed.empty()) << c.text;
  }
  EXPECT_TRUE(is_xml_space('\r'));
  EXPECT_FALSE(is_xml_space('\f'));
}

}  // namespace
}  // namespace velm_xmltree
