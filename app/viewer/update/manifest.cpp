/*
 * Turns the bytes of an update manifest into an UpdateInfo or the first error found. Fields are
 * read in a fixed order, schema, version, platform entry, URL, digest and size, because the URL
 * can only be judged against the version already read. Release notes come last and are lenient:
 * bad notes shorten the list but do not fail the manifest. The bytes are taken as they are, so the
 * signature has to be checked before they get here.
 */
#include "viewer/update/manifest.hpp"

#include <nlohmann/json.hpp>

#include "velm_base/ascii.hpp"
#include "velm_base/hex.hpp"
#include "velm_base/utf8.hpp"
#include "viewer/settings/strict_json.hpp"

namespace viewer::update {

namespace {

using nlohmann::json;

bool is_file_name_char(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_';
}

// The first `max_chars` scalar values of valid UTF-8 text.
std::string first_chars(const std::string& text, std::size_t max_chars) {
  // A byte offset that moves by whole characters, so the cut never splits one: 300 characters of
  // three bytes each keep 900 bytes. Text that does not decode ends the result there.
  std::size_t offset = 0;
  for (std::size_t count = 0; count < max_chars && offset < text.size(); ++count) {
    const auto scalar = velm_base::decode_utf8_at(text, offset);
    if (!scalar) break;
    offset += scalar->length;
  }
  return text.substr(0, offset);
}

// Gives null for a missing key and for a value that is no object, so lookups can be chained
// without a type check at each level. The pointer is into `object` and lives no longer than it.
const json* member(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

}  // namespace

bool check_download_url(std::string_view url, const Version& version, std::string_view expected_authority) {
  const bool loopback = expected_authority.substr(0, expected_authority.find(':')) == "127.0.0.1";
  std::string_view rest;
  if (url.starts_with("https://")) {
    rest = url.substr(8);
  } else if (loopback && url.starts_with("http://")) {
    rest = url.substr(7);
  } else {
    return false;
  }
  const auto slash = rest.find('/');
  // The whole authority is compared, port included, so a user name before the host or an added
  // ":443" is refused.
  if (slash == std::string_view::npos || rest.substr(0, slash) != expected_authority) return false;
  // Ties the package to the announced version: for a version written 1.2.3 the path has to begin
  // with "download/v1.2.3/".
  const std::string folder = "download/v" + version_text(version) + "/";
  const auto path = rest.substr(slash + 1);
  if (!path.starts_with(folder)) return false;
  const auto name = path.substr(folder.size());
  // Both dot names consist of permitted characters and would pass the loop below, yet they name
  // folders.
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    // This also refuses a further slash, a percent escape, a query and a fragment, so the name is
    // exactly the last part of the path.
    if (!is_file_name_char(c)) return false;
  }
  return true;
}

std::vector<std::string> read_release_notes(const json& root, std::string_view lang) {
  std::vector<std::string> notes;
  const json* all = member(root, "notes");
  const json* list = all != nullptr ? member(*all, lang) : nullptr;
  if (list == nullptr || !list->is_array()) return notes;
  for (const auto& element : *list) {
    // Counts accepted notes only: elements that are not strings are skipped and use up none of the
    // limit.
    if (notes.size() == kMaxNotes) break;
    if (element.is_string())
      notes.push_back(first_chars(element.get_ref<const std::string&>(), kMaxNoteChars));
  }
  return notes;
}

CheckResult read_manifest(std::string_view bytes, std::string_view expected_authority) {
  const auto document = settings::detail::parse_strict_json(bytes);
  if (!document || !document->root.is_object()) return UpdateError::of(UpdateErrorKind::NotJson);
  const json& root = document->root;

  const json* schema = member(root, "schema");
  // Only a non-negative whole number passes the type check, so -1, 1.0 and "1" are refused like a
  // 2.
  if (schema == nullptr || !schema->is_number_unsigned() || schema->get<std::uint64_t>() != 1)
    return UpdateError::of(UpdateErrorKind::Schema);

  const json* version_value = member(root, "version");
  const auto version = version_value != nullptr && version_value->is_string()
                           ? parse_version(version_value->get_ref<const std::string&>())
                           : std::nullopt;
  if (!version) return UpdateError::of(UpdateErrorKind::Version);

  const json* platforms = member(root, "platforms");
  const json* entry = platforms != nullptr ? member(*platforms, kPlatformKey) : nullptr;
  // Not an error: the manifest is sound but offers nothing for this platform. It is decided after
  // the version, so a malformed version is still reported as such.
  if (entry == nullptr) return NoPlatformEntry{};

  const json* url = member(*entry, "url");
  if (url == nullptr || !url->is_string() ||
      !check_download_url(url->get_ref<const std::string&>(), *version, expected_authority))
    return UpdateError::of(UpdateErrorKind::Url);

  const json* sha = member(*entry, "sha256");
  if (sha == nullptr || !sha->is_string()) return UpdateError::of(UpdateErrorKind::Sha);
  const auto& sha_text = sha->get_ref<const std::string&>();
  if (sha_text.size() != 64) return UpdateError::of(UpdateErrorKind::Sha);
  for (const char c : sha_text) {
    if (!velm_base::is_hex_digit(c)) return UpdateError::of(UpdateErrorKind::Sha);
  }

  const json* size = member(*entry, "size");
  if (size == nullptr || !size->is_number_unsigned()) return UpdateError::of(UpdateErrorKind::Size);
  const auto size_value = size->get<std::uint64_t>();
  // The upper limit bounds the download before it begins, and an empty package is refused
  // outright.
  if (size_value < 1 || size_value > kMaxPackageBytes) return UpdateError::of(UpdateErrorKind::Size);

  UpdateInfo info;
  info.version = *version;
  info.url = url->get_ref<const std::string&>();
  // Upper-case digits are accepted, but one spelling is kept, because digests are later compared
  // as plain text.
  info.sha256 = velm_base::ascii_lowered(sha_text);
  info.size = size_value;
  info.notes_vi = read_release_notes(root, "vi");
  info.notes_en = read_release_notes(root, "en");
  return info;
}

}  // namespace viewer::update
