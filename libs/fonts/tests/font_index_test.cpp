#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <ostream>
#include <sstream>

#include "font_fixtures.hpp"
#include "fonts/font_db.hpp"
#include "fonts/font_index.hpp"

namespace fonts {
// Readable failures: a face as its file, index, names and style.
void PrintTo(const FaceInfo& face, std::ostream* out) {
  *out << face.path << "#" << face.index << " \"" << face.family << "\" \"" << face.postscript_name
       << "\" key \"" << face.face_key << "\"" << (face.bold ? " bold" : "")
       << (face.italic ? " italic" : "");
}
}  // namespace fonts

namespace {

using fonts_test::TempDir;
using fonts_test::write_file;
namespace fs = std::filesystem;

fonts::FaceInfo face(std::string path, std::uint32_t index, std::string family, std::string postscript,
                     std::optional<std::string> alt, bool bold, bool italic) {
  fonts::FaceInfo info;
  info.path = std::move(path);
  info.index = index;
  info.family = std::move(family);
  info.postscript_name = std::move(postscript);
  info.alt_family = std::move(alt);
  info.bold = bold;
  info.italic = italic;
  return info;
}

std::vector<fonts::IndexedFontFile> awkward_records() {
  const std::string odd_path = "/fonts/tab\there\\new\nline.ttc";
  return {
      {"/fonts/a.ttf",
       {12, 3400, 1'700'000'000'123'456'789, -5},
       {face("/fonts/a.ttf", 0, "A", "A-R", {}, false, false)}},
      {odd_path,
       {1, 2, 3, 4},
       {face(odd_path, 0, "Tên\tphông", "", std::string("Typo\\graphic"), true, false),
        face(odd_path, 15, "", "Only-PostScript\n", std::string(""), false, true)}},
      {"/fonts/empty.otf", {7, 0, 0, 0}, {}},
  };
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_text(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

TEST(FontIndex, TextRoundTripsAndAnyDamageIsRefused) {
  const auto records = awkward_records();
  const std::string text = fonts::encode_font_index(records);
  const auto decoded = fonts::decode_font_index(text);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, records);
  EXPECT_EQ(fonts::decode_font_index(fonts::encode_font_index({})), std::vector<fonts::IndexedFontFile>{});

  // A file cut off anywhere (a crash during a write never renamed into place,
  // a full disk) is never taken for an index with fewer fonts.
  for (std::size_t cut = 0; cut < text.size(); ++cut) {
    EXPECT_FALSE(fonts::decode_font_index(std::string_view(text).substr(0, cut))) << "cut at " << cut;
  }

  const std::string head = "velm-font-index 1\n";
  const std::string file = "file\t/f.ttf\t1\t2\t3\t4\t1\n";
  const std::string good_face = "face\t0\t1\t0\tFam\tFam-Bold\t-\n";
  ASSERT_TRUE(fonts::decode_font_index(head + file + good_face + "end\t1\n"));
  const struct {
    const char* name;
    std::string text;
  } damaged[] = {
      {"another version", "velm-font-index 2\nend\t0\n"},
      {"count too high", head + file + good_face + "end\t2\n"},
      {"a line after the end", head + "end\t0\nend\t0\n"},
      {"unknown escape", head + file + "face\t0\t1\t0\tF\\am\tFam-Bold\t-\n" + "end\t1\n"},
      {"escape at the end of a field", head + file + "face\t0\t1\t0\tFam\\\tFam-Bold\t-\n" + "end\t1\n"},
      {"flag not 0 or 1", head + file + "face\t0\t2\t0\tFam\tFam-Bold\t-\n" + "end\t1\n"},
      {"face index past the cap", head + file + "face\t16\t1\t0\tFam\tFam-Bold\t-\n" + "end\t1\n"},
      {"typographic family without its mark", head + file + "face\t0\t1\t0\tFam\tFam-Bold\tX\n" + "end\t1\n"},
      {"faces fewer than counted", head + "file\t/f.ttf\t1\t2\t3\t4\t2\n" + good_face + "end\t1\n"},
      {"more faces than a file may hold", head + "file\t/f.ttf\t1\t2\t3\t4\t17\n" + "end\t1\n"},
      {"stamp not a number", head + "file\t/f.ttf\t1\tbig\t3\t4\t1\n" + good_face + "end\t1\n"},
      {"a field missing", head + "file\t/f.ttf\t1\t2\t3\t1\n" + good_face + "end\t1\n"},
      {"an unknown line", head + "font\t/f.ttf\n" + "end\t1\n"},
  };
  for (const auto& row : damaged) {
    EXPECT_FALSE(fonts::decode_font_index(row.text)) << row.name;
  }
}

std::vector<fonts::FaceInfo> installed_faces(const fonts::FontDb& db) {
  std::vector<fonts::FaceInfo> out;
  for (const fonts::FaceInfo& info : db.faces) {
    if (info.path != fonts::kEmbeddedPath) out.push_back(info);
  }
  return out;
}

bool has_family(const fonts::FontDb& db, std::string_view family) {
  return std::any_of(db.faces.begin(), db.faces.end(),
                     [&](const fonts::FaceInfo& info) { return info.family == family; });
}

std::vector<std::string> indexed_files(const fs::path& index) {
  std::vector<std::string> out;
  if (auto files = fonts::decode_font_index(read_text(index))) {
    for (const auto& file : *files) out.push_back(fs::path(file.path).filename().string());
  }
  return out;
}

TEST(FontIndex, AnIndexedScanGivesTheFullScansDatabaseAndReadsOnlyChangedFiles) {
  REQUIRE_FONT(caladea, "Caladea");
  TempDir tmp;
  const fs::path fonts_dir = tmp.path() / "fonts";
  write_file(fonts_dir / "a.ttf", caladea);
  write_file(fonts_dir / "b.ttc", fonts_test::make_collection(caladea, 3));
  write_file(fonts_dir / "sub/c.otf", caladea);
  write_file(fonts_dir / "broken.ttf", {1, 2, 3, 4});
  const fs::path roots[] = {fonts_dir};
  const auto dirs = fonts::font_dirs_under(roots, nullptr);
  const fs::path index = tmp.path() / "font-index";
  const auto full = installed_faces(fonts::load_font_files(dirs));
  ASSERT_EQ(full.size(), 5u);

  // The first scan reads every file and records them all, even one without
  // faces, so it is not read again either.
  EXPECT_EQ(installed_faces(fonts::load_font_files_indexed(dirs, index)), full);
  EXPECT_EQ(indexed_files(index), (std::vector<std::string>{"a.ttf", "b.ttc", "broken.ttf", "c.otf"}));
  EXPECT_EQ(installed_faces(fonts::load_font_files_indexed(dirs, index)), full);

  // What the index says of an unchanged file is what the database gets: the
  // file is not read. Face keys are still assigned by the database.
  auto records = *fonts::decode_font_index(read_text(index));
  records[0].faces[0].family = "Only In The Index";
  write_text(index, fonts::encode_font_index(records));
  fonts::FontDb from_index = fonts::load_font_files_indexed(dirs, index);
  EXPECT_TRUE(has_family(from_index, "Only In The Index"));
  EXPECT_EQ(installed_faces(from_index).front().face_key, full.front().face_key);

  // A file whose stamp changed is read again and its record replaced.
  const fs::path a = fonts_dir / "a.ttf";
  fs::last_write_time(a, fs::last_write_time(a) + std::chrono::seconds(5));
  EXPECT_EQ(installed_faces(fonts::load_font_files_indexed(dirs, index)), full);
  EXPECT_EQ(fonts::decode_font_index(read_text(index))->at(0).faces.at(0).family, "Caladea");

  // A removed file leaves the database and the index.
  fs::remove(fonts_dir / "b.ttc");
  const auto without_b = installed_faces(fonts::load_font_files(dirs));
  EXPECT_EQ(installed_faces(fonts::load_font_files_indexed(dirs, index)), without_b);
  EXPECT_EQ(indexed_files(index), (std::vector<std::string>{"a.ttf", "broken.ttf", "c.otf"}));

  // A damaged index is no index: every file is read and the index written anew.
  write_text(index, "velm-font-index 1\nfile\t");
  EXPECT_EQ(installed_faces(fonts::load_font_files_indexed(dirs, index)), without_b);
  EXPECT_EQ(indexed_files(index), (std::vector<std::string>{"a.ttf", "broken.ttf", "c.otf"}));

  // An index that cannot be written changes nothing but the speed; nothing is
  // left behind.
  const fs::path unwritable = tmp.path() / "missing-folder" / "font-index";
  EXPECT_EQ(installed_faces(fonts::load_font_files_indexed(dirs, unwritable)), without_b);
  EXPECT_FALSE(fs::exists(unwritable.parent_path()));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(tmp.path())) ++entries;
  EXPECT_EQ(entries, 2u);  // the fonts folder and the index: no temporary file
}

}  // namespace
