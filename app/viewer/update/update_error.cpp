/*
 * Turns an UpdateError into the text that logs and notices show. The check and download kinds come
 * out in a short debug form built on the kind's name, while the installation kinds become a
 * sentence filled from the error's text, code, number or call. Entry and link names pass through
 * one quoting helper, so that odd bytes from an archive cannot garble the message.
 */
#include "viewer/update/update_error.hpp"

#include <system_error>

#include <fmt/format.h>

#include "app_state/state_dir.hpp"
#include "velm_base/debug_text.hpp"
#include "velm_base/text_repair.hpp"

namespace viewer::update {

namespace {

// Shared by the entry and the link kind, so both refusals read alike.
constexpr std::string_view kThroughLink = "the path passes through a link or a file";

// The repair comes first because names in a tar archive need not be valid UTF-8.
std::string quoted_name(std::string_view name) {
  return velm_base::debug_quoted(velm_base::to_utf8_lossy(name));
}

// Knows only the kinds shown in debug form. The installation kinds would come out as "Io" here, so
// display() must handle each of them in a case of its own.
std::string_view kind_name(UpdateErrorKind kind) noexcept {
  switch (kind) {
    case UpdateErrorKind::TooLarge:
      return "TooLarge";
    case UpdateErrorKind::NotJson:
      return "NotJson";
    case UpdateErrorKind::Schema:
      return "Schema";
    case UpdateErrorKind::Version:
      return "Version";
    case UpdateErrorKind::NoPlatform:
      return "NoPlatform";
    case UpdateErrorKind::Url:
      return "Url";
    case UpdateErrorKind::Sha:
      return "Sha";
    case UpdateErrorKind::Size:
      return "Size";
    case UpdateErrorKind::Signature:
      return "Signature";
    case UpdateErrorKind::Http:
      return "Http";
    case UpdateErrorKind::Network:
      return "Network";
    case UpdateErrorKind::SizeMismatch:
      return "SizeMismatch";
    case UpdateErrorKind::ShaMismatch:
      return "ShaMismatch";
    case UpdateErrorKind::Io:
      return "Io";
    // A new kind without a case in either switch ends here and is shown as "Io"; the default also
    // keeps the compiler's usual missing-case warning quiet.
    default:
      break;
  }
  return "Io";
}

}  // namespace

std::string display(const UpdateError& error) {
  switch (error.kind) {
    case UpdateErrorKind::Http:
      return fmt::format("Http({})", error.status);
    case UpdateErrorKind::Network:
    case UpdateErrorKind::Io:
      // For example, a Network error with the text timed out gives Network("timed out").
      return fmt::format("{}({})", kind_name(error.kind), velm_base::debug_quoted(error.text));
    case UpdateErrorKind::System:
      return app_state::system_text(error.code);
    case UpdateErrorKind::FileSystem:
      return std::generic_category().message(error.code);
    case UpdateErrorKind::Timeout:
      return "timeout";
    case UpdateErrorKind::TooManyEntries:
      // The number is the limit that was passed, not the count reached: with the default limits
      // the text says 65536.
      return fmt::format("the package has more than {} entries", error.number);
    case UpdateErrorKind::UnnamedEntry:
      return "an entry has no name";
    case UpdateErrorKind::EntryOutside:
      return fmt::format("entry {} leaves the unpack folder", quoted_name(error.text));
    case UpdateErrorKind::SpecialEntry:
      return fmt::format("entry {} is a device, FIFO or socket", quoted_name(error.text));
    case UpdateErrorKind::UnpacksTooLarge:
      return fmt::format("the package unpacks to more than {} bytes", error.number);
    case UpdateErrorKind::EntryFailed:
      return fmt::format("entry {}: {}", quoted_name(error.text), app_state::system_text(error.code));
    case UpdateErrorKind::EntryThroughLink:
      return fmt::format("entry {}: {}", quoted_name(error.text), kThroughLink);
    case UpdateErrorKind::LinkOutside:
      return fmt::format("link {} points outside the unpack folder", quoted_name(error.text));
    case UpdateErrorKind::LinkFailed:
      return fmt::format("link {}: {}", quoted_name(error.text), app_state::system_text(error.code));
    case UpdateErrorKind::LinkThroughLink:
      return fmt::format("link {}: {}", quoted_name(error.text), kThroughLink);
    case UpdateErrorKind::FolderMode:
      return fmt::format("cannot set the mode of a folder: {}", app_state::system_text(error.code));
    case UpdateErrorKind::NoArchiveReader:
      return "cannot create an archive reader";
    case UpdateErrorKind::Archive:
      // The archive library has no text after some failures (a broken
      // compressed stream among them): the call stands in.
      if (!error.text.empty()) return error.text;
      // The call is a view, so it must point to storage that outlives the error, such as a string
      // literal.
      return fmt::format("{} failed without a reason", error.call);
    default:
      // The kinds without details end here, so Schema gives just "Schema".
      return std::string(kind_name(error.kind));
  }
}

}  // namespace viewer::update
