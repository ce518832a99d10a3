/*
 * Tests how font files become a database of faces and how a requested name finds one. Most tests
 * write fonts into a temporary folder, build a database over it, then ask for a face by family or
 * by whole font name. The answers show which face was chosen, whether it carries the requested
 * name as a substitute, and what the database recorded on the way. Lookups change the database,
 * since they fill caches, read pending files and add substitutions, so the order of calls within a
 * test matters. Tests that need installed fonts are skipped where those are absent.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "font_fixtures.hpp"
#include "fonts/font_db.hpp"
#include "fonts/font_file.hpp"
#include "fonts/font_index.hpp"
#include "fonts/font_reader.hpp"

namespace {

using fonts_test::TempDir;
using fonts_test::write_file;
namespace fs = std::filesystem;

// Leaves out the faces built into the program, which are in every database and would hide whether
// a scan found anything.
std::vector<std::string> indexed_paths(const fonts::FontDb& db) {
  std::vector<std::string> out;
  for (const auto& face : db.faces) {
    if (face.path != fonts::kEmbeddedPath) out.push_back(face.path);
  }
  return out;
}

bool indexed(const fonts::FontDb& db, const fs::path& path) {
  const auto paths = indexed_paths(db);
  return std::find(paths.begin(), paths.end(), path.string()) != paths.end();
}

// Scans as the program does, but from one root. With `home` left null no home folder is added, so
// fonts of the user running the tests cannot change a result.
fonts::FontDb db_over(const fs::path& root, const char* home = nullptr) {
  const fs::path roots[] = {root};
  const auto dirs = fonts::font_dirs_under(roots, home);
  return fonts::load_font_files(dirs);
}

// Spaces, hyphens and underscores vanish and case folds beyond ASCII, so different spellings of
// one family meet in one key. In the last case the same capital sigma becomes σ at the start and ς
// at the end of the word.
TEST(FamilyKey, FoldsCaseAndDropsSeparators) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Times New Roman", "timesnewroman"},
      {"times-new_roman", "timesnewroman"},
      {"TimesNewRoman", "timesnewroman"},
      {"", ""},
      {"ÁRIAL Ünicode", "árialünicode"},
      {"STRASSE", "strasse"},
      {"ΣΊΣΥΦΟΣ", "σίσυφος"},  // full case mapping: final sigma
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(fonts::family_key(name), key) << name;
}

// The root itself is listed, then folders down to four levels below it, so `a/b/c/d` is in and `e`
// is out. The root that does not exist is passed over without an error.
TEST(FontDirs, ScansFourLevelsAndHomeOnlyWhenSet) {
  TempDir tmp;
  const fs::path root = tmp.path() / "root";
  fs::create_directories(root / "a/b/c/d/e");
  fs::create_directories(tmp.path() / "home/.fonts/x");
  const fs::path roots[] = {root, tmp.path() / "missing"};
  const auto without_home = fonts::font_dirs_under(roots, nullptr);
  // The order is part of the test: a parent comes before its children, and earlier folders win
  // when two files offer the same family.
  const std::vector<fs::path> expected = {root, root / "a", root / "a/b", root / "a/b/c", root / "a/b/c/d"};
  EXPECT_EQ(without_home, expected);

  const std::string home = (tmp.path() / "home").string();
  const auto with_home = fonts::font_dirs_under(roots, home.c_str());
  // The two extra entries are `.fonts` and its subfolder `x`; they follow the five from the roots,
  // at indexes 5 and 6.
  ASSERT_EQ(with_home.size(), expected.size() + 2);
  EXPECT_EQ(with_home[5], tmp.path() / "home/.fonts");
  EXPECT_EQ(with_home[6], tmp.path() / "home/.fonts/x");
}

// Checks that the home font folder follows HOME at each call: the second call, with HOME unset,
// must list system folders alone.
TEST(FontDirs, DefaultRootsFollowHome) {
  TempDir tmp;
  fs::create_directories(tmp.path() / ".local/share/fonts/sub");
  ::setenv("HOME", tmp.path().c_str(), 1);
  auto dirs = fonts::default_font_dirs();
  EXPECT_NE(std::find(dirs.begin(), dirs.end(), tmp.path() / ".local/share/fonts/sub"), dirs.end());
  ::unsetenv("HOME");
  dirs = fonts::default_font_dirs();
  for (const fs::path& dir : dirs) {
    const std::string text = dir.string();
    EXPECT_TRUE(text.starts_with("/usr/share/fonts") || text.starts_with("/usr/local/share/fonts")) << text;
  }
}

// Every file holds the same valid font, so a name or a depth is the one thing that can keep a file
// out.
TEST(FontDb, IndexesByExtensionAndDepth) {
  REQUIRE_FONT(caladea, "Caladea");
  TempDir tmp;
  const fs::path root = tmp.path();
  // An upper-case extension counts as well.
  write_file(root / "FONT.TTF", caladea);
  // A name that is just a dot and letters has no extension in `std::filesystem`, so this file is
  // not taken for a font.
  write_file(root / ".ttf", caladea);
  write_file(root / "font.woff", caladea);
  write_file(root / "notes.txt", caladea);
  write_file(root / "a/b/c/d/four.otf", caladea);
  // Five folders down, one below the deepest that is scanned.
  write_file(root / "a/b/c/d/e/five.ttf", caladea);
  const fonts::FontDb db = db_over(root);
  EXPECT_TRUE(indexed(db, root / "FONT.TTF"));
  EXPECT_TRUE(indexed(db, root / "a/b/c/d/four.otf"));
  EXPECT_FALSE(indexed(db, root / ".ttf"));
  EXPECT_FALSE(indexed(db, root / "font.woff"));
  EXPECT_FALSE(indexed(db, root / "notes.txt"));
  EXPECT_FALSE(indexed(db, root / "a/b/c/d/e/five.ttf"));
}

// At most 16 faces are taken from one collection, and reading ends at the first face that fails.
TEST(FontDb, CollectionsAreCappedAndStopAtTheFirstBrokenFace) {
  REQUIRE_FONT(caladea, "Caladea");
  TempDir tmp;
  write_file(tmp.path() / "twenty.ttc", fonts_test::make_collection(caladea, 20));
  // Breaks the face at index 2. Faces 3 and 4 are good but come after it, so two faces are
  // expected, not four.
  write_file(tmp.path() / "third-broken.ttc", fonts_test::make_collection(caladea, 5, {2}));
  const fonts::FontDb db = db_over(tmp.path());
  std::size_t twenty = 0;
  std::size_t broken = 0;
  std::vector<std::uint32_t> indexes;
  for (const auto& face : db.faces) {
    if (face.path.ends_with("twenty.ttc")) {
      ++twenty;
      indexes.push_back(face.index);
    }
    if (face.path.ends_with("third-broken.ttc")) ++broken;
  }
  EXPECT_EQ(twenty, 16u);
  // Indexes count from zero, so the last of the 16 faces kept is 15.
  EXPECT_EQ(indexes.back(), 15u);
  EXPECT_EQ(broken, 2u);
}

// The folder scan reads only the tables it needs through the file; it must
// find exactly the faces that reading the whole file finds, cut-off and
// damaged files included.
TEST(FontDb, ScanningAFileFindsTheFacesOfItsWholeBytes) {
  // Read by path, not through a database: the scan is what is under test.
  const auto read = fonts::read_font_file("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
  if (!read) GTEST_SKIP() << "DejaVu Serif is not installed";
  const std::vector<std::uint8_t>& font = *read;
  // This font is optional: if it cannot be read the vector is empty, and its case is left out
  // below.
  const std::vector<std::uint8_t> sans =
      fonts::read_font_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")
          .value_or(std::vector<std::uint8_t>{});
  TempDir tmp;
  // Covers a plain font, a collection over the face limit, one with a broken face, and files cut
  // at half, after 200 bytes and to nothing.
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files = {
      {"plain.ttf", font},
      {"twenty.ttc", fonts_test::make_collection(font, 20)},
      {"third-broken.ttc", fonts_test::make_collection(font, 5, {2})},
      {"cut.ttf", std::vector<std::uint8_t>(font.begin(), font.begin() + font.size() / 2)},
      {"directory-only.ttf", std::vector<std::uint8_t>(font.begin(), font.begin() + 200)},
      {"empty.ttf", {}},
  };
  if (!sans.empty()) files.emplace_back("sans.ttf", sans);
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    const fs::path path = tmp.path() / name;
    write_file(path, bytes);
    const auto scanned = fonts::read_file_face_infos(path);
    // A damaged or empty file still gives a result, perhaps with no faces. No result at all is
    // kept for files that cannot be opened as a font file, as the last two checks show.
    ASSERT_TRUE(scanned.has_value());
    // The whole-byte reading is the reference here, so the test needs no list of expected faces
    // for the damaged files.
    EXPECT_EQ(*scanned, fonts::read_face_infos(path.string(), bytes));
  }
  // A missing path and a folder both fail.
  EXPECT_FALSE(fonts::read_file_face_infos(tmp.path() / "missing.ttf").has_value());
  EXPECT_FALSE(fonts::read_file_face_infos(tmp.path()).has_value());
}

// The scan reads through a window of each file; every installed font file,
// with its tables wherever they lie, must give what its whole bytes give.
TEST(FontDb, ScanningEveryInstalledFontFileFindsWhatItsWholeBytesGive) {
  // Counts the files really compared, so a machine without fonts reports a skip and not an empty
  // pass.
  std::size_t files = 0;
  for (const fs::path& dir : fonts::default_font_dirs()) {
    std::error_code ec;
    // The error code forms keep an unreadable folder from throwing; an error ends the walk of that
    // folder. The default folders include subfolders, so a file deeper down may be compared more
    // than once, which costs time but changes no result.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      const std::string ext = it->path().extension().string();
      if (!it->is_regular_file() || (ext != ".ttf" && ext != ".ttc" && ext != ".otf")) continue;
      const auto bytes = fonts::read_font_file(it->path());
      // A file that cannot be read whole leaves nothing to compare with.
      if (!bytes) continue;
      SCOPED_TRACE(it->path().string());
      const auto scanned = fonts::read_file_face_infos(it->path());
      ASSERT_TRUE(scanned.has_value());
      EXPECT_EQ(*scanned, fonts::read_face_infos(it->path().string(), *bytes));
      ++files;
    }
  }
  if (files == 0) GTEST_SKIP() << "no font files installed";
}

// Regular is at index 0 and Medium at 1, both in an empty database and in one with system fonts.
// Other tests rely on this when they expect two faces before any file is counted.
TEST(FontDb, EmbeddedInterfaceFacesComeFirstInEveryDatabase) {
  for (const fonts::FontDb& db : {fonts::load_font_files({}), fonts_test::system_db()}) {
    ASSERT_GE(db.faces.size(), 2u);
    EXPECT_EQ(db.faces[0].family, "Inter 18pt");
    EXPECT_EQ(db.faces[0].postscript_name, "Inter18pt-Regular");
    EXPECT_EQ(db.faces[0].face_key, "Inter18pt-Regular");
    EXPECT_EQ(db.faces[1].family, "Inter 18pt");
    EXPECT_EQ(db.faces[1].postscript_name, "Inter18pt-Medium");
    EXPECT_FALSE(db.faces[0].bold);
    EXPECT_FALSE(db.faces[1].bold);  // weight 500
  }
  fonts::FontDb db = fonts::load_font_files({});
  fonts::SharedFontFace medium = fonts::lookup_family(db, "Inter18pt-Medium");
  ASSERT_TRUE(medium);
  // `requested` is set when a face stands in for another name; a face found under its own name
  // leaves it empty.
  EXPECT_FALSE(medium->requested);
  EXPECT_EQ(medium->info.face_key, "Inter18pt-Medium");
  fonts::SharedFontFace regular = fonts::face_for_family(db, "Inter 18pt", false, false);
  ASSERT_TRUE(regular);
  EXPECT_EQ(regular->info.postscript_name, "Inter18pt-Regular");
  EXPECT_EQ(regular->units_per_em, 2816);
  EXPECT_TRUE(regular->data);
  // The length matches the built-in Regular font, which shows the data is that font and not
  // another face's.
  EXPECT_EQ(regular->data->size(), fonts::interface_regular_bytes().size());
  EXPECT_TRUE(db.substitutions.empty());
}

// The file `b.ttf` is written first, so a win for `a.ttf` comes from sorted names and not from the
// order of creation. The lower-case request also shows that case does not matter.
TEST(FontDb, FirstFileInDirectoryOrderWinsAFamilyAndStyle) {
  REQUIRE_FONT(caladea, "Caladea");
  TempDir tmp;
  write_file(tmp.path() / "b.ttf", caladea);
  write_file(tmp.path() / "a.ttf", caladea);
  fonts::FontDb db = db_over(tmp.path());
  auto face = fonts::face_for_family(db, "caladea", false, false);
  ASSERT_TRUE(face);
  EXPECT_EQ(fs::path(face->info.path).filename(), "a.ttf");
}

TEST(FontDb, TypographicFamilyYieldsToARealFamilyName) {
  const fs::path inter_dir = "/usr/share/fonts/opentype/inter";
  if (!fs::exists(inter_dir / "Inter-Medium.otf") || !fs::exists(inter_dir / "Inter-Regular.otf")) {
    GTEST_SKIP() << "fonts-inter not installed";
  }
  // Inter Medium's own family is "Inter Medium" and its typographic family
  // "Inter"; Inter Regular's real family is "Inter".
  TempDir only_medium;
  fs::copy_file(inter_dir / "Inter-Medium.otf", only_medium.path() / "Inter-Medium.otf");
  fonts::FontDb medium_db = db_over(only_medium.path());
  // With Medium alone in the folder, its typographic family is enough to answer for "Inter", and
  // it does not count as a substitute.
  auto by_typographic = fonts::face_for_family(medium_db, "Inter", false, false);
  ASSERT_TRUE(by_typographic);
  EXPECT_EQ(by_typographic->info.postscript_name, "Inter-Medium");
  EXPECT_FALSE(by_typographic->requested);
  auto by_family = fonts::face_for_family(medium_db, "Inter Medium", false, false);
  ASSERT_TRUE(by_family);
  EXPECT_EQ(by_family->info.postscript_name, "Inter-Medium");

  TempDir both;
  fs::copy_file(inter_dir / "Inter-Medium.otf", both.path() / "Inter-Medium.otf");
  fs::copy_file(inter_dir / "Inter-Regular.otf", both.path() / "Inter-Regular.otf");
  fonts::FontDb both_db = db_over(both.path());
  // `Inter-Medium.otf` sorts before `Inter-Regular.otf`, so file order alone would choose Medium.
  // Regular wins because "Inter" is its real family name.
  auto inter = fonts::face_for_family(both_db, "Inter", false, false);
  ASSERT_TRUE(inter);
  EXPECT_EQ(inter->info.postscript_name, "Inter-Regular");
}

// With just the regular face present, a request for bold or bold italic stays in the family. The
// wrong style of the right family is better than another family.
TEST(FontDb, StyleRelaxationBeforeTheFallbackChain) {
  REQUIRE_FONT(caladea, "Caladea");
  TempDir tmp;
  write_file(tmp.path() / "Caladea-Regular.ttf", caladea);
  fonts::FontDb db = db_over(tmp.path());
  auto index = fonts::find_face(db, "Caladea", true, true);
  ASSERT_TRUE(index);
  EXPECT_EQ(db.faces[*index].family, "Caladea");
  auto face = fonts::face_for_family(db, "Caladea", true, false);
  ASSERT_TRUE(face);
  // A relaxed style is no substitution: the name is not kept on the face and nothing is recorded.
  EXPECT_FALSE(face->requested);
  EXPECT_TRUE(db.substitutions.empty());
}

// A whole font name is tried as a PostScript name first; if that misses, it is split into a family
// and the style words after it.
TEST(FontDb, LookupFamilyTriesPostScriptNamesThenStyleWords) {
  fonts::FontDb db = fonts::load_font_files(fonts::default_font_dirs());
  if (!fonts::find_face(db, "Liberation Sans", false, false)) GTEST_SKIP() << "Liberation Sans not installed";
  auto exact = fonts::lookup_family(db, "LiberationSans-Bold");
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->info.postscript_name, "LiberationSans-Bold");
  // Not a PostScript name: base family plus style words.
  auto styled = fonts::lookup_family(db, "LiberationSans-BoldItalicMT");
  ASSERT_TRUE(styled);
  EXPECT_EQ(styled->info.postscript_name, "LiberationSans-BoldItalic");
  EXPECT_FALSE(styled->requested);
  // Oblique is taken as italic, and the space in the family part does no harm.
  auto oblique = fonts::lookup_family(db, "Liberation Sans-Oblique");
  ASSERT_TRUE(oblique);
  EXPECT_TRUE(oblique->info.italic);
  EXPECT_FALSE(oblique->info.bold);
  EXPECT_TRUE(db.substitutions.empty());
}

// An unknown family still gets a face. That face carries the name asked for, and the pair of names
// goes into `substitutions`.
TEST(FontDb, UnknownFamilyFallsThroughTheChainAndIsRecordedOnce) {
  REQUIRE_FONT(serif, "Liberation Serif");
  TempDir tmp;
  write_file(tmp.path() / "LiberationSerif-Regular.ttf", serif);
  fonts::FontDb db = db_over(tmp.path());
  auto face = fonts::face_for_family(db, "No Such Family", false, false);
  ASSERT_TRUE(face);
  EXPECT_EQ(face->info.family, "Liberation Serif");
  ASSERT_TRUE(face->requested);
  EXPECT_EQ(*face->requested, "No Such Family");
  ASSERT_EQ(db.substitutions.size(), 1u);
  // The requested name comes first, the family used second.
  EXPECT_EQ(db.substitutions[0], (std::pair<std::string, std::string>{"No Such Family", "Liberation Serif"}));
  // Asking again (every run of a document that lacks the face) adds nothing.
  for (int i = 0; i < 3; ++i) fonts::face_for_family(db, "No Such Family", false, false);
  EXPECT_EQ(db.substitutions.size(), 1u);
  // A whole font name that misses is recorded as given.
  auto by_name = fonts::lookup_family(db, "Missing-Bold");
  ASSERT_TRUE(by_name);
  EXPECT_EQ(by_name->requested, std::optional<std::string>("Missing-Bold"));
  EXPECT_EQ(db.substitutions.back().first, "Missing-Bold");
  // A chain family was installed, so the substitution is recorded without a diagnostic. The
  // diagnostic belongs to the last resort, tested further down.
  EXPECT_TRUE(db.diagnostics.empty());
}

// One font reached by its own name and as a substitute gives two face objects over one copy of the
// bytes.
TEST(FontDb, DirectAndSubstituteFacesShareBytes) {
  REQUIRE_FONT(serif, "Liberation Serif");
  TempDir tmp;
  write_file(tmp.path() / "LiberationSerif-Regular.ttf", serif);
  fonts::FontDb db = db_over(tmp.path());
  auto direct = fonts::face_for_family(db, "Liberation Serif", false, false);
  auto substitute = fonts::face_for_family(db, "Unknown", false, false);
  auto direct_again = fonts::face_for_family(db, "Liberation Serif", false, false);
  ASSERT_TRUE(direct && substitute && direct_again);
  // They must differ because `requested` belongs to the face object: sharing it would mark the
  // direct face as a substitute.
  EXPECT_NE(direct.get(), substitute.get());
  // Asking again for the same face returns the cached object.
  EXPECT_EQ(direct.get(), direct_again.get());
  EXPECT_EQ(direct->data.get(), substitute->data.get());
  EXPECT_FALSE(direct->requested);
  EXPECT_EQ(substitute->requested, std::optional<std::string>("Unknown"));
}

// A path to a file, unlike a folder, is put in `pending` and not read at load. The first lookup
// that finds no match reads it and tries again.
TEST(FontDb, PendingFilesAreReadOnTheFirstMiss) {
  REQUIRE_FONT(caladea, "Caladea");
  TempDir tmp;
  write_file(tmp.path() / "direct.ttf", caladea);
  const fs::path paths[] = {tmp.path() / "direct.ttf"};
  fonts::FontDb db = fonts::load_font_files(paths);
  EXPECT_EQ(db.pending.size(), 1u);
  EXPECT_EQ(db.faces.size(), 2u);  // the interface faces only
  auto face = fonts::face_for_family(db, "Caladea", false, false);
  ASSERT_TRUE(face);
  // The pending file is read before any fallback, so the face is a true match.
  EXPECT_FALSE(face->requested);
  EXPECT_TRUE(db.pending.empty());
}

// Bytes that are no font, and no bytes at all, are refused and leave the database as it was.
TEST(FontDb, EmbeddedFontRegistrationRefusesNonFonts) {
  fonts::FontDb db = fonts::load_font_files({});
  const std::size_t before = db.faces.size();
  const std::vector<std::uint8_t> junk(4096, 0x41);
  EXPECT_FALSE(fonts::add_embedded_font(db, junk));
  EXPECT_FALSE(fonts::add_embedded_font(db, {}));
  EXPECT_EQ(db.faces.size(), before);
  // The two interface faces are cached from the start, and the refused fonts added nothing.
  EXPECT_TRUE(db.face_cache.size() == 2u);
  // Real data registers under the font's own names.
  EXPECT_TRUE(fonts::add_embedded_font(db, fonts::interface_medium_bytes()));
  EXPECT_EQ(db.faces.back().path, fonts::kEmbeddedPath);
  EXPECT_EQ(db.faces.back().postscript_name, "Inter-Medium");
  // The cache is keyed by the index in `faces`, and a font registered from memory is put there at
  // once, since no file exists to load it from later.
  EXPECT_TRUE(db.face_cache.contains(db.faces.size() - 1));
}

// The first face with a name keeps it as its key; later ones add `#` and their own index in
// `faces`. The interface faces hold 0 and 1, so the files are 2 and 3 and the second gets `#3`.
TEST(FontDb, FacesWithOnePostScriptNameGetDistinctKeys) {
  REQUIRE_FONT(caladea, "Caladea");
  TempDir tmp;
  write_file(tmp.path() / "one/Caladea-Regular.ttf", caladea);
  write_file(tmp.path() / "two/Caladea-Regular.ttf", caladea);
  const fs::path dirs[] = {tmp.path() / "one", tmp.path() / "two"};
  fonts::FontDb db = fonts::load_font_files(dirs);
  ASSERT_EQ(db.faces.size(), 4u);
  EXPECT_EQ(db.faces[2].face_key, "Caladea-Regular");
  EXPECT_EQ(db.faces[3].face_key, "Caladea-Regular#3");
  // Registering the same font from memory under its own name does not take
  // over the key of the file either.
  ASSERT_TRUE(fonts::add_embedded_font(db, caladea));
  // The font from memory lands at index 4, hence `#4`.
  EXPECT_EQ(db.faces[4].face_key, "Caladea-Regular#4");
}

// With no chain family present the built-in Regular face is the answer, and here a diagnostic is
// kept and also printed.
TEST(FontDb, LastResortIsTheEmbeddedInterfaceFace) {
  fonts::FontDb db = fonts::load_font_files({});  // none of the chain families
  // Capturing must start before both lookups, as the message is printed during the lookup.
  testing::internal::CaptureStderr();
  auto face = fonts::face_for_family(db, "Wingdings", false, false);
  auto again = fonts::face_for_family(db, "Wingdings", true, false);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(face && again);
  EXPECT_EQ(face->info.postscript_name, "Inter18pt-Regular");
  EXPECT_EQ(face->requested, std::optional<std::string>("Wingdings"));
  EXPECT_EQ(db.substitutions.size(), 1u);  // the same pair for both styles
  EXPECT_EQ(db.substitutions[0].second, "Inter 18pt");
  ASSERT_EQ(db.diagnostics.size(), 1u);  // reported once per requested name
  EXPECT_NE(err.find("Wingdings"), std::string::npos);
}

// Pipes, folders, files over the cap and missing files are each refused with a kind of error that
// tells the cause.
TEST(FontFile, OnlyRegularFilesUpToTheCapAreRead) {
  TempDir tmp;
  const fs::path fifo = tmp.path() / "pipe.ttf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path huge = tmp.path() / "huge.ttf";
  { std::ofstream touch(huge); }
  fs::resize_file(huge, fonts::kMaxFontFileBytes + 1);  // sparse: costs no disk
  // Neither the pipe (a read would wait for a writer forever) nor the huge
  // file is read: the scan returns with only the two real faces.
  const fonts::FontDb db = db_over(tmp.path());
  EXPECT_EQ(db.faces.size(), 2u);

  auto pipe = fonts::read_font_file(fifo);
  ASSERT_FALSE(pipe);
  EXPECT_EQ(pipe.error().kind, fonts::FontFileErrorKind::NotRegular);
  auto big = fonts::read_font_file(huge);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().kind, fonts::FontFileErrorKind::TooLarge);
  // The limit is 128 * 1024 * 1024 = 134217728 bytes, and the file was made one byte longer.
  EXPECT_EQ(fonts::display(big.error()),
            fmt::format("too large: font file {} limit=134217728 saw=134217729", huge.string()));
  auto missing = fonts::read_font_file(tmp.path() / "absent.ttf");
  ASSERT_FALSE(missing);
  // A missing file fails at opening; the folder below is reported as not a regular file.
  EXPECT_EQ(missing.error().kind, fonts::FontFileErrorKind::Open);
  auto dir = fonts::read_font_file(tmp.path());
  ASSERT_FALSE(dir);
  EXPECT_EQ(dir.error().kind, fonts::FontFileErrorKind::NotRegular);
}

}  // namespace

namespace {

// A missing family is tried in three steps: a font drawn to the same widths, then a font of the
// kind the document names, then the fixed chain. Each row of the table shows which step answers.
TEST(FontDb, MissingFamilyTakesItsStandInThenItsKindThenTheChain) {
  fonts::FontDb db = fonts_test::system_db();
  for (std::string_view family :
       {"Liberation Sans", "Liberation Serif", "Liberation Mono", "Carlito", "Caladea"}) {
    if (!fonts::find_face(db, family, false, false)) GTEST_SKIP() << family << " not installed";
  }
  using Kind = fonts::GenericFamily;
  struct Case {
    std::string_view requested;
    Kind kind;
    bool bold;
    std::string_view family;  // of the face used
  };
  const Case cases[] = {
      // Drawn to the same widths, whatever kind the document says.
      {"Arial", Kind::Unknown, false, "Liberation Sans"},
      {"Helvetica", Kind::Serif, false, "Liberation Sans"},
      {"arial", Kind::Unknown, true, "Liberation Sans"},
      {"Times New Roman", Kind::Sans, false, "Liberation Serif"},
      {"Courier New", Kind::Unknown, false, "Liberation Mono"},
      {"Calibri", Kind::Monospace, false, "Carlito"},
      // Debian's Caladea has no Vietnamese letters: passed over for the kind,
      // then the chain, so a Vietnamese paragraph stays in one face.
      {"Cambria", Kind::Sans, true, "Liberation Sans"},
      {"Cambria", Kind::Unknown, false, "Liberation Serif"},
      // No stand-in: the kind picks.
      {"Verdana", Kind::Sans, false, "Liberation Sans"},
      {"Consolas", Kind::Monospace, true, "Liberation Mono"},
      {"Garamond Imaginary", Kind::Serif, false, "Liberation Serif"},
      // Neither: the fixed chain.
      {"Garamond Unknown", Kind::Unknown, false, "Liberation Serif"},
  };
  // Loaded by index, with no requested name, just to learn whether the installed Caladea has the
  // Vietnamese letters.
  const fonts::SharedFontFace caladea =
      fonts::face_by_index(db, *fonts::find_face(db, "Caladea", false, false), std::nullopt);
  ASSERT_TRUE(caladea);
  for (const Case& c : cases) {
    // A family that is installed would be a direct match and say nothing about substitutes.
    if (fonts::find_face(db, c.requested, c.bold, false)) continue;  // installed here after all
    const fonts::SharedFontFace face = fonts::face_for_family(db, c.requested, c.bold, false, c.kind);
    ASSERT_TRUE(face) << c.requested;
    EXPECT_TRUE(face->has_vietnamese) << c.requested;
    if (c.requested == "Cambria" && caladea->has_vietnamese) {
      EXPECT_EQ(face->info.family, "Caladea");  // a newer Caladea with the letters
      continue;
    }
    EXPECT_EQ(face->info.family, c.family) << c.requested;
    EXPECT_EQ(face->info.bold, c.bold) << c.requested;
    EXPECT_EQ(face->requested, std::optional<std::string>(c.requested)) << c.requested;
    // All cases share one database, so the pair is searched for in the list and not expected at
    // its end.
    const std::pair<std::string, std::string> recorded{std::string(c.requested), std::string(c.family)};
    EXPECT_NE(std::find(db.substitutions.begin(), db.substitutions.end(), recorded), db.substitutions.end())
        << c.requested;
  }
  // A whole font name finds its family's stand-in too.
  if (!fonts::find_face(db, "Arial", true, false)) {
    const fonts::SharedFontFace by_name = fonts::lookup_family(db, "Arial-BoldMT");
    ASSERT_TRUE(by_name);
    EXPECT_EQ(by_name->info.postscript_name, "LiberationSans-Bold");
  }
}

// Both earlier steps find nothing here, so the chain answers with a serif even though a sans was
// asked for.
TEST(FontDb, StandInThatIsNotInstalledFallsToTheKindThenTheChain) {
  REQUIRE_FONT(serif, "Liberation Serif");
  TempDir tmp;
  write_file(tmp.path() / "LiberationSerif-Regular.ttf", serif);
  fonts::FontDb db = db_over(tmp.path());
  // Carlito missing and no sans installed: the chain's serif.
  const fonts::SharedFontFace calibri =
      fonts::face_for_family(db, "Calibri", false, false, fonts::GenericFamily::Sans);
  ASSERT_TRUE(calibri);
  EXPECT_EQ(calibri->info.family, "Liberation Serif");
  EXPECT_EQ(db.substitutions.back(), (std::pair<std::string, std::string>{"Calibri", "Liberation Serif"}));
}

}  // namespace
