#pragma once
// Fixtures built at test time from the fonts installed on the machine: a
// temporary folder tree, font files found by family name, and sfnt byte
// surgery (collections, patched table fields).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fonts/font_db.hpp"
#include "fonts/font_file.hpp"

namespace fonts_test {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("velm-fonts-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The installed system fonts, indexed once for the whole test program.
inline const fonts::FontDb& system_db() {
  static const fonts::FontDb db = [] {
    const auto dirs = fonts::default_font_dirs();
    return fonts::load_font_files(dirs);
  }();
  return db;
}

// Path of the installed face of a family and style, if any.
inline std::optional<fs::path> installed_font(std::string_view family, bool bold = false,
                                              bool italic = false) {
  for (const fonts::FaceInfo& face : system_db().faces) {
    if (face.family == family && face.bold == bold && face.italic == italic &&
        face.path != fonts::kEmbeddedPath) {
      return fs::path(face.path);
    }
  }
  return std::nullopt;
}

inline std::vector<std::uint8_t> installed_bytes(std::string_view family, bool bold = false,
                                                 bool italic = false) {
  auto path = installed_font(family, bold, italic);
  if (!path) return {};
  auto bytes = fonts::read_font_file(*path);
  return bytes ? std::move(*bytes) : std::vector<std::uint8_t>{};
}

#define REQUIRE_FONT(var, family)                                            \
  const std::vector<std::uint8_t> var = fonts_test::installed_bytes(family); \
  if (var.empty()) GTEST_SKIP() << "font family not installed: " << family

inline std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
         b[at + 3];
}
inline void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 24);
  b[at + 1] = static_cast<std::uint8_t>(v >> 16);
  b[at + 2] = static_cast<std::uint8_t>(v >> 8);
  b[at + 3] = static_cast<std::uint8_t>(v);
}
inline void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}

// Offset of a table in a single-face sfnt file, or none.
inline std::optional<std::size_t> table_offset(const std::vector<std::uint8_t>& font, std::string_view tag) {
  const std::size_t count = (std::size_t{font[4]} << 8) | font[5];
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t rec = 12 + 16 * i;
    if (std::string_view(reinterpret_cast<const char*>(&font[rec]), 4) == tag) return be32(font, rec + 8);
  }
  return std::nullopt;
}

// A collection of `faces` members that all share the tables of one font;
// members listed in `broken` point at bytes that are not a table directory.
inline std::vector<std::uint8_t> make_collection(const std::vector<std::uint8_t>& font, std::uint32_t faces,
                                                 std::vector<std::uint32_t> broken = {}) {
  const std::size_t tables = (std::size_t{font[4]} << 8) | font[5];
  const std::size_t directory = 12 + 16 * tables;
  const std::size_t header = 12 + 4 * std::size_t{faces};
  const std::size_t font_at = header + directory * faces;
  std::vector<std::uint8_t> out(font_at, 0);
  out[0] = 't';
  out[1] = 't';
  out[2] = 'c';
  out[3] = 'f';
  put32(out, 4, 0x00010000);
  put32(out, 8, faces);
  for (std::uint32_t f = 0; f < faces; ++f) {
    const std::size_t at = header + directory * f;
    put32(out, 12 + 4 * f, static_cast<std::uint32_t>(at));
    std::copy(font.begin(), font.begin() + static_cast<std::ptrdiff_t>(directory),
              out.begin() + static_cast<std::ptrdiff_t>(at));
    for (std::size_t t = 0; t < tables; ++t) {
      const std::size_t rec = at + 12 + 16 * t;
      put32(out, rec + 8, be32(out, rec + 8) + static_cast<std::uint32_t>(font_at));
    }
    if (std::find(broken.begin(), broken.end(), f) != broken.end()) {
      std::fill(out.begin() + static_cast<std::ptrdiff_t>(at),
                out.begin() + static_cast<std::ptrdiff_t>(at + 12), 0xEE);
    }
  }
  out.insert(out.end(), font.begin(), font.end());
  return out;
}

}  // namespace fonts_test
