/*
 * Checks how a requested family, script class and weight end in one concrete font face. A
 * LayoutFonts value carries the shared state: the font database, the loaded and shaping faces, and
 * a cache of earlier answers. resolve_font_with_fallback picks a face and fills that state, and
 * resolved_font_key then reads back the key of the choice, so the key is empty until the request
 * has been resolved. Since answers are kept, tests that change what is available either start from
 * a new LayoutFonts or go through set_family_kinds. Tests that rest on installed fonts skip where
 * those are absent.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "layout_fonts_fixture.hpp"
#include "velm_layout/font_resolution.hpp"

namespace {

using namespace velm_layout;
using layout_test::request;

// GTEST_SKIP returns from the enclosing function, so this has to be expanded in the test body
// itself; inside a helper it would leave only the helper. The first family that is missing ends
// the test.
#define REQUIRE_FAMILIES(...)                                                        \
  for (std::string_view family : {__VA_ARGS__}) {                                    \
    if (!layout_test::installed(family)) GTEST_SKIP() << family << " not installed"; \
  }

// An unknown key gives an empty string instead of the exception that at() would throw, so a wrong
// key shows up as an ordinary failed comparison with the family name.
std::string family_of_key(const LayoutFonts& fonts, const std::string& key) {
  auto it = fonts.font_faces.find(key);
  return it == fonts.font_faces.end() ? std::string() : it->second->info.family;
}

// Font state over only the given installed families' files.
LayoutFonts fonts_of_families(std::initializer_list<std::string_view> families) {
  // The full database serves only to find file paths. A family that find_face does not know adds
  // no file, so callers check with REQUIRE_FAMILIES first.
  LayoutFonts all = layout_test::system_fonts();
  std::vector<std::filesystem::path> files;
  for (std::string_view family : families) {
    if (const auto index = fonts::find_face(all.font_db, family, false, false)) {
      files.emplace_back(all.font_db.faces[*index].path);
    }
  }
  // Starting from a new LayoutFonts keeps cached answers and recorded substitutions of the system
  // state out of the result.
  LayoutFonts fonts;
  fonts.font_db = fonts::load_font_files(files);
  return fonts;
}

TEST(FontResolution, EastAsianTextStaysInTheFaceWhenNoFaceShowsTheScript) {
  REQUIRE_FAMILIES("Liberation Serif", "Liberation Sans");
  // The database is cut down to two Latin families, so an East Asian font that happens to be
  // installed cannot answer these requests.
  LayoutFonts fonts = fonts_of_families({"Liberation Serif", "Liberation Sans"});
  for (ScriptClass script : {ScriptClass::Korean, ScriptClass::Japanese, ScriptClass::Chinese}) {
    for (const char* family : {"Liberation Serif", "Liberation Sans"}) {
      const RunProps r = request(family, script);
      const velm_text::ShapingFace* face = resolve_font_with_fallback(fonts, r);
      ASSERT_NE(face, nullptr);
      // The choice is checked along two paths: the face returned for shaping, and the entry in
      // font_faces that the resolved key leads to.
      EXPECT_EQ(face->face()->info.family, family);
      EXPECT_EQ(family_of_key(fonts, resolved_font_key(fonts, r)), family);
    }
  }
}

TEST(FontResolution, EastAsianTextReachesAnInstalledFaceThatShowsTheScript) {
  REQUIRE_FAMILIES("Liberation Serif", "Liberation Sans", "WenQuanYi Micro Hei");
  LayoutFonts fonts = layout_test::system_fonts();
  for (ScriptClass script : {ScriptClass::Korean, ScriptClass::Japanese, ScriptClass::Chinese}) {
    // Neither the document's face nor the well-known one for the script
    // (Batang, MS Mincho, SimSun...) is installed.
    for (const char* family : {"Liberation Serif", "Liberation Sans", "SimSun", "MS Mincho"}) {
      const RunProps r = request(family, script);
      const velm_text::ShapingFace* face = resolve_font_with_fallback(fonts, r);
      ASSERT_NE(face, nullptr);
      // Coverage is checked instead of a family name, because another installed font that shows
      // the script may be the one chosen.
      EXPECT_TRUE(face_shows_script(*face->face(), script)) << family << " " << static_cast<int>(script);
      // A face reached for its script is not marked as standing in for a named family, even when
      // the family asked for, such as SimSun, is missing. Compare
      // UninstalledFamilyFallsToTheChain, where the mark holds the name asked for.
      EXPECT_FALSE(face->face()->requested) << family;
    }
  }
  // Latin text keeps its face; only the missing families were recorded.
  const RunProps latin = request("Liberation Sans");
  // This uses the same LayoutFonts that just answered "Liberation Sans" for three East Asian
  // classes, so an answer cached without regard to the script class would show here as a wrong
  // key.
  ASSERT_NE(resolve_font_with_fallback(fonts, latin), nullptr);
  EXPECT_EQ(resolved_font_key(fonts, latin), "LiberationSans");
  for (const auto& [asked, used] : fonts.font_db.substitutions) {
    EXPECT_TRUE(asked == "SimSun" || asked == "MS Mincho" || asked == "Batang" || asked == "Malgun Gothic")
        << asked;
  }
}

TEST(FontResolution, TheFontTableKindPicksTheFaceOfAMissingFamily) {
  REQUIRE_FAMILIES("Liberation Serif", "Liberation Sans", "Liberation Mono", "Carlito");
  using velm_style::FontFamilyClass;
  using velm_style::FontPitch;
  LayoutFonts fonts = layout_test::system_fonts();
  // The Calibri and Tahoma entries say Roman, yet Carlito and LiberationSans are expected below.
  // If the table overrode what is known of those families, both would come out as LiberationSerif.
  set_family_kinds(fonts, velm_style::FontTable{{
                              {"Verdana Imaginary", FontFamilyClass::Swiss, FontPitch::Variable},
                              {"Consolas Imaginary", FontFamilyClass::Modern, FontPitch::Fixed},
                              {"Fixed Script", FontFamilyClass::Script, FontPitch::Fixed},
                              {"Book Imaginary", FontFamilyClass::Roman, FontPitch::Variable},
                              {"Calibri", FontFamilyClass::Roman, FontPitch::Variable},
                              {"Wingdings Imaginary", FontFamilyClass::Auto, FontPitch::Variable},
                              {"Tahoma", FontFamilyClass::Roman, FontPitch::Variable},
                          }});
  // Keys are spelled like PostScript names, without the spaces of the family name: "Liberation
  // Sans" is found under "LiberationSans".
  struct Case {
    const char* family;
    const char* expected_key;
  };
  const Case cases[] = {
      {"Verdana Imaginary", "LiberationSans"},
      {"verdana-imaginary", "LiberationSans"},  // names match as families do
      {"Consolas Imaginary", "LiberationMono"},
      {"Fixed Script", "LiberationMono"},
      {"Book Imaginary", "LiberationSerif"},
      {"Calibri", "Carlito"},  // the stand-in comes before the kind
      {"Wingdings Imaginary", "LiberationSerif"},
      {"Not In The Table", "LiberationSerif"},
      // Well-known families, listed or not, keep the kind they are.
      {"Consolas", "LiberationMono"},
      {"Segoe UI", "LiberationSans"},
      {"Georgia", "LiberationSerif"},
      {"Tahoma", "LiberationSans"},
  };
  for (const Case& c : cases) {
    const RunProps r = request(c.family);
    ASSERT_NE(resolve_font_with_fallback(fonts, r), nullptr) << c.family;
    EXPECT_EQ(resolved_font_key(fonts, r), c.expected_key) << c.family;
  }
  // Another document's table: answers resting on the old kinds are gone.
  set_family_kinds(
      fonts, velm_style::FontTable{{{"Verdana Imaginary", FontFamilyClass::Roman, FontPitch::Default}}});
  // The same request gave LiberationSans under the first table, where the family was Swiss. Now it
  // is Roman, so a cached answer that outlived set_family_kinds would still give LiberationSans.
  const RunProps verdana = request("Verdana Imaginary");
  ASSERT_NE(resolve_font_with_fallback(fonts, verdana), nullptr);
  EXPECT_EQ(resolved_font_key(fonts, verdana), "LiberationSerif");
}

TEST(FontResolution, AVietnameseParagraphInAMissingFaceStaysInOneFace) {
  REQUIRE_FAMILIES("Liberation Serif", "Caladea", "Carlito");
  LayoutFonts fonts = layout_test::system_fonts();
  // With Cambria present the request would not be for a missing face, and the test would say
  // nothing about substitution.
  if (fonts::find_face(fonts.font_db, "Cambria", false, false)) GTEST_SKIP() << "Cambria is installed here";
  // Words with and without the letters Vietnamese adds: each is measured on
  // its own, and all of them must come out of the same face.
  for (const char* family : {"Cambria", "Calibri"}) {
    // The set is new for each family, so Cambria and Calibri may end in different faces; only the
    // words within one family have to agree.
    std::set<std::string> keys;
    for (const char* word :
         {"\u0110o\u1EA1n", "v\u0103n", "ch\u1EEF", "M\u1EE5c", "th\u1EE9", "nh\u1EA5t", "The"}) {
      // The word takes part in choosing the request. "The" is plain ASCII while the first word
      // needs U+0110 and U+1EA1, so a choice made from each word's own letters could split the
      // paragraph between two faces.
      const RunProps covering = covering_request(fonts, request(family), word);
      ASSERT_NE(resolve_font_with_fallback(fonts, covering), nullptr) << word;
      keys.insert(resolved_font_key(fonts, covering));
    }
    // One distinct key means that the words agree; which face they agree on is left open.
    EXPECT_EQ(keys.size(), 1u) << family;
  }
}

TEST(FontResolution, KindOfAFontTableEntry) {
  using velm_style::FontFamilyClass;
  using velm_style::FontPitch;
  using Kind = fonts::GenericFamily;
  struct Case {
    FontFamilyClass family;
    FontPitch pitch;
    Kind kind;
  };
  // Fixed pitch wins over the class, so Swiss with Fixed is Monospace. Modern counts as Monospace
  // unless the pitch is Variable, which makes it Sans. Auto, Script and Decorative tell nothing by
  // themselves and stay Unknown without a fixed pitch.
  const Case cases[] = {
      {FontFamilyClass::Swiss, FontPitch::Variable, Kind::Sans},
      {FontFamilyClass::Swiss, FontPitch::Fixed, Kind::Monospace},
      {FontFamilyClass::Roman, FontPitch::Default, Kind::Serif},
      {FontFamilyClass::Modern, FontPitch::Default, Kind::Monospace},
      {FontFamilyClass::Modern, FontPitch::Fixed, Kind::Monospace},
      {FontFamilyClass::Modern, FontPitch::Variable, Kind::Sans},
      {FontFamilyClass::Auto, FontPitch::Fixed, Kind::Monospace},
      {FontFamilyClass::Auto, FontPitch::Variable, Kind::Unknown},
      {FontFamilyClass::Script, FontPitch::Variable, Kind::Unknown},
      {FontFamilyClass::Decorative, FontPitch::Default, Kind::Unknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(generic_family_of({"Face", c.family, c.pitch}), c.kind)
        << static_cast<int>(c.family) << " " << static_cast<int>(c.pitch);
  }
}

TEST(FontResolution, EastAsianFallbackFamiliesByScriptAndSerifStyle) {
  REQUIRE_FAMILIES("Liberation Serif", "Liberation Sans", "DejaVu Sans");
  LayoutFonts fonts = layout_test::system_fonts();
  // Stand-ins registered under the well-known names; none of the installed
  // faces covers the scripts, so only the names decide.
  const std::vector<std::uint8_t> stand_in = layout_test::installed_bytes("DejaVu Sans");
  // The third argument is the family that requests match and the fourth is the name that comes
  // back as the key, which is why "MS Mincho" is expected as "MS-Mincho" below.
  ASSERT_TRUE(fonts::add_embedded_font_named(fonts.font_db, stand_in, "Batang", "Batang"));
  ASSERT_TRUE(fonts::add_embedded_font_named(fonts.font_db, stand_in, "Malgun Gothic", "MalgunGothic"));
  ASSERT_TRUE(fonts::add_embedded_font_named(fonts.font_db, stand_in, "MS Mincho", "MS-Mincho"));
  ASSERT_TRUE(fonts::add_embedded_font_named(fonts.font_db, stand_in, "SimSun", "SimSun"));
  struct Case {
    const char* family;
    ScriptClass script;
    const char* expected_key;
  };
  // Korean is the class tried with both styles: the serif face leads to Batang and the sans face
  // to Malgun Gothic. The last row is the control, where text of no special script stays in its
  // own face although the fallback families are present.
  const Case cases[] = {
      {"Liberation Serif", ScriptClass::Korean, "Batang"},       // serif: Batang
      {"Liberation Sans", ScriptClass::Korean, "MalgunGothic"},  // sans per PANOSE: Malgun Gothic
      {"Liberation Serif", ScriptClass::Japanese, "MS-Mincho"},
      {"Liberation Sans", ScriptClass::Chinese, "SimSun"},
      {"Liberation Sans", ScriptClass::Other, "LiberationSans"},
  };
  for (const Case& c : cases) {
    const RunProps r = request(c.family, c.script);
    ASSERT_NE(resolve_font_with_fallback(fonts, r), nullptr) << c.family;
    EXPECT_EQ(resolved_font_key(fonts, r), c.expected_key) << c.family << " " << static_cast<int>(c.script);
  }
  // Asking for a fallback family itself ends at that family.
  const RunProps sim = request("SimSun", ScriptClass::Chinese);
  ASSERT_NE(resolve_font_with_fallback(fonts, sim), nullptr);
  EXPECT_EQ(resolved_font_key(fonts, sim), "SimSun");
}

TEST(FontResolution, AFaceThatCoversTheScriptIsKept) {
  REQUIRE_FAMILIES("Caladea", "DejaVu Sans");
  LayoutFonts fonts = layout_test::system_fonts();
  // A Japanese-named face with Han, Hangul and kana in its character map.
  const std::vector<std::uint8_t> covering = layout_test::with_character_map(
      layout_test::installed_bytes("Caladea"), {U'\u3042', U'\u4E00', U'\uAC00'});
  ASSERT_TRUE(fonts::add_embedded_font_named(fonts.font_db, covering, "Covering Mincho", "CoveringMincho"));
  const std::vector<std::uint8_t> stand_in = layout_test::installed_bytes("DejaVu Sans");
  // SimSun and Batang give Chinese and Korean text somewhere else to go. Without them the face
  // could be kept merely for want of another.
  ASSERT_TRUE(fonts::add_embedded_font_named(fonts.font_db, stand_in, "SimSun", "SimSun"));
  ASSERT_TRUE(fonts::add_embedded_font_named(fonts.font_db, stand_in, "Batang", "Batang"));
  // The flags are checked before resolution, so a character map that was not read fails here and
  // not as a puzzling key further down. U+4E00 accounts for Han, U+AC00 for Hangul and U+3042 for
  // kana.
  const fonts::SharedFontFace face = fonts::face_for_family(fonts.font_db, "Covering Mincho", false, false);
  ASSERT_TRUE(face);
  EXPECT_TRUE(face->has_han);
  EXPECT_TRUE(face->has_hangul);
  EXPECT_TRUE(face->has_kana);
  for (ScriptClass script : {ScriptClass::Chinese, ScriptClass::Korean, ScriptClass::Japanese}) {
    const RunProps r = request("Covering Mincho", script);
    ASSERT_NE(resolve_font_with_fallback(fonts, r), nullptr);
    EXPECT_EQ(resolved_font_key(fonts, r), "CoveringMincho") << static_cast<int>(script);
  }
}

TEST(FontResolution, EmojiUsesTheEmojiFamilyOnlyWhereItExists) {
  REQUIRE_FAMILIES("DejaVu Sans");
  LayoutFonts fonts = layout_test::system_fonts();
  const RunProps emoji = request("DejaVu Sans", ScriptClass::Emoji);
  const RunProps other = request("DejaVu Sans", ScriptClass::Other);
  ASSERT_NE(resolve_font_with_fallback(fonts, emoji), nullptr);
  ASSERT_NE(resolve_font_with_fallback(fonts, other), nullptr);
  EXPECT_EQ(resolved_font_key(fonts, emoji), "DejaVuSans");
  EXPECT_EQ(fonts.font_resolution_cache.size(), 2u);  // separate entries per class

  // A second state is needed because the first already holds a cached emoji answer of DejaVuSans.
  LayoutFonts with_emoji = layout_test::system_fonts();
  ASSERT_TRUE(fonts::add_embedded_font_named(with_emoji.font_db, layout_test::installed_bytes("DejaVu Sans"),
                                             "Apple Color Emoji", "AppleColorEmoji"));
  ASSERT_NE(resolve_font_with_fallback(with_emoji, emoji), nullptr);
  EXPECT_EQ(resolved_font_key(with_emoji, emoji), "AppleColorEmoji");
  // The emoji family must not draw in other text: the same family asked for with the Other class
  // stays in DejaVuSans.
  ASSERT_NE(resolve_font_with_fallback(with_emoji, other), nullptr);
  EXPECT_EQ(resolved_font_key(with_emoji, other), "DejaVuSans");
}

TEST(FontResolution, BoldAndRegularResolveToTwoFaces) {
  REQUIRE_FAMILIES("DejaVu Sans");
  LayoutFonts fonts = layout_test::system_fonts();
  const RunProps regular = request("DejaVu Sans");
  const RunProps bold = request("DejaVu Sans", ScriptClass::Other, true);
  // Reading the key does not resolve anything; before the first resolution it is empty.
  EXPECT_EQ(resolved_font_key(fonts, regular), "");
  ASSERT_NE(resolve_font_with_fallback(fonts, regular), nullptr);
  ASSERT_NE(resolve_font_with_fallback(fonts, bold), nullptr);
  EXPECT_EQ(resolved_font_key(fonts, regular), "DejaVuSans");
  EXPECT_EQ(resolved_font_key(fonts, bold), "DejaVuSans-Bold");
  EXPECT_EQ(fonts.shaping_faces.size(), 2u);
  // The second request is served from the cache with the same face.
  const velm_text::ShapingFace* again = resolve_font_with_fallback(fonts, regular);
  // Addresses are compared: the result points at the element inside shaping_faces, not at a copy,
  // so it must not be used after the LayoutFonts is gone.
  EXPECT_EQ(again, &fonts.shaping_faces.at("DejaVuSans"));
}

TEST(FontResolution, UninstalledFamilyFallsToTheChain) {
  REQUIRE_FAMILIES("Liberation Serif");
  LayoutFonts fonts = layout_test::system_fonts();
  // These families come before Liberation Serif in the chain, so with one of them installed a
  // different key would be correct.
  if (fonts::find_face(fonts.font_db, "Times New Roman", false, false) ||
      fonts::find_face(fonts.font_db, "Arial", false, false) ||
      fonts::find_face(fonts.font_db, "Helvetica", false, false)) {
    GTEST_SKIP() << "an earlier fallback family is installed";
  }
  const RunProps r = request("Garamond Imaginary");
  ASSERT_NE(resolve_font_with_fallback(fonts, r), nullptr);
  const std::string key = resolved_font_key(fonts, r);
  EXPECT_EQ(key, "LiberationSerif");
  const fonts::SharedFontFace& face = fonts.font_faces.at(key);
  // The substitute remembers the name that was asked for, while its own info still describes the
  // real face.
  EXPECT_EQ(face->requested, std::optional<std::string>("Garamond Imaginary"));
  // The count is taken after the first resolution, which may itself record a substitution; only
  // growth caused by the repeat counts as a failure.
  const std::size_t substitutions = fonts.font_db.substitutions.size();
  resolve_font_with_fallback(fonts, r);  // cached: no new substitution
  EXPECT_EQ(fonts.font_db.substitutions.size(), substitutions);
}

TEST(FontResolution, OnePostScriptNameNeverMixesTwoFiles) {
  REQUIRE_FAMILIES("Liberation Serif", "DejaVu Sans");
  LayoutFonts fonts = layout_test::system_fonts();
  // A second face claiming the PostScript name of an installed one.
  ASSERT_TRUE(fonts::add_embedded_font_named(fonts.font_db, layout_test::installed_bytes("DejaVu Sans"),
                                             "Impostor", "LiberationSerif"));
  const RunProps real = request("Liberation Serif");
  const RunProps impostor = request("Impostor");
  const velm_text::ShapingFace* real_face = resolve_font_with_fallback(fonts, real);
  const velm_text::ShapingFace* impostor_face = resolve_font_with_fallback(fonts, impostor);
  ASSERT_TRUE(real_face && impostor_face);
  const std::string real_key = resolved_font_key(fonts, real);
  const std::string impostor_key = resolved_font_key(fonts, impostor);
  // Both faces claim "LiberationSerif", so at least one key must differ from that name. The test
  // asks only that the keys differ, not how they are spelled.
  EXPECT_NE(real_key, impostor_key);
  // Glyph numbers mean something only in the font they were shaped with. If one key led to
  // different fonts in font_faces and shaping_faces, text would be painted with the wrong glyphs.
  for (const std::string& key : {real_key, impostor_key}) {
    // The painted face and the shaping face are the same file and index.
    EXPECT_EQ(fonts.font_faces.at(key)->data.get(), fonts.shaping_faces.at(key).face()->data.get());
    // The index is compared as well as the data, because one font file can hold several faces.
    EXPECT_EQ(fonts.font_faces.at(key)->info.index, fonts.shaping_faces.at(key).face()->info.index);
  }
  EXPECT_EQ(fonts.font_faces.at(real_key)->info.family, "Liberation Serif");
  EXPECT_EQ(fonts.font_faces.at(impostor_key)->info.family, "Impostor");
}

TEST(FontResolution, LastResortIsTheEmbeddedInterfaceFace) {
  LayoutFonts fonts;
  // Loading an empty list still leaves the embedded interface faces in the database, unlike the
  // default LayoutFonts in the next test, which has none.
  fonts.font_db = fonts::load_font_files({});
  // Capture starts before resolution, which reports the missing family on stderr, and is read back
  // before the first ASSERT, so a failed check cannot return with stderr still captured.
  testing::internal::CaptureStderr();
  const RunProps r = request("Nothing Installed");
  const velm_text::ShapingFace* face = resolve_font_with_fallback(fonts, r);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(resolved_font_key(fonts, r), "Inter18pt-Regular");
  EXPECT_NE(err.find("Nothing Installed"), std::string::npos);
  const auto snapshot = snapshot_font_faces(fonts);
  ASSERT_EQ(snapshot.size(), 1u);
  // The snapshot shares the loaded face instead of copying it, hence the comparison of pointers.
  EXPECT_EQ(snapshot.at("Inter18pt-Regular").get(), fonts.font_faces.at("Inter18pt-Regular").get());
}

TEST(FontResolution, EmptyDatabaseResolvesNothingAndCachesNothing) {
  LayoutFonts fonts;  // not even the interface faces
  const RunProps r = request("Anything");
  EXPECT_EQ(resolve_font_with_fallback(fonts, r), nullptr);
  // A failure is not remembered, so the same request is tried afresh next time and can succeed
  // once the database has faces.
  EXPECT_TRUE(fonts.font_resolution_cache.empty());
  EXPECT_EQ(resolved_font_key(fonts, r), "");
}

}  // namespace
