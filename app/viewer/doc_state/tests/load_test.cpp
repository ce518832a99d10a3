// Loading packages for display: the two failures, header and footer parts
// shared by several relationships, the caps on relationships and bytes with
// their single warnings, image paths, and the editable document built from
// a load.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <velm_doc/doc.hpp>

#include "fixture.hpp"

namespace viewer::doc_state {
namespace {

using doc_state_test::hf_xml;
using doc_state_test::Package;
using doc_state_test::para;
using doc_state_test::Rel;

// Loads with the default limits unless the test passes its own. The check is EXPECT because
// gtest's ASSERT macros return without a value and cannot be used in a function that returns one.
// A failed load is therefore recorded with its message and the test goes on with an empty
// LoadedDocx, which the ASSERT lines in the callers then stop at.
LoadedDocx must_load(const Package& package, const LoadLimits& limits = {}) {
  auto loaded = load_docx_for_view(package.bytes(), limits);
  EXPECT_TRUE(loaded) << (loaded ? "" : display(loaded.error()));
  return loaded ? std::move(*loaded) : LoadedDocx{};
}

TEST(LoadDocx, FailsOnlyWithoutPackageOrMainPart) {
  Package no_main;
  // The package is still a readable zip, so the error comes from looking up the main part. It
  // names the default path, and is_read() stays false because no file on disk was involved.
  no_main.main_part = false;
  auto missing = load_docx_for_view(no_main.bytes());
  ASSERT_FALSE(missing);
  EXPECT_EQ(display(missing.error()), "opc: part not found: word/document.xml");
  EXPECT_FALSE(missing.error().is_read());

  const std::string not_zip = "this is not a zip file";
  auto garbage = load_docx_for_view(velm_opc::Bytes(not_zip.begin(), not_zip.end()));
  ASSERT_FALSE(garbage);
  // Only the prefix is compared, which leaves the zip reader's own wording free to change.
  EXPECT_TRUE(display(garbage.error()).starts_with("opc: "));

  // The path version adds a step before the package is opened, so a missing file gives a
  // differently worded message from the two failures above.
  auto unreadable = load_docx_file("/nonexistent/velm/doc.docx");
  ASSERT_FALSE(unreadable);
  EXPECT_TRUE(display(unreadable.error()).starts_with("cannot read the file: "));

  // A file that is there but is no package fails as a package, not a read.
  const std::filesystem::path plain =
      std::filesystem::temp_directory_path() / fmt::format("velm-doc_state-plain-{}.docx", ::getpid());
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read back. The process id in the name keeps test runs going on at the same
  // time apart.
  std::ofstream(plain) << not_zip;
  auto plain_file = load_docx_file(plain);
  // The file is removed before the ASSERT, since a failed ASSERT leaves the test at once and would
  // leave the file behind.
  std::filesystem::remove(plain);
  ASSERT_FALSE(plain_file);
  EXPECT_FALSE(plain_file.error().is_read());
}

// A file a person opens is refused before it is read when it is no regular
// file or larger than the cap; a sparse file is past the cap at no disk cost.
TEST(ReadPackageFile, RefusesWhatIsNoFileOrTooLargeBeforeReading) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::filesystem::path huge = dir / fmt::format("velm-doc_state-huge-{}.docx", ::getpid());
  const std::filesystem::path small = dir / fmt::format("velm-doc_state-small-{}.docx", ::getpid());
  // resize_file needs a file that exists, so an empty one is created and closed first.
  std::ofstream(huge).close();
  // One byte over the cap is the smallest size that must be refused.
  std::filesystem::resize_file(huge, kMaxPackageFileBytes + 1);
  std::ofstream(small) << "PK bytes";
  struct Case {
    std::filesystem::path path;
    bool too_large;
    // Compared as a prefix, because the text for a missing path comes from the system and may be
    // followed by more.
    std::string detail_start;
  };
  const std::vector<Case> cases = {
      {"/nonexistent/velm/doc.docx", false, "No such file or directory"},
      {dir, false, "not a regular file"},
      {huge, true, fmt::format("{} bytes, at most {}", kMaxPackageFileBytes + 1, kMaxPackageFileBytes)},
  };
  for (const Case& c : cases) {
    auto bytes = read_package_file(c.path);
    ASSERT_FALSE(bytes) << c.path;
    // too_large separates the size refusal from the others: a missing path and a directory both
    // report false.
    EXPECT_EQ(bytes.error().too_large, c.too_large) << c.path;
    EXPECT_TRUE(bytes.error().detail.starts_with(c.detail_start)) << c.path << ": " << bytes.error().detail;
  }
  // The small file shows that the checks let an ordinary file through. The read comes before the
  // removals and its result is checked after them, so a failed read still leaves no temporary
  // files.
  auto read = read_package_file(small);
  std::filesystem::remove(huge);
  std::filesystem::remove(small);
  ASSERT_TRUE(read) << read.error().detail;
  EXPECT_EQ(std::string(read->begin(), read->end()), "PK bytes");
}

TEST(LoadDocx, TheMainPartIsTheOneThePackageRelationshipsName) {
  Package package;
  package.main_file = "document2.xml";
  package.body = para("moved");
  package.rels = {{"rId4", "header", "header1.xml"}};
  package.add("word/header1.xml", hf_xml("hdr", "top"));
  // Relationship targets are relative to the folder of the main part, so header1.xml is found as
  // word/header1.xml although the main part has another file name.
  const LoadedDocx loaded = must_load(package);
  EXPECT_NE(loaded.document.find("moved"), std::string::npos);
  EXPECT_EQ(loaded.main_part, "word/document2.xml") << "saving writes the edit back to this part";
  ASSERT_EQ(loaded.headers.size(), 1u);
  EXPECT_EQ(loaded.headers[0].ids, std::vector<std::string>{"rId4"});
}

TEST(LoadDocx, DocumentWithoutRelationshipsHasNoPartsOrImages) {
  Package package;
  package.body = para("x");
  const LoadedDocx loaded = must_load(package);
  EXPECT_TRUE(loaded.headers.empty());
  EXPECT_TRUE(loaded.footers.empty());
  // The media map is there even when it holds nothing, so it can be used without a null check.
  // Optional parts that are absent are no cause for a warning either.
  EXPECT_TRUE(loaded.media->empty());
  EXPECT_FALSE(loaded.styles);
  EXPECT_TRUE(loaded.warnings.empty());
}

TEST(LoadDocx, RelationshipsToOnePartGiveOnePartWithEveryId) {
  Package package;
  package.body = para("x");
  package.rels = {{"rId1", "header", "header1.xml"},
                  {"rId2", "footer", "footer1.xml"},
                  {"rId3", "header", "/word/header1.xml"},
                  {"rId4", "header", "//word/header2.xml"},
                  {"rId5", "header", "/word/header2.xml"}};
  package.add("word/header1.xml", hf_xml("hdr", "one"))
      .add("word/header2.xml", hf_xml("hdr", "two"))
      .add("word/footer1.xml", hf_xml("ftr", "foot"));
  const LoadedDocx loaded = must_load(package);
  // Parts are told apart by their resolved path, not by the target as written. header1.xml and
  // /word/header1.xml are one part, as are //word/header2.xml and /word/header2.xml, so four
  // header relationships give two headers. Both the parts and the ids within a part keep the order
  // of the relationships.
  ASSERT_EQ(loaded.headers.size(), 2u);
  EXPECT_EQ(loaded.headers[0].path, "word/header1.xml");
  EXPECT_EQ(loaded.headers[0].ids, (std::vector<std::string>{"rId1", "rId3"}));
  EXPECT_EQ(loaded.headers[1].path, "word/header2.xml");
  EXPECT_EQ(loaded.headers[1].ids, (std::vector<std::string>{"rId4", "rId5"}));
  ASSERT_EQ(loaded.footers.size(), 1u);
  EXPECT_EQ(loaded.footers[0].ids, std::vector<std::string>{"rId2"});

  // The editable document holds each part once, as the very buffer loaded.
  const auto doc = doc_from_loaded(loaded);
  ASSERT_TRUE(doc);
  // Two headers and one footer share one map, keyed by resolved path.
  ASSERT_EQ(doc->hf_parts.size(), 3u);
  // The text is held by shared pointer, so this compares which buffer is held and not just its
  // characters.
  EXPECT_EQ(doc->hf_parts.at("word/header1.xml"), loaded.headers[0].text);
  EXPECT_EQ(doc->hf_parts_loaded.at("word/footer1.xml"), loaded.footers[0].text);
}

TEST(LoadDocx, TheSixtyFifthHeaderRelationshipIsCutWithOneWarning) {
  Package package;
  package.body = para("x");
  // Odd ids are headers and even ids are footers, each with its own part, so that the cap is seen
  // to count both kinds together.
  for (int i = 1; i <= 70; ++i) {
    package.rels.push_back(
        {fmt::format("rId{}", i), i % 2 == 0 ? "footer" : "header", fmt::format("p{}.xml", i)});
    package.add(fmt::format("word/p{}.xml", i), hf_xml(i % 2 == 0 ? "ftr" : "hdr", fmt::format("{}", i)));
  }
  const LoadedDocx loaded = must_load(package);
  // 32 headers and 32 footers fill the cap. Relationships are taken in order, so rId65, a header,
  // is the first one cut and p64.xml is the last footer kept. The six that are cut, 65 to 70, give
  // a single warning.
  EXPECT_EQ(loaded.headers.size() + loaded.footers.size(), 64u);
  EXPECT_EQ(loaded.footers.back().path, "word/p64.xml");
  ASSERT_EQ(loaded.warnings.size(), 1u);
  EXPECT_EQ(loaded.warnings[0], "cảnh báo: quá 64 ref header/footer — bỏ phần dư");
}

TEST(LoadDocx, TheImageIdAfter1024IsCutWithOneWarning) {
  Package package;
  package.body = para("x");
  // Every id points to the same picture, so the cap is shown to count ids and not distinct parts
  // or bytes.
  for (int i = 1; i <= 1030; ++i)
    package.rels.push_back({fmt::format("rId{}", i), "image", "media/same.png"});
  package.add("word/media/same.png", "PNG");
  const LoadedDocx loaded = must_load(package);
  // Ids 1 to 1024 are kept and 1025 to 1030 are cut, again with one warning for all six.
  EXPECT_EQ(loaded.media->size(), kMaxImageIds);
  EXPECT_TRUE(loaded.media->contains("rId1024"));
  EXPECT_FALSE(loaded.media->contains("rId1025"));
  ASSERT_EQ(loaded.warnings.size(), 1u);
  EXPECT_EQ(loaded.warnings[0], "cảnh báo: quá 1024 ref ảnh trong word/_rels/document.xml.rels — bỏ phần dư");
}

TEST(LoadDocx, ImagePathsAreNormalisedAndExternalOnesIgnored) {
  Package package;
  package.body = para("x");
  package.rels = {{"rId1", "image", "media/./a.png"},
                  {"rId2", "image", "http://example.invalid/b.png", true},
                  {"rId3", "image", "../media/x.png"},
                  {"rId4", "image", "media/a.png"}};
  package.add("word/media/a.png", "PNGDATA").add("media/x.png", "XDATA");
  const LoadedDocx loaded = must_load(package);
  // Three of the four ids remain, since rId2 is marked external and is left out. The target
  // ../media/x.png steps out of word/ and reaches media/x.png at the root of the package, while
  // media/./a.png and media/a.png both become word/media/a.png.
  ASSERT_EQ(loaded.media->size(), 3u);
  EXPECT_EQ(*loaded.media->at("rId1"), (std::vector<std::uint8_t>{'P', 'N', 'G', 'D', 'A', 'T', 'A'}));
  EXPECT_EQ(loaded.media->at("rId1"), loaded.media->at("rId4"));  // one buffer for one part
  // XDATA is five bytes, which shows that rId3 got the picture at the package root.
  EXPECT_EQ(loaded.media->at("rId3")->size(), 5u);
  EXPECT_FALSE(loaded.media->contains("rId2"));
}

// The image total: a budget filled exactly keeps every image; one byte more
// drops that image and every image after it, with one warning.
TEST(LoadDocx, ImagesPastTheByteBudgetAreDroppedWithOneWarning) {
  struct Case {
    std::uint64_t budget;
    // Counts the ten-byte images only; the empty fourth one is added in the size check below.
    std::size_t kept;
    std::size_t warnings;
  };
  // Three images of 10 bytes come to 30. With a budget of 30 all three fit and the empty fourth
  // adds nothing, so four ids are held. With 29 the first two take 20 and the third would reach
  // 30, so it is dropped.
  for (const Case& c : {Case{30, 3, 0}, Case{29, 2, 1}}) {
    Package package;
    package.body = para("x");
    for (int i = 1; i <= 4; ++i)
      package.rels.push_back({fmt::format("rId{}", i), "image", fmt::format("media/{}.png", i)});
    package.add("word/media/1.png", std::string(10, 'a'))
        .add("word/media/2.png", std::string(10, 'b'))
        .add("word/media/3.png", std::string(10, 'c'))
        .add("word/media/4.png", "");
    const LoadedDocx loaded = must_load(package, LoadLimits{c.budget, kPartByteBudget});
    // 3 + 1 ids for the budget of 30, 2 + 0 for the budget of 29.
    EXPECT_EQ(loaded.media->size(), c.kept + (c.warnings == 0 ? 1 : 0)) << c.budget;
    EXPECT_EQ(loaded.warnings.size(), c.warnings) << c.budget;
    if (c.warnings == 1) {
      // The warning gives the budget in whole MiB, so 29 bytes reads as 0. It names the image at
      // which the budget ran out.
      EXPECT_EQ(loaded.warnings[0], "cảnh báo: tổng ảnh vượt 0 MiB tại word/media/3.png — bỏ ảnh còn lại");
      // The empty image would still fit by size, so its absence shows that loading stops at the
      // first image over the budget and does not try the later ones.
      EXPECT_FALSE(loaded.media->contains("rId4"));
    }
  }
}

// The real budget: 256 MiB of images load, one byte more is dropped.
TEST(LoadDocx, TheImageBudgetIs256MiB) {
  Package package;
  package.body = para("x");
  package.rels = {{"rId1", "image", "media/big.bin"},
                  {"rId2", "image", "media/one.bin"},
                  {"rId3", "image", "media/two.bin"}};
  package.add("word/media/big.bin", std::string(kImageByteBudget - 1, '\0'))
      .add("word/media/one.bin", "1")
      .add("word/media/two.bin", "2");
  // No limits are passed, so the defaults apply. The first image is one byte short of the budget,
  // the second fills it to exactly 268435456 bytes, and the third is one byte over.
  const LoadedDocx loaded = must_load(package);
  EXPECT_TRUE(loaded.media->contains("rId1"));
  EXPECT_TRUE(loaded.media->contains("rId2"));
  EXPECT_FALSE(loaded.media->contains("rId3"));
  ASSERT_EQ(loaded.warnings.size(), 1u);
  EXPECT_EQ(loaded.warnings[0], "cảnh báo: tổng ảnh vượt 256 MiB tại word/media/two.bin — bỏ ảnh còn lại");
}

TEST(LoadDocx, HeaderAndOptionalPartsShareOneByteBudget) {
  Package package;
  package.body = para("x");
  package.rels = {{"rId1", "header", "header1.xml"}};
  const std::string header = hf_xml("hdr", "h");
  const std::string styles =
      "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>";
  package.add("word/header1.xml", header).add("word/styles.xml", styles).add("word/settings.xml", "<x/>");
  // The settings part "<x/>" is 4 bytes long, so a budget of this sum plus 4 fits all three parts
  // exactly and plus 3 is one byte short.
  const std::uint64_t both = header.size() + styles.size();

  const LoadedDocx fits = must_load(package, LoadLimits{kImageByteBudget, both + 4});
  EXPECT_EQ(fits.headers.size(), 1u);
  EXPECT_TRUE(fits.styles);
  // Settings with a foreign root element still give a record as long as they parse, so in the next
  // load its absence can only come from the budget.
  EXPECT_TRUE(fits.settings_read);
  EXPECT_TRUE(fits.warnings.empty());

  // The header and the styles are charged before the settings, so the settings are what is lost
  // when the budget is one byte short.
  const LoadedDocx cut = must_load(package, LoadLimits{kImageByteBudget, both + 3});
  EXPECT_EQ(cut.headers.size(), 1u);
  EXPECT_TRUE(cut.styles);
  EXPECT_FALSE(cut.settings_read);
  ASSERT_EQ(cut.warnings.size(), 1u);
  EXPECT_NE(cut.warnings[0].find("word/settings.xml"), std::string::npos);
}

TEST(LoadDocx, WarningLinesEscapeControlBytesFromThePackage) {
  Package package;
  package.body = para("x");
  package.rels = {{"rId1", "image", "media/a&#10;b&#27;[2J.png"}};
  package.add("word/media/a\nb\x1b[2J.png", "12345");
  // The picture is 5 bytes against a budget of 4, which forces a warning that quotes its path. The
  // character references in the relationship target are decoded to a real newline and escape byte,
  // so the path matches the part added above.
  const LoadedDocx loaded = must_load(package, LoadLimits{4, kPartByteBudget});
  ASSERT_EQ(loaded.warnings.size(), 1u);
  // A raw newline would break one warning into two lines, and an escape byte followed by [2J would
  // clear a terminal that shows it. The newline must appear instead as a backslash and the letter
  // n.
  EXPECT_EQ(loaded.warnings[0].find('\n'), std::string::npos);
  EXPECT_EQ(loaded.warnings[0].find('\x1b'), std::string::npos);
  EXPECT_NE(loaded.warnings[0].find("a\\nb"), std::string::npos);
}

TEST(LoadDocx, OptionalPartsAreFoundByTheirFixedNames) {
  Package package;
  package.body = para("x");
  package.add("word/numbering.xml", "<n/>")
      .add("word/theme/theme1.xml", "<t/>")
      .add("word/Styles.xml", "<s/>");
  // No relationship points to these parts; their paths alone are enough. The match is
  // case-sensitive, so word/Styles.xml is not taken for the styles part.
  const LoadedDocx loaded = must_load(package);
  // The raw text is kept as it is, even though <n/> is no numbering part.
  EXPECT_EQ(loaded.numbering, "<n/>");
  EXPECT_EQ(loaded.theme, "<t/>");
  EXPECT_FALSE(loaded.styles);
}

// The parts the pages depend on are read into the model where the package
// is loaded, once: layout and the editor take those records.
TEST(LoadDocx, PartsThePagesDependOnAreReadIntoTheModelAtLoad) {
  constexpr std::string_view kW = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";
  // Fills the twelve colour entries of a theme's scheme with the same value, 102030, so the colour
  // check below is about turning the hex digits into the bytes 0x10, 0x20 and 0x30.
  std::string scheme;
  for (const char* name : {"dk1", "lt1", "dk2", "lt2", "accent1", "accent2", "accent3", "accent4", "accent5",
                           "accent6", "hlink", "folHlink"}) {
    scheme += fmt::format(R"(<a:{0}><a:srgbClr val="102030"/></a:{0}>)", name);
  }
  Package package;
  package.body = para("x");
  package.rels = {{"rId1", "header", "header1.xml"}};
  package.add("word/header1.xml", hf_xml("hdr", "head"))
      .add("word/styles.xml",
           fmt::format(R"(<w:styles {}><w:style w:type="paragraph" w:styleId="Quote"><w:name w:val="Quote"/>)"
                       R"(</w:style></w:styles>)",
                       kW))
      .add("word/theme/theme1.xml",
           R"(<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:themeElements>)"
           R"(<a:clrScheme name="C">)" +
               scheme +
               R"(</a:clrScheme><a:fontScheme name="F"><a:minorFont><a:latin typeface="Minor Face"/>)"
               R"(</a:minorFont></a:fontScheme></a:themeElements></a:theme>)")
      .add("word/footnotes.xml",
           fmt::format(R"(<w:footnotes {}><w:footnote w:id="1"><w:p/></w:footnote></w:footnotes>)", kW))
      .add("word/settings.xml",
           fmt::format(R"(<w:settings {}><w:defaultTabStop w:val="360"/><w:themeFontLang w:val="vi-VN"/>)"
                       R"(</w:settings>)",
                       kW))
      .add("word/fontTable.xml",
           fmt::format(R"(<w:fonts {}><w:font w:name="Arial"><w:family w:val="swiss"/></w:font></w:fonts>)",
                       kW))
      .add("word/numbering.xml",
           fmt::format(R"(<w:numbering {}><w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0">)"
                       R"(<w:numFmt w:val="upperRoman"/><w:lvlText w:val="%1."/></w:lvl></w:abstractNum>)"
                       R"(<w:num w:numId="4"><w:abstractNumId w:val="0"/></w:num></w:numbering>)",
                       kW));
  const LoadedDocx loaded = must_load(package);
  ASSERT_EQ(loaded.headers.size(), 1u);
  // The pointer and optional checks here are ASSERT because the next line looks inside; going on
  // after a failure would dereference nothing.
  ASSERT_NE(loaded.headers[0].model, nullptr);
  EXPECT_EQ(loaded.headers[0].model->blocks.size(), 1u);
  ASSERT_TRUE(loaded.styles_read);
  ASSERT_EQ(loaded.styles_read->model.styles.size(), 1u);
  EXPECT_EQ(loaded.styles_read->model.styles[0].style_id, "Quote");
  ASSERT_TRUE(loaded.theme_read);
  EXPECT_EQ(loaded.theme_read->fonts.minor_latin, "Minor Face");
  ASSERT_TRUE(loaded.theme_read->colors);
  EXPECT_EQ(loaded.theme_read->colors->slots[4], (velm_base::Rgba{0x10, 0x20, 0x30}));
  ASSERT_NE(loaded.footnotes_read, nullptr);
  EXPECT_EQ(loaded.footnotes_read->notes.size(), 1u);
  ASSERT_TRUE(loaded.settings_read);
  ASSERT_TRUE(loaded.settings_read->default_tab_stop);
  // The tab stop is kept as the bare number written in the part, 360, with no unit conversion.
  EXPECT_EQ(loaded.settings_read->default_tab_stop->bare_number(), 360.0);
  EXPECT_EQ(loaded.settings_read->theme_font_lang, "vi-VN");
  ASSERT_TRUE(loaded.font_table_read);
  EXPECT_EQ(loaded.font_table_read->fonts,
            (std::vector<velm_wml::FontTableEntry>{{"Arial", velm_wml::FontFamilyClass::Swiss, {}}}));
  ASSERT_TRUE(loaded.numbering_read);
  // Definitions are keyed by w:numId, not by w:abstractNumId. The entry for num 4 takes its levels
  // from abstract definition 0, whose level 0 is upperRoman.
  ASSERT_TRUE(loaded.numbering_read->defs.contains(4));
  ASSERT_TRUE(loaded.numbering_read->defs.at(4)[0]);
  EXPECT_EQ(loaded.numbering_read->defs.at(4)[0]->num_fmt.kind, velm_numbering::NumFmt::Kind::UpperRoman);
  EXPECT_EQ(loaded.numbering_read->state.instances.at(4), 0u);

