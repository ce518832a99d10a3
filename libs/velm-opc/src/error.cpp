/*
 * Turns a `PackageError` into text in two forms and answers one question about it, whether the
 * input was an encrypted document. `display` builds a sentence-like message, while `debug_text`
 * puts the name from `kind_name` before a list of labelled fields. Both visit the error's `detail`
 * variant with one handler for each alternative and no catch-all, so a new alternative does not
 * compile until both handle it. Nothing here keeps state or changes the error.
 */
#include "velm_opc/error.hpp"

#include <fmt/format.h>

#include "velm_base/debug_text.hpp"
#include "velm_base/overloaded.hpp"

#include "velm_base/limits.hpp"

namespace velm_opc {
namespace {

using velm_base::Overloaded;

// Shared by both forms, so an overlap's ranges read the same in each: a pair of 0 and 30 gives
// "(0, 30)".
std::string range_text(const ByteRange& range) { return fmt::format("({}, {})", range.first, range.second); }

// A quoted, escaped text as the debug form shows it.
std::string quoted_text(std::string_view text) { return velm_base::debug_quoted(text); }

}  // namespace

// The views point at string literals, so they stay valid after the error is gone. With no default
// case, a compiler that warns about unhandled enumerators can point out a kind added without a
// name.
std::string_view kind_name(PackageErrorKind kind) noexcept {
  switch (kind) {
    case PackageErrorKind::Truncated:
      return "Truncated";
    case PackageErrorKind::NoEocd:
      return "NoEocd";
    case PackageErrorKind::BadSignature:
      return "BadSignature";
    case PackageErrorKind::MultiDisk:
      return "MultiDisk";
    case PackageErrorKind::Zip64:
      return "Zip64";
    case PackageErrorKind::Overlap:
      return "Overlap";
    case PackageErrorKind::UnsupportedMethod:
      return "UnsupportedMethod";
    case PackageErrorKind::Inflate:
      return "Inflate";
    case PackageErrorKind::SizeMismatch:
      return "SizeMismatch";
    case PackageErrorKind::CrcMismatch:
      return "CrcMismatch";
    case PackageErrorKind::PartNotFound:
      return "PartNotFound";
    case PackageErrorKind::Arithmetic:
      return "Arithmetic";
    case PackageErrorKind::SaveRefused:
      return "SaveRefused";
    case PackageErrorKind::TooLarge:
      return "TooLarge";
    case PackageErrorKind::NotAPackage:
      return "NotAPackage";
  }
  // Reached only by a value that no case above names; it also gives the function a result on every
  // path.
  return "Unknown";
}

// The kind alone is not enough: a `NotAPackage` error with another reason gives false. `get_if`
// yields null for every other alternative, so that test must come before the reason is read.
bool is_encrypted_document(const PackageError& error) noexcept {
  const auto* not_a_package = std::get_if<PackageError::NotAPackage>(&error.detail);
  return not_a_package != nullptr && not_a_package->reason == not_a_package_reason::kEncrypted;
}

// Names and reasons go in as they are, without quotes or escapes; `debug_text` is the form that
// marks where such a text starts and ends.
std::string display(const PackageError& error) {
  using E = PackageError;
  return std::visit(
      Overloaded{
          [](const E::Truncated& e) {
            // Reading 4 bytes at 98 of a 100-byte package through `ByteReader` gives "truncated:
            // at=98 need=4 have=2". When the position itself lies past the end, `have` is 0.
            return fmt::format("truncated: at={} need={} have={}", e.at, e.need, e.have);
          },
          [](const E::NoEocd&) { return std::string("no end-of-central-directory record"); },
          [](const E::BadSignature& e) {
            // Signatures are padded to eight hex digits so a leading zero stays visible: 67324752
            // is shown as 0x04034b50. The position stays decimal.
            return fmt::format("bad signature at {}: expected 0x{:08x}, found 0x{:08x}", e.at, e.expected,
                               e.found);
          },
          [](const E::MultiDisk&) { return std::string("multi-disk zip not supported"); },
          [](const E::Zip64& e) { return fmt::format("zip64: {}", e.reason); },
          [](const E::Overlap& e) {
            return fmt::format("overlapping segments {} and {}", range_text(e.a), range_text(e.b));
          },
          [](const E::UnsupportedMethod& e) {
            return fmt::format("unsupported compression method {} for entry {}", e.method, e.entry);
          },
          [](const E::Inflate& e) { return fmt::format("inflate failed for entry {}", e.entry); },
          [](const E::SizeMismatch& e) {
            return fmt::format("size mismatch for {}: expected {}, actual {}", e.entry, e.expected, e.actual);
          },
          [](const E::CrcMismatch& e) {
            // Padded like the signatures, so two checksums line up digit for digit: 255 is shown
            // as 0x000000ff.
            return fmt::format("crc mismatch for {}: expected 0x{:08x}, actual 0x{:08x}", e.entry, e.expected,
                               e.actual);
          },
          [](const E::PartNotFound& e) { return fmt::format("part not found: {}", e.name); },
          [](const E::Arithmetic&) { return std::string("offset arithmetic overflow"); },
          [](const E::SaveRefused& e) { return fmt::format("save refused for {}: {}", e.entry, e.reason); },
          [](const E::TooLarge& e) { return velm_base::too_large_text(e.what, e.limit, e.saw); },
          [](const E::NotAPackage& e) { return fmt::format("not a zip package: {}", e.reason); },
      },
      error.detail);
}

std::string debug_text(const PackageError& error) {
  using E = PackageError;
  const std::string_view name = kind_name(error.kind());
  // Each handler returns only what belongs between the braces, and an alternative without data
  // returns an empty string, which the end of the function relies on.
  const std::string fields = std::visit(
      Overloaded{
          [](const E::Truncated& e) {
            return fmt::format("at: {}, need: {}, have: {}", e.at, e.need, e.have);
          },
          [](const E::NoEocd&) { return std::string(); },
          [](const E::BadSignature& e) {
            // Plain decimal here, unlike in `display`: the signature 0x04034b50 appears as
            // 67324752, so the two forms cannot be matched by searching for the same digits.
            return fmt::format("at: {}, expected: {}, found: {}", e.at, e.expected, e.found);
          },
          [](const E::MultiDisk&) { return std::string(); },
          [](const E::Zip64& e) { return fmt::format("reason: {}", quoted_text(e.reason)); },
          [](const E::Overlap& e) { return fmt::format("a: {}, b: {}", range_text(e.a), range_text(e.b)); },
          [](const E::UnsupportedMethod& e) {
            return fmt::format("entry: {}, method: {}", quoted_text(e.entry), e.method);
          },
          [](const E::Inflate& e) { return fmt::format("entry: {}", quoted_text(e.entry)); },
          [](const E::SizeMismatch& e) {
            return fmt::format("entry: {}, expected: {}, actual: {}", quoted_text(e.entry), e.expected,
                               e.actual);
          },
          [](const E::CrcMismatch& e) {
            // The checksums are decimal here as well, so 0x000000ff appears as 255.
            return fmt::format("entry: {}, expected: {}, actual: {}", quoted_text(e.entry), e.expected,
                               e.actual);
          },
          [](const E::PartNotFound& e) { return fmt::format("name: {}", quoted_text(e.name)); },
          [](const E::Arithmetic&) { return std::string(); },
          [](const E::SaveRefused& e) {
            // Both texts are quoted, so a comma or colon inside an entry name is not taken for the
            // start of the next field.
            return fmt::format("entry: {}, reason: {}", quoted_text(e.entry), quoted_text(e.reason));
          },
          [](const E::TooLarge& e) {
            return fmt::format("what: {}, limit: {}, saw: {}", quoted_text(e.what), e.limit, e.saw);
          },
          [](const E::NotAPackage& e) { return fmt::format("reason: {}", quoted_text(e.reason)); },
      },
      error.detail);
  // Empty only for `NoEocd`, `MultiDisk` and `Arithmetic`, which then print as the bare name
  // without braces; the other handlers write at least one label.
  if (fields.empty()) return std::string(name);
  // Doubled braces are fmt's escape for a literal one, so the truncated read above becomes
  // "Truncated { at: 98, need: 4, have: 2 }".
  return fmt::format("{} {{ {} }}", name, fields);
}

}  // namespace velm_opc
