#pragma once
// A font file opened under the same checks as `read_font_file`, for reading
// parts of it (the tables naming its faces) without reading it whole.

#include <cstdint>
#include <expected>
#include <filesystem>

#include "fonts/font_file.hpp"

namespace fonts {

class OpenFontFile {
 public:
  OpenFontFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  OpenFontFile(OpenFontFile&& other) noexcept;
  OpenFontFile& operator=(OpenFontFile&& other) noexcept;
  OpenFontFile(const OpenFontFile&) = delete;
  OpenFontFile& operator=(const OpenFontFile&) = delete;
  ~OpenFontFile();

  int fd() const { return fd_; }
  std::uint64_t size() const { return size_; }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

std::expected<OpenFontFile, FontFileError> open_font_file(const std::filesystem::path& path);

}  // namespace fonts