  // Layout is given these records, not the bytes.
  const velm_layout::ContextParts context = loaded.context_parts();
  // context_parts() gives pointers into the loaded document and no copies, so the LoadedDocx must
  // outlive the context and stay where it is while the context is used.
  EXPECT_EQ(context.styles, &loaded.styles_read->model);
  EXPECT_EQ(context.theme, &*loaded.theme_read);
  EXPECT_EQ(context.settings, &*loaded.settings_read);
  EXPECT_EQ(context.font_table, &*loaded.font_table_read);
  EXPECT_EQ(context.numbering, &*loaded.numbering_read);
  // The footnotes and the header models are shared pointers; equality means layout gets the same
  // object and nothing is parsed a second time.
  EXPECT_EQ(loaded.footnotes_part(), loaded.footnotes_read);
  EXPECT_EQ(loaded.layout_parts().headers.at(0).part, loaded.headers[0].model);
  // The editor's style table is the same reading.
  const std::optional<velm_doc::Doc> doc = doc_from_loaded(loaded);
  ASSERT_TRUE(doc && doc->styles);
  ASSERT_EQ(doc->styles->model.styles.size(), 1u);
  EXPECT_EQ(doc->styles->model.styles[0].style_id, "Quote");
  EXPECT_TRUE(doc->styles->style_ids.contains("Quote"));
  // And its numbering part is the one reading layout's views came from.
  ASSERT_TRUE(loaded.numbering_model && loaded.numbering);
  // The numbering model keeps the text it was parsed from, which is what lets the editor write the
  // part back.
  EXPECT_EQ(loaded.numbering_model->tree.source, *loaded.numbering);
  ASSERT_TRUE(doc->numbering);
  EXPECT_FALSE(doc->numbering_unreadable);
  EXPECT_EQ(doc->numbering->model.tree.source, *loaded.numbering);
  EXPECT_EQ(doc->numbering->last_num_id, 4);
  // With no edit made, serializing returns the loaded text exactly.
  EXPECT_EQ(doc->numbering->serialize(), *loaded.numbering);
}

