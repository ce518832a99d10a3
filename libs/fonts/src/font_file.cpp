/*
 * Opens font files and reads them into memory, reporting failures as values that display turns
 * into text. open_font_file checks type and size on the open descriptor, and read_font_file goes
 * through it, so whole-file reads keep to the same limits.
 */
#include "fonts/font_file.hpp"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "velm_base/limits.hpp"

namespace fonts {

// Only open and read failures carry a system error number. The other kinds are decided from the
// file's type or size, so their texts are built from the path and the size.
std::string display(const FontFileError& error) {
  switch (error.kind) {
    case FontFileErrorKind::Open:
      return fmt::format("cannot open font file {}: {}", error.path, std::strerror(error.os_error));
    case FontFileErrorKind::NotRegular:
      return fmt::format("not a regular file: {}", error.path);
    case FontFileErrorKind::TooLarge:
      return velm_base::too_large_text(fmt::format("font file {}", error.path), kMaxFontFileBytes,
                                       error.size);
    case FontFileErrorKind::Read:
      return fmt::format("cannot read font file {}: {}", error.path, std::strerror(error.os_error));
  }
  return "font file error";
}

std::expected<OpenFontFile, FontFileError> open_font_file(const std::filesystem::path& path) {
  // O_NONBLOCK keeps opening a FIFO from waiting for a writer; the file type
  // is then checked on the open descriptor, so a swap after the check cannot
  // slip a device or pipe in.
  velm_base::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!file) {
    return std::unexpected(FontFileError{FontFileErrorKind::Open, path.string(), 0, errno});
  }
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) {
    return std::unexpected(FontFileError{FontFileErrorKind::Read, path.string(), 0, errno});
  }
  if (!S_ISREG(st.st_mode)) {
    return std::unexpected(FontFileError{FontFileErrorKind::NotRegular, path.string()});
  }
  // The size is checked here, before anyone allocates a buffer from it; a file of exactly the
  // maximum is accepted.
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > kMaxFontFileBytes) {
    return std::unexpected(FontFileError{FontFileErrorKind::TooLarge, path.string(), size});
  }
  return OpenFontFile(std::move(file), size);
}

std::expected<std::vector<std::uint8_t>, FontFileError> read_font_file(const std::filesystem::path& path) {
  auto file = open_font_file(path);
  if (!file) return std::unexpected(std::move(file.error()));
  const std::uint64_t size = file->size();
  // The buffer has the size seen at opening, so bytes added to the file later are not read.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(file->fd(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      // A signal can interrupt a read before any data arrives; that is not a failure, and the read
      // is repeated from the same position.
      if (errno == EINTR) continue;
      return std::unexpected(FontFileError{FontFileErrorKind::Read, path.string(), 0, errno});
    }
    if (n == 0) break;  // the file shrank while being read
    done += static_cast<std::size_t>(n);
  }
  // Cuts off the unused zero bytes when the file ended early, so the caller sees only what was
  // read.
  bytes.resize(done);
  return bytes;
}

}  // namespace fonts
