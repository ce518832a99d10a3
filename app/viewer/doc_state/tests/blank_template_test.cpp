// The blank template and the new-document defaults: what our reader and
// python-docx find in it, untouched and with the user's page and fonts.

#include "viewer/doc_state/blank_template.hpp"

#include <cstdio>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <velm_doc/edit_ops.hpp>
#include <velm_opc/package.hpp>
#include <velm_opc/save.hpp>
#include <velm_test_support/files.hpp>

#include "fixture.hpp"
#include "viewer/doc_state/save.hpp"

namespace viewer::doc_state {
namespace {

using settings::DocDefaultsPrefs;

// Sizes in twips. The margins run top, right, bottom, left, the same order the Python command
// prints them in, so one row of figures serves both readers. Equality is exact, with no tolerance
// for rounding.
struct Page {
  float width = 0;
  float height = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
  float left = 0;
  bool operator==(const Page&) const = default;
};

std::unique_ptr<DocState> open_template_bytes(const velm_opc::Bytes& bytes) {
  return doc_state_test::open_bytes(bytes);
}

// Reads the page from the layout rather than from the XML, so a match shows that the section
// settings got through parsing and layout. Only the first section is looked at.
Page page_of(const DocState& state) {
  const velm_layout::SectionLayout& s = state.layout.sections.at(0);
  return {s.page_w, s.page_h, s.margin_top, s.margin_right, s.margin_bottom, s.margin_left};
}

// An archive or part that cannot be read gives an empty string, which makes the searches in the
// caller fail instead of stopping the test program.
std::string styles_of(const velm_opc::Bytes& bytes) {
  auto archive = velm_opc::open_zip(bytes);
  if (!archive) return {};
  auto part = velm_opc::read_part(*archive, "word/styles.xml");
  return part ? std::string(velm_opc::as_text(*part)) : std::string();
}

// What python-docx reads: page width and height, then the four margins, in
// twips, and the paragraph count.
std::string python_docx_page(const velm_opc::Bytes& bytes) {
  // Python runs as a separate process, so the package has to be on disk before the command starts.
  const auto path = velm_test_support::temp_path("template.docx");
  velm_test_support::write_file(path, velm_opc::as_text(bytes));
  // Standard error is joined to the output: when python-docx refuses the package, its traceback
  // becomes the returned text and shows up in the failed comparison.
  const std::string command = fmt::format(
      "/usr/bin/python3 -c \"import docx; d = docx.Document('{}'); s = d.sections[0]; "
      "print(*[int(v.twips) for v in (s.page_width, s.page_height, s.top_margin, s.right_margin, "
      "s.bottom_margin, s.left_margin)], len(d.paragraphs))\" 2>&1",
      path.string());
  // Stays empty when the pipe cannot be opened, which then fails the comparison with the expected
  // figures.
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  // The newline that `print` adds is gone by now, so the result compares equal to a plain literal.
  return out;
}

// The exit status is zero only when the import works. The output is thrown away, as a missing
// module is an accepted state of the machine and not an error.
bool python_docx_present() { return std::system("/usr/bin/python3 -c 'import docx' >/dev/null 2>&1") == 0; }

TEST(BlankTemplate, OpensInOurReaderAndInPythonDocx) {
  const velm_opc::Bytes bytes(blank_template().begin(), blank_template().end());
  auto state = open_template_bytes(bytes);
  ASSERT_TRUE(state);
  EXPECT_TRUE(state->editable());
  EXPECT_EQ(state->layout.pages.size(), 1u);
  // A4 upright: 1134 twips is 2 cm and 1701 is 3 cm, so the left margin is the wide one.
  EXPECT_EQ(page_of(*state), (Page{11906, 16838, 1134, 1134, 1134, 1701}));
  EXPECT_EQ(state->source->main_part, "word/document.xml");
  // The skip leaves the test here, so it stands after the checks that need no Python.
  if (!python_docx_present()) GTEST_SKIP() << "python3-docx is not installed";
  // The last figure is the paragraph count: the blank template holds one paragraph.
  EXPECT_EQ(python_docx_page(bytes), "11906 16838 1134 1134 1134 1701 1");
}

// Compares whole packages, so even a rewrite of the zip container with unchanged parts would fail
// here.
TEST(ApplyDocDefaults, DefaultPreferencesGiveTheTemplateByteForByte) {
  const auto applied = apply_doc_defaults_to_package(blank_template(), settings::default_doc_settings());
  ASSERT_TRUE(applied);
  EXPECT_TRUE(std::ranges::equal(*applied, blank_template()));
}

TEST(ApplyDocDefaults, PageMarginsAndFontsFollowThePreferences) {
  // The expected page is held twice, as numbers for our layout and as the text python-docx prints;
  // a changed case needs both updated.
  struct Case {
    std::string what;
    DocDefaultsPrefs prefs;
    Page page;
    std::string python;
  };
  DocDefaultsPrefs landscape_narrow;
  // Landscape swaps the A4 sides: 11906 by 16838 becomes 16838 by 11906.
  landscape_narrow.landscape = true;
  landscape_narrow.margins = "narrow";
  DocDefaultsPrefs letter_custom;
  // The spaces and the capital are deliberate: the name must still be recognised as the 12240 by
  // 15840 sheet.
  letter_custom.paper = " Letter ";
  // Four different values, so that two margins written in each other's place would show.
  letter_custom.margins_custom = std::array<std::uint32_t, 4>{1000, 1100, 1200, 1300};
  DocDefaultsPrefs custom_paper;
  custom_paper.paper_custom = std::array<std::uint32_t, 2>{10000, 14000};
  custom_paper.margins = "moderate";
  const std::vector<Case> cases = {
      {"landscape, narrow",
       landscape_narrow,
       {16838, 11906, 720, 720, 720, 720},
       "16838 11906 720 720 720 720 1"},
      {"letter, custom margins",
       letter_custom,
       {12240, 15840, 1000, 1100, 1200, 1300},
       "12240 15840 1000 1100 1200 1300 1"},
      {"custom paper, moderate",
       custom_paper,
       {10000, 14000, 1440, 1080, 1440, 1080},
       "10000 14000 1440 1080 1440 1080 1"},
  };
  // Asked once before the loop, since the question starts a process. Without python-docx the cases
  // still run against our own reader.
  const bool python = python_docx_present();
  for (const Case& c : cases) {
    const auto applied = apply_doc_defaults_to_package(blank_template(), c.prefs);
    ASSERT_TRUE(applied) << c.what << ": " << display(applied.error());
    auto state = open_template_bytes(*applied);
    ASSERT_TRUE(state) << c.what;
    EXPECT_EQ(page_of(*state), c.page) << c.what;
    if (python) {
      EXPECT_EQ(python_docx_page(*applied), c.python) << c.what;
    }
  }

  DocDefaultsPrefs fonts;
  fonts.font = "Arial";
  // Half points: 24 is 12 pt, and the same 24 is looked for in `w:sz` below.
  fonts.size_half_pt = 24;
  fonts.heading_font = "Cambria";
  fonts.heading_sizes[0] = 32;
  const auto applied = apply_doc_defaults_to_package(blank_template(), fonts);
  ASSERT_TRUE(applied) << display(applied.error());
  // The searches run on the raw XML text, so they depend on the quoting and spacing the styles are
  // written with, not just on the values.
  const std::string styles = styles_of(*applied);
  EXPECT_NE(styles.find(R"(w:ascii="Arial")"), std::string::npos) << styles;
  EXPECT_NE(styles.find(R"(<w:sz w:val="24"/>)"), std::string::npos) << styles;
  EXPECT_NE(styles.find(R"(w:styleId="Heading1")"), std::string::npos) << styles;
  EXPECT_NE(styles.find(R"(w:ascii="Cambria")"), std::string::npos) << styles;
}

// Preferences that differ from the defaults in their words only change
// nothing in the template: the new document is the plain template, not a
// refusal.
TEST(ApplyDocDefaults, PreferencesThatChangeNothingGiveThePlainTemplate) {
  DocDefaultsPrefs same;
  same.paper = " A4 ";
  same.margins = "ND30";
  // Guards the premise: if these compared equal to the defaults, the test would only repeat the
  // byte-for-byte one above.
  ASSERT_NE(same, settings::default_doc_settings());
  const auto applied = apply_doc_defaults_to_package(blank_template(), same);
  ASSERT_TRUE(applied) << display(applied.error());
  auto state = open_template_bytes(*applied);
  ASSERT_TRUE(state);
  EXPECT_EQ(page_of(*state), (Page{11906, 16838, 1134, 1134, 1134, 1701}));

  // Preferences the editing core will not write (a font name with a control
  // character) leave the template as it is.
  DocDefaultsPrefs refused;
  refused.font = std::string("Times\x02");
  const auto plain = apply_doc_defaults_to_package(blank_template(), refused);
  ASSERT_TRUE(plain) << display(plain.error());
  // The bytes are compared and not just the page, so a partly applied font would be noticed.
  EXPECT_TRUE(std::ranges::equal(*plain, blank_template()));
}

TEST(ApplyDocDefaults, APackageThatDoesNotOpenGivesItsErrorText) {
  DocDefaultsPrefs prefs;
  // Asks for a real change, so that the package has to be opened.
  prefs.landscape = true;
  const std::string junk = "not a zip";
  const auto applied = apply_doc_defaults_to_package(velm_opc::as_bytes(junk), prefs);
  ASSERT_FALSE(applied);
  EXPECT_FALSE(display(applied.error()).empty());
  EXPECT_EQ(applied.error().kind, NewDocumentErrorKind::Package);
  // Opening the same bytes directly supplies the expected text, so the test checks that the
  // package error is passed on unaltered without fixing its wording here.
  const auto opened = velm_opc::open_zip(velm_opc::Bytes(junk.begin(), junk.end()));
  ASSERT_FALSE(opened);
  EXPECT_EQ(display(applied.error()), velm_opc::display(opened.error()));
}

// The template with one part replaced, as a damaged copy would carry it.
velm_opc::Bytes template_with(std::string_view part, std::string_view text) {
  // The checks in this helper are `EXPECT_TRUE` because gtest's `ASSERT_` macros return without a
  // value and cannot be used in a function that returns one.
  const velm_opc::Bytes blank(blank_template().begin(), blank_template().end());
  auto package = velm_opc::open_zip(blank);
  EXPECT_TRUE(package);
  const velm_opc::PartEdit edits[] = {{part, velm_opc::as_bytes(text)}};
  auto saved = velm_opc::save_package(*package, edits, {});
  EXPECT_TRUE(saved);
  return saved ? std::move(*saved) : velm_opc::Bytes{};
}

TEST(ApplyDocDefaults, APartThatDoesNotReadNamesTheLayerThatRefusedIt) {
  struct Case {
    const char* what;
    std::string_view part;
    std::string_view text;
    NewDocumentErrorKind kind;
    std::string_view display;
  };
  // The first text is well-formed XML with the wrong root, the second is not well formed, and both
  // are reported by the model layer. The offsets count from the start of the part: `<w:styles>`
  // takes 10 characters, so the mismatched end tag is at 10, while the unclosed element starts at
  // 0.
  const Case cases[] = {
      {"main part not a document", "word/document.xml", "<root/>", NewDocumentErrorKind::Model,
       "root is not w:document (found {}root)"},
      {"main part not XML", "word/document.xml", "<w:document>", NewDocumentErrorKind::Model,
       "unclosed element at 0"},
      {"styles part not XML", "word/styles.xml", "<w:styles></w:style>", NewDocumentErrorKind::Styles,
       "xml error at 10: end tag </w:style> does not match the open element <w:styles>"},
  };
  DocDefaultsPrefs prefs;
  prefs.landscape = true;
  for (const Case& c : cases) {
    const velm_opc::Bytes damaged = template_with(c.part, c.text);
    const auto applied = apply_doc_defaults_to_package(damaged, prefs);
    ASSERT_FALSE(applied) << c.what;
    EXPECT_EQ(applied.error().kind, c.kind) << c.what;
    EXPECT_EQ(display(applied.error()), c.display) << c.what;
  }
}

TEST(NewDocument, TypedSavedAsAndReopened) {
  DocDefaultsPrefs prefs;
  prefs.landscape = true;
  auto made = new_document(prefs, "Untitled", layout_test::system_fonts());
  ASSERT_TRUE(made) << display(made.error());
  // A reference into what `made` owns, so `made` has to stay alive to the end of the test.
  DocState& state = **made;
  EXPECT_FALSE(state.file_path);
  EXPECT_EQ(page_of(state).width, 16838);
  // The edit goes straight to the document model and gives the save below something to write.
  ASSERT_TRUE(velm_doc::insert_text(*state.doc, 0, 0, "Hello new document"));
  // The document has changed but has no file yet, so a plain save asks for a path instead of
  // reporting `NoChange`.
  EXPECT_EQ(save_docx(state), SaveOutcome::NeedsPath);
  const auto path = velm_test_support::temp_path("new-document.docx");
  ASSERT_EQ(save_docx_to(state, path), SaveOutcome::Saved) << state.last_save_error;
  // Save as also renames the state, from "Untitled" to the file name of the target.
  EXPECT_EQ(state.name, path.filename().string());
  // Loaded afresh from disk, so the checks below see what was written and not the state still in
  // memory.
  auto loaded = load_docx_file(path);
  ASSERT_TRUE(loaded);
  auto reopened = open_loaded(std::move(*loaded), "new-document.docx", path, layout_test::system_fonts());
  // A missing paragraph reads as empty text and fails the comparison.
  EXPECT_EQ(velm_doc::para_text(*reopened->doc, 0).value_or(""), "Hello new document");
  // The width is still the long side of A4, so the landscape setting was stored in the saved file
  // too.
  EXPECT_EQ(page_of(*reopened).width, 16838);
}

}  // namespace
}  // namespace viewer::doc_state
