#pragma once
// Reading a font file whole, refusing anything that could hang start-up or
// exhaust memory: only regular files, and only up to a size cap.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fonts/font_db.hpp"
#include "velm_base/unique_fd.hpp"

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

// A font file open for reading after the same checks, for a reader that
// takes only some of its bytes; closed with the object.
class OpenFontFile {
 public:
  OpenFontFile(velm_base::UniqueFd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
  OpenFontFile(OpenFontFile&&) noexcept = default;
  OpenFontFile& operator=(OpenFontFile&&) = delete;
  int fd() const { return fd_.get(); }
  std::uint64_t size() const { return size_; }

 private:
  velm_base::UniqueFd fd_;
  std::uint64_t size_ = 0;
};

std::expected<OpenFontFile, FontFileError> open_font_file(const std::filesystem::path& path);

// The faces `read_face_infos` finds in a font file's bytes, from the file
// opened as `read_font_file` opens it but read only where the face records
// are: what scanning the font folders takes.
std::expected<std::vector<FaceInfo>, FontFileError> read_file_face_infos(const std::filesystem::path& path);

}  // namespace fonts