// Parts that do not read give no records (a header or footer an empty one,
// which claims no space and draws nothing), and the load still succeeds.
TEST(LoadDocx, PartsThatDoNotReadGiveNoRecords) {
  Package package;
  package.body = para("x");
  package.rels = {{"rId1", "header", "header1.xml"}};
  package.add("word/header1.xml", "<w:hdr")
      .add("word/styles.xml", "<w:styles")
      .add("word/theme/theme1.xml", "<a:theme")
      .add("word/footnotes.xml", "<other/>");
  const LoadedDocx loaded = must_load(package);
  ASSERT_EQ(loaded.headers.size(), 1u);
  ASSERT_NE(loaded.headers[0].model, nullptr);
  // A header that does not parse keeps its entry in the list and a model that is not null, so code
  // that walks the headers needs no special case.
  EXPECT_TRUE(loaded.headers[0].model->blocks.empty());
  EXPECT_FALSE(loaded.styles_read);
  // Themes differ from styles here: an unreadable theme still gives a record, with default fonts
  // and no colours, while unreadable styles give none.
  ASSERT_TRUE(loaded.theme_read);
  EXPECT_EQ(loaded.theme_read->fonts, velm_dml::ThemeFonts{});
  EXPECT_FALSE(loaded.theme_read->colors);
  // This part is well-formed XML, but its root is not a footnotes element, and that alone is
  // enough to give no record.
  EXPECT_EQ(loaded.footnotes_read, nullptr);
  // Missing styles reach layout as a null pointer, and the editable document is still built, only
  // without a style table.
  EXPECT_EQ(loaded.context_parts().styles, nullptr);
  const std::optional<velm_doc::Doc> doc = doc_from_loaded(loaded);
  ASSERT_TRUE(doc);
  EXPECT_FALSE(doc->styles);
}

