// deps: viewer-update
// Reads arbitrary bytes as a signed manifest's contents and as minisign key
// and signature texts; an accepted announcement must satisfy every field rule.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "viewer/update/manifest.hpp"
#include "viewer/update/minisign.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kAuthority = "127.0.0.1:8443";
  const auto result = viewer::update::read_manifest(text, kAuthority);
  if (const auto* info = std::get_if<viewer::update::UpdateInfo>(&result)) {
    if (!viewer::update::check_download_url(info->url, info->version, kAuthority)) std::abort();
    if (info->sha256.size() != 64 || info->sha256.find_first_not_of("0123456789abcdef") != std::string::npos)
      std::abort();
    if (info->size < 1 || info->size > viewer::update::kMaxPackageBytes) std::abort();
    if (info->notes_en.size() > viewer::update::kMaxNotes ||
        info->notes_vi.size() > viewer::update::kMaxNotes)
      std::abort();
  }
  if (const auto key = viewer::update::parse_minisign_key(text)) {
    (void)viewer::update::verify_minisign(*key, text, text);
  }
  return 0;
}
