/*
 * Reads a theme file from disk under a size cap and turns it into a light and dark pair. The
 * extension check, the bounded read, the UTF-8 check and the parser run in that order, and a
 * failure in one of them ends the load with the default themes plus a warning that says why.
 * Callers of `theme_load_file` therefore get a pair of themes either way and learn of trouble from
 * its warnings.
 */
#include "dozu_du/theme_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "app_state/state_dir.hpp"
#include "velm_base/ascii.hpp"
#include "velm_base/unique_fd.hpp"

namespace dozu_du {
namespace {

// The size and kind checks made on the path before opening and again on the
// opened file.
std::optional<std::string> refuse_by_metadata(const struct stat& info) {
  if (!S_ISREG(info.st_mode)) return std::string("not a regular file");
  if (static_cast<std::uint64_t>(info.st_size) > kThemeFileCap) {
    return fmt::format("file too large ({} bytes, cap {} bytes)", info.st_size, kThemeFileCap);
  }
  return std::nullopt;
}

// Rust-style fault description: the bytes of the first ill-formed sequence,
// or "incomplete" when the text ends inside a sequence that was well formed
// so far.
struct Utf8Fault {
  std::size_t index;
  std::size_t length;  // 0: incomplete
};

// `low` and `high` narrow the second byte, where overlong forms (E0, F0), surrogates (ED) and
// values above U+10FFFF (F4) show; later bytes need only lie in 80 to BF. E2 82 at the end of the
// text is incomplete, while E2 82 41 is a fault of length 2.
std::optional<Utf8Fault> first_utf8_fault(std::string_view bytes) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char first = at(i);
    if (first < 0x80) {
      ++i;
      continue;
    }
    std::size_t width = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (first >= 0xC2 && first <= 0xDF) {
      width = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
      width = 3;
      if (first == 0xE0) low = 0xA0;
      if (first == 0xED) high = 0x9F;
    } else if (first >= 0xF0 && first <= 0xF4) {
      width = 4;
      if (first == 0xF0) low = 0x90;
      if (first == 0xF4) high = 0x8F;
    } else {
      // Continuation bytes, C0, C1 and F5 upwards cannot start a sequence.
      return Utf8Fault{i, 1};
    }
    for (std::size_t k = 1; k < width; ++k) {
      if (i + k >= bytes.size()) return Utf8Fault{i, 0};
      const unsigned char next = at(i + k);
      const unsigned char lower = k == 1 ? low : 0x80;
      const unsigned char upper = k == 1 ? high : 0xBF;
      if (next < lower || next > upper) return Utf8Fault{i, k};
    }
    i += width;
  }
  return std::nullopt;
}

}  // namespace

bool theme_path_is_json(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const std::size_t dot = name.rfind('.');
  // A leading dot marks a hidden file, not an extension, so ".json" passes this test while
  // "a.JSON" is refused.
  if (dot == std::string::npos || dot == 0) return false;
  return velm_base::ascii_iequals(std::string_view(name).substr(dot + 1), "json");
}

ThemeWarning ThemeWarning::read(std::string path, std::string message) {
  ThemeWarning warning;
  warning.kind = ThemeWarningKind::Read;
  warning.path = std::move(path);
  warning.message = std::move(message);
  return warning;
}

ThemeWarning ThemeWarning::parse(std::string path, std::string message) {
  ThemeWarning warning = read(std::move(path), std::move(message));
  warning.kind = ThemeWarningKind::Parse;
  return warning;
}

std::string theme_warning_detail(const ThemeWarning& warning) {
  if (warning.kind == ThemeWarningKind::Entry) {
    return fmt::format("{} unrecognized keys, {} bad values", warning.unrecognized_keys, warning.bad_values);
  }
  return warning.message;
}

std::optional<std::string> utf8_fault_text(std::string_view bytes) {
  const std::optional<Utf8Fault> fault = first_utf8_fault(bytes);
  if (!fault) return std::nullopt;
  if (fault->length == 0) return fmt::format("incomplete utf-8 byte sequence from index {}", fault->index);
  return fmt::format("invalid utf-8 sequence of {} bytes from index {}", fault->length, fault->index);
}

std::expected<std::string, ThemeWarning> theme_read_file(const std::filesystem::path& path) {
  const std::string shown = path.string();
  if (theme_path_is_json(path)) {
    return std::unexpected(ThemeWarning::parse(shown, "themes are TOML now — this is a .json file"));
  }
  struct stat info {};
  // Checked before opening because opening a device can itself have effects. A failing stat is
  // passed over, as `open` then reports the error.
  if (::stat(path.c_str(), &info) == 0) {
    if (auto refusal = refuse_by_metadata(info)) return std::unexpected(ThemeWarning::read(shown, *refusal));
  }
  // Non-blocking, so a FIFO or a device put in place after the check above is
  // refused by the second check instead of being waited on.
  const velm_base::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!file) return std::unexpected(ThemeWarning::read(shown, app_state::system_text(errno)));
  if (::fstat(file.get(), &info) != 0)
    return std::unexpected(ThemeWarning::read(shown, app_state::system_text(errno)));
  // Judges the file that was really opened, which may no longer be the one seen at the path. It
  // also bounds `st_size` for the buffer below.
  if (auto refusal = refuse_by_metadata(info)) return std::unexpected(ThemeWarning::read(shown, *refusal));

  // One byte past the cap tells a file that grew since the check; the buffer
  // starts at the size the metadata gave and grows only for such a file.
  constexpr std::size_t kReadLimit = kThemeFileCap + 1;
  // The extra byte leaves room for the read that returns 0: a 1000-byte file gets a buffer of
  // 1001, fills 1000 and ends without a resize.
  std::string bytes(std::min<std::size_t>(static_cast<std::size_t>(info.st_size) + 1, kReadLimit), '\0');
  std::size_t filled = 0;
  while (true) {
    if (filled == bytes.size()) {
      // A full buffer at the limit already holds one byte more than the cap, so the size check
      // after the loop refuses it.
      if (bytes.size() == kReadLimit) break;
      bytes.resize(std::min(bytes.size() * 2, kReadLimit));
    }
    const ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      // A signal arrived before any data was read; nothing is lost by trying again.
      if (errno == EINTR) continue;
      return std::unexpected(ThemeWarning::read(shown, app_state::system_text(errno)));
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > kThemeFileCap) {
    return std::unexpected(ThemeWarning::read(shown, "file grew past the cap while reading"));
  }
  bytes.resize(filled);
  return bytes;
}

ThemePair theme_load_file(const std::filesystem::path& path) {
  const ThemePairDefaults& base = defaults();
  // Copies the defaults, so the caller can change its pair without touching the shared ones.
  const auto fallback = [&](ThemeWarning warning) {
    ThemePair pair{base.light, base.dark, {}};
    pair.warnings.push_back(std::move(warning));
    return pair;
  };
  auto bytes = theme_read_file(path);
  if (!bytes) return fallback(std::move(bytes.error()));
  if (auto fault = utf8_fault_text(*bytes)) {
    return fallback(ThemeWarning::read(path.string(), fmt::format("not valid UTF-8: {}", *fault)));
  }
  auto loaded = load_theme_text(*bytes);
  if (!loaded) {
    // The parser is given only the text, so the path is filled in here, as it is for the warnings
    // of a successful load.
    loaded.error().path = path.string();
    return fallback(std::move(loaded.error()));
  }
  for (ThemeWarning& warning : loaded->warnings) warning.path = path.string();
  // `loaded` is a wrapper and not the returned type, so without the move the pair would be copied.
  return std::move(*loaded);
}

}  // namespace dozu_du