// Settings, font table and numbering parts that do not read are said once,
// in that order, where the package is loaded; laying the document out says
// nothing more and takes the defaults.
TEST(LoadDocx, UnreadableSettingsFontTableAndNumberingAreSaidOnceAtLoad) {
  Package package;
  package.body = para("x");
  package.add("word/settings.xml", "<w:settings><w:defaultTabStop w:val=\"360\">")
      .add("word/fontTable.xml", "<w:fonts><w:font w:name=\"Arial\">")
      .add("word/numbering.xml", "<w:numbering><w:num>");
  // These messages go to stderr and not into loaded.warnings, which is checked to be empty further
  // down, so the test has to capture the stream.
  testing::internal::CaptureStderr();
  // Not const, because open_loaded takes it over by move at the end of the test.
  LoadedDocx loaded = must_load(package);
  const std::string at_load = testing::internal::GetCapturedStderr();
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < at_load.size();) {
    const std::size_t end = at_load.find('\n', start);
    // Each message must end with a newline. Without this check a missing one would make end + 1
    // wrap round to 0, and the loop would start again and never finish.
    ASSERT_NE(end, std::string::npos) << at_load;
    lines.push_back(at_load.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 3u) << at_load;
  EXPECT_TRUE(lines[0].starts_with("settings part unreadable, defaults used: ")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("font table part unreadable, ignored: ")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("numbering part unreadable, lists left without numbers: ")) << lines[2];
  // The three parts fall back in different ways: settings give no record, while the font table and
  // the numbering give records with nothing in them. The numbering model the editor would use is
  // absent as well.
  EXPECT_FALSE(loaded.settings_read);
  ASSERT_TRUE(loaded.font_table_read);
  EXPECT_TRUE(loaded.font_table_read->fonts.empty());
  ASSERT_TRUE(loaded.numbering_read);
  EXPECT_TRUE(loaded.numbering_read->defs.empty());
  EXPECT_FALSE(loaded.numbering_model);
  EXPECT_TRUE(loaded.warnings.empty());
  // The editor takes the same reading: its numbering is unreadable, and
  // nothing more is said.
  testing::internal::CaptureStderr();
  const std::optional<velm_doc::Doc> doc = doc_from_loaded(loaded);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(doc);
  // The flag records that a numbering part was there but could not be read; an empty
  // doc->numbering alone would not show that. In the test above, where the part reads, the flag is
  // false.
  EXPECT_TRUE(doc->numbering_unreadable);
  EXPECT_FALSE(doc->numbering);

  // The fonts are built before the capture starts, so that only what open_loaded prints is
  // counted.
  velm_layout::LayoutFonts fonts = layout_test::system_fonts();
  testing::internal::CaptureStderr();
  // Moves from loaded, so every check that needs it has to come before this line.
  const auto state = open_loaded(std::move(loaded), "t.docx", std::nullopt, std::move(fonts));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(state);
  // 720 is the default. The 360 in the cut-off settings part is not used, so a part that fails to
  // parse contributes nothing, not even the values before the break.
  EXPECT_EQ(state->ctx.default_tab_stop, 720.0f);
  EXPECT_FALSE(state->ctx.compat15);
  EXPECT_TRUE(state->ctx.numbering_defs.empty());
}

