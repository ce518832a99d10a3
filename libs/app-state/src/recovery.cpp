/*
 * Keeps recovery copies in the private "recovery" state folder, each optionally paired with a side
 * file that holds the path of its origin. Writing only reserves an empty file under an unused name
 * built from the display name and returns its path; no document bytes go through here. Listing
 * also prunes: it sorts the copies newest first and unlinks those over the count or age limit
 * along with their side files. The side file's name is formed in one place from the copy's full
 * name, so writing, reading, pruning and removal agree on the pair.
 */
#include "app_state/recovery.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "app_state/state_dir.hpp"
#include "app_state/text.hpp"
#include "raw_fs.hpp"
#include "velm_base/ascii.hpp"
#include "velm_base/text_repair.hpp"
#include "velm_base/utf8.hpp"

namespace app_state {

namespace fs = std::filesystem;

namespace {

// Each byte that does not decode gives its own U+FFFD, and stepping by one byte keeps the loop
// moving. This is finer than lossy_utf8: the cut sequence E2 82 gives two replacements here and
// one there.
std::u32string decode_lossy(std::string_view text) {
  std::u32string out;
  std::size_t offset = 0;
  while (offset < text.size()) {
    if (const auto scalar = velm_base::decode_utf8_at(text, offset)) {
      out.push_back(scalar->value);
      offset += scalar->length;
    } else {
      out.push_back(U'\uFFFD');
      ++offset;
    }
  }
  return out;
}

std::string encode(std::u32string_view scalars) {
  std::string out;
  for (const char32_t c : scalars) velm_base::append_utf8(out, c);
  return out;
}

// Letters and numbers of any script pass. A combining accent such as U+0301 is neither, so a
// decomposed "é" reaches the file name as "e_".
bool is_alphanumeric(char32_t c) {
  const auto code = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(code, UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(code);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// The result is a view into the caller's text, which must outlive it.
template <class Predicate>
std::u32string_view trim(std::u32string_view text, Predicate drop) {
  while (!text.empty() && drop(text.front())) text.remove_prefix(1);
  while (!text.empty() && drop(text.back())) text.remove_suffix(1);
  return text;
}

// True when the file name has one of the recovery extensions in any ASCII
// case. The extension follows the last "."; a name whose only dot is its
// first character, and "..", have none.
bool has_recovery_extension(std::string_view name) {
  // The last dot of ".." is at index 1, so the leading-dot test below would not catch it.
  if (name == "..") return false;
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = name.substr(dot + 1);
  return std::ranges::any_of(kRecoveryExtensions, [&](std::string_view known) {
    return velm_base::ascii_iequals(extension, known);
  });
}

// The suffix follows the whole name, extension included, so copies that differ only in extension
// have separate side files.
std::string origin_name(std::string_view copy_name) {
  return fmt::format("{}{}", copy_name, kRecoveryOriginSuffix);
}

}  // namespace

// Turns a display name into a file name stem that is not empty and holds no "/" or "..". With
// extension "docx", " a/b: v1.docx " is trimmed, becomes "a_b_ v1.docx", and ends as "a_b_ v1".
std::string recovery_stem(std::string_view display_name, std::string_view extension) {
  const std::u32string decoded = decode_lossy(display_name);
  std::u32string safe;
  for (const char32_t c : trim(std::u32string_view(decoded), velm_base::is_unicode_white_space)) {
    const bool kept = is_alphanumeric(c) || c == U' ' || c == U'-' || c == U'.' || c == U'_';
    safe.push_back(kept ? c : U'_');
  }
  // ".." anywhere could climb out of the folder in other tools' hands.
  std::u32string collapsed;
  // Dots are taken in pairs from the left: "a...b" becomes "a_.b" and "a....b" becomes "a__b", so
  // no two dots stay adjacent.
  for (std::size_t i = 0; i < safe.size(); ++i) {
    if (safe[i] == U'.' && i + 1 < safe.size() && safe[i + 1] == U'.') {
      collapsed.push_back(U'_');
      ++i;
    } else {
      collapsed.push_back(safe[i]);
    }
  }
  // After this trim the first character is neither a dot nor a space, so cutting the extension off
  // below cannot leave an empty stem.
  std::u32string_view stem =
      trim(std::u32string_view(collapsed), [](char32_t c) { return c == U'.' || c == U' '; });
  if (stem.empty()) return "document";
  std::u32string ending = U".";
  for (const char c : extension) ending.push_back(static_cast<char32_t>(static_cast<unsigned char>(c)));
  if (stem.ends_with(ending)) {
    stem.remove_suffix(ending.size());
    while (!stem.empty() && velm_base::is_unicode_white_space(stem.back())) stem.remove_suffix(1);
  }
  // The limit counts code points, not bytes, so the cut never splits a UTF-8 sequence; the encoded
  // name can be longer in bytes.
  if (stem.size() > kRecoveryStemMaxChars) stem = stem.substr(0, kRecoveryStemMaxChars);
  return encode(stem);
}

std::optional<fs::path> write_recovery(std::string_view display_name, std::string_view extension) {
  // Applying the listing's own test to a made-up name ensures that list_recovery_copies will
  // recognise the reserved file.
  if (!has_recovery_extension(fmt::format("copy.{}", extension))) return std::nullopt;
  const auto folder = state_subdir("recovery");
  if (!folder) return std::nullopt;
  const velm_base::UniqueFd dir_fd = detail::open_private_dir(folder->c_str());
  if (!dir_fd) return std::nullopt;
  const std::string stem = recovery_stem(display_name, extension);
  std::optional<fs::path> reserved;
  // Tries "name.ext", then "name-1.ext" and so on, up to and including the last allowed number. If
  // all are taken, the result is empty.
  for (unsigned number = 0; number <= kRecoveryNumberedNames; ++number) {
    const std::string name = number == 0 ? fmt::format("{}.{}", stem, extension)
                                         : fmt::format("{}-{}.{}", stem, number, extension);
    // Claimed by creating it as new: never tested first, never reused.
    const velm_base::UniqueFd fd(
        ::openat(dir_fd.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd) {
      reserved = *folder / name;
      break;
    }
    // Only a taken name justifies trying the next number; any other error ends the search without
    // a reservation.
    if (errno != EEXIST) break;
  }
  return reserved;
}

// Has a side effect: paths from an earlier listing may be deleted by this call.
std::vector<RecoveryCopy> list_recovery_copies() {
  const auto folder = state_subdir("recovery");
  if (!folder) return {};
  // Listing and pruning go through the checked folder itself, so a link
  // planted in its place never makes us delete files elsewhere.
  const velm_base::UniqueFd dir_fd = detail::open_private_dir(folder->c_str());
  if (!dir_fd) return {};
  // closedir closes the descriptor handed to fdopendir, so the listing gets a duplicate and dir_fd
  // stays usable for fstatat and unlinkat.
  velm_base::UniqueFd list_fd(::dup(dir_fd.get()));
  DIR* listing = list_fd ? ::fdopendir(list_fd.get()) : nullptr;
  if (listing == nullptr) return {};
  (void)list_fd.release();  // the listing owns it now
  // raw_name keeps the exact bytes for unlinkat, because the repaired copy.name may no longer
  // match the file on disk.
  struct Found {
    RecoveryCopy copy;
    std::string raw_name;
  };
  std::vector<Found> found;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view raw(entry->d_name);
    if (!has_recovery_extension(raw)) continue;
    Found item;
    item.raw_name = std::string(raw);
    item.copy.path = *folder / item.raw_name;
    item.copy.name = lossy_utf8(raw);
    struct stat st {};
    if (::fstatat(dir_fd.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_mtim.tv_sec > 0) {
      item.copy.modified_secs = static_cast<std::uint64_t>(st.st_mtim.tv_sec);
    }
    found.push_back(std::move(item));
  }
  ::closedir(listing);

  // Must come before pruning: the count limit keeps whatever comes first, which has to be the
  // newest.
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.copy.modified_secs > b.copy.modified_secs;
  });
  const std::uint64_t now = detail::now_secs();
  std::vector<RecoveryCopy> kept;
  for (auto& item : found) {
    const std::uint64_t modified = item.copy.modified_secs;
    const bool too_many = kept.size() >= kRecoveryKeep;
    // A zero time on either side rules out the age test. Requiring now > modified keeps the
    // unsigned subtraction from wrapping: a copy stamped 1000 when now is 900 would otherwise look
    // immensely old.
    const bool too_old = now != 0 && modified != 0 && now > modified && now - modified > kRecoveryMaxAgeSecs;
    if (too_many || too_old) {
      (void)::unlinkat(dir_fd.get(), item.raw_name.c_str(), 0);
      (void)::unlinkat(dir_fd.get(), origin_name(item.raw_name).c_str(), 0);
      // A copy whose unlink failed is left out of the result as well.
      continue;
    }
    kept.push_back(std::move(item.copy));
  }
  return kept;
}

fs::path recovery_origin_path(const fs::path& copy) {
  fs::path side = copy;
  side.replace_filename(origin_name(copy.filename().native()));
  return side;
}

// Without an origin, a side file from before is removed, and its absence counts as success.
std::expected<void, SystemError> write_recovery_origin(const fs::path& copy,
                                                       const std::optional<fs::path>& origin) {
  const fs::path side = recovery_origin_path(copy);
  if (!origin) {
    if (::unlink(side.c_str()) != 0 && errno != ENOENT) return std::unexpected(SystemError{errno});
    return {};
  }
  // Created private first; the text then goes in whole through the synced
  // temporary file, which keeps that mode.
  if (!velm_base::UniqueFd(::open(side.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600))) {
    return std::unexpected(SystemError{errno});
  }
  // write_file_synced fails on a missing target, so the open above has to create it. That open
  // does not truncate, so an existing side file keeps its old text until the rename. A new one
  // left empty by a failure here reads back as no origin.
  return write_file_synced(side, origin->native());
}

std::optional<fs::path> read_recovery_origin(const fs::path& copy) {
  const velm_base::UniqueFd fd(::open(recovery_origin_path(copy).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return std::nullopt;
  std::string text;
  char buffer[1024];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    // Stops soon after the limit is passed, so an oversized file is not read to its end; the size
    // test below then rejects it.
    if (text.size() > detail::kPathCapacity) break;
  }
  // A path the side file cannot hold whole, or one that names no file from
  // the root down, is no origin.
  if (text.empty() || text.size() > detail::kPathCapacity || text.front() != '/' ||
      text.find('\0') != std::string::npos)
    return std::nullopt;
  return fs::path(text);
}

// A side file left behind would give its origin to a later copy that takes the same name.
void remove_recovery_copy_quiet(const fs::path& copy) {
  remove_file_quiet(copy);
  remove_file_quiet(recovery_origin_path(copy));
}

}  // namespace app_state
