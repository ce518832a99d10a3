// Loading, slots and the position queries.

#include <velm_doc/doc.hpp>
#include <velm_doc/slots.hpp>

#include "support.hpp"

namespace {

using namespace velm_doc;

TEST(DocLoad, ThreeBodyParagraphsGiveThreeSlots) {
  auto doc =
      doc_test::load("<w:p><w:r><w:t>one</w:t></w:r></w:p><w:p/><w:p><w:r><w:t>three</w:t></w:r></w:p>");
  EXPECT_EQ(doc.slots.size(), 3u);
  EXPECT_EQ(para_count(doc), 3u);
  // Indexes start at 0, so 3 is the first one past the end; the empty middle paragraph still takes
  // index 1 and reads as empty text.
  EXPECT_FALSE(locate_para(doc, 3));
  EXPECT_EQ(doc_test::texts(doc), (std::vector<std::string>{"one", "", "three"}));
}

}  // namespace
