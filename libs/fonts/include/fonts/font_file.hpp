#pragma once
// Reading a font file whole, refusing anything that could hang start-up or
// exhaust memory: only regular files, and only up to a size cap.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace fonts {

// Larger than the biggest collections in common use (CJK super-families are
// around 30 MB); anything bigger is not read.
inline constexpr std::uint64_t kMaxFontFileBytes = 128ull * 1024 * 1024;

enum class FontFileErrorKind { Open, NotRegular, TooLarge, Read };

struct FontFileError {
  FontFileErrorKind kind;
  std::string path;
  std::uint64_t size = 0;  // TooLarge: the file's size
  int os_error = 0;        // Open, Read: errno
};

std::string display(const FontFileError& error);

std::expected<std::vector<std::uint8_t>, FontFileError> read_font_file(const std::filesystem::path& path);

}  // namespace fonts