TEST(LoadDocx, AMainPartThatIsNotWordprocessingMlGivesNoDocument) {
  Package package;
  package.body = para("x");
  LoadedDocx loaded = must_load(package);
  // The text is replaced after a normal load to hand doc_from_loaded a main part that is
  // well-formed XML with the wrong root element. Loading has already succeeded by then, so the
  // refusal comes from building the document.
  loaded.document = "<html><body/></html>";
  EXPECT_FALSE(doc_from_loaded(loaded));
}

// Layout is given every part in its list's order with its ids, text and
// pictures, and the package's pictures, an empty map when there are none.
TEST(LayoutPartsOf, CarriesEachPartAndThePackagePictures) {
  const auto text = [](std::string_view xml) { return std::make_shared<const std::string>(xml); };
  auto pictures = std::make_shared<velm_layout::MediaMap>();
  pictures->emplace("rId9", std::make_shared<const std::vector<std::uint8_t>>(3, std::uint8_t{7}));
  // The map is filled first and then shared under the type layout takes; both pointers refer to
  // the same map.
  const velm_layout::SharedMediaMap media = pictures;
  const auto read = [](std::string_view xml) { return velm_wml::wml_shared_header_footer(xml); };
  // The first header has pictures of its own and the second has none, so both a set and a null
  // media pointer are carried through.
  const std::vector<HfPart> headers{
      {"word/header1.xml", {"rId1", "rId4"}, text("<h1/>"), media, read("<h1/>")},
      {"word/header2.xml", {"rId2"}, text("<h2/>"), nullptr, read("<h2/>")}};
  const std::vector<HfPart> footers{{"word/footer1.xml", {"rId3"}, text("<f1/>"), nullptr, read("<f1/>")}};
  struct Case {
    const char* name;
    const std::vector<HfPart>* headers;
    const std::vector<HfPart>* footers;
    velm_layout::SharedMediaMap media;
  };
  const std::vector<HfPart> none;
  // Parts and package pictures vary separately, which covers all four combinations.
  const Case cases[] = {
      {"no parts, no pictures", &none, &none, nullptr},
      {"no parts, pictures", &none, &none, media},
      {"headers and footers, no pictures", &headers, &footers, nullptr},
      {"headers and footers, pictures", &headers, &footers, media},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const velm_layout::LayoutParts parts = layout_parts_of(*c.headers, *c.footers, c.media);
    // A null picture map is replaced by an empty one, so layout can look up ids without a null
    // check.
    ASSERT_NE(parts.media, nullptr);
    if (c.media) {
      // When pictures are given, the same map is passed on and not a copy of it.
      EXPECT_EQ(parts.media, c.media);
    } else {
      EXPECT_TRUE(parts.media->empty());
    }
    // Headers and footers go through the same checks, each pair holding the list that was given
    // and the list made from it.
    for (const auto& [given, made] :
         {std::pair{c.headers, &parts.headers}, std::pair{c.footers, &parts.footers}}) {
      // ASSERT, because the loop below indexes both lists by the length of the first.
      ASSERT_EQ(made->size(), given->size());
      for (std::size_t i = 0; i < given->size(); ++i) {
        EXPECT_EQ((*made)[i].name, (*given)[i].path);
        EXPECT_EQ((*made)[i].rel_ids, (*given)[i].ids);
        // Rules out the next comparison passing merely because both pointers are null.
        ASSERT_NE((*given)[i].model, nullptr);
        EXPECT_EQ((*made)[i].part, (*given)[i].model);
        // A part's own media pointer is passed on unchanged, so it can still be null; only the
        // package's map is replaced by an empty one.
        EXPECT_EQ((*made)[i].media, (*given)[i].media);
      }
    }
  }
}

}  // namespace
}  // namespace viewer::doc_state
