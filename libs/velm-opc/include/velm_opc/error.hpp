#pragma once
// The one error type of the package layer: opening, reading and saving a zip
// package all fail with a `PackageError` whose variant carries the facts.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace velm_opc {

// Variant order is part of the contract: callers choose message texts by kind.
enum class PackageErrorKind : std::uint8_t {
  Truncated,
  NoEocd,
  BadSignature,
  MultiDisk,
  Zip64,
  Overlap,
  UnsupportedMethod,
  Inflate,
  SizeMismatch,
  CrcMismatch,
  PartNotFound,
  Arithmetic,
  SaveRefused,
  TooLarge,
  NotAPackage,
};

using ByteRange = std::pair<std::uint64_t, std::uint64_t>;  // start, exclusive end

struct PackageError {
  struct Truncated {
    std::uint64_t at = 0;
    std::uint64_t need = 0;
    std::uint64_t have = 0;
    bool operator==(const Truncated&) const = default;
  };
  struct NoEocd {
    bool operator==(const NoEocd&) const = default;
  };
  struct BadSignature {
    std::uint64_t at = 0;
    std::uint32_t expected = 0;
    std::uint32_t found = 0;
    bool operator==(const BadSignature&) const = default;
  };
  struct MultiDisk {
    bool operator==(const MultiDisk&) const = default;
  };
  // `reason` is always one of the static texts in `zip64_reason`.
  struct Zip64 {
    std::string_view reason;
    bool operator==(const Zip64&) const = default;
  };
  struct Overlap {
    ByteRange a;
    ByteRange b;
    bool operator==(const Overlap&) const = default;
  };
  struct UnsupportedMethod {
    std::string entry;
    std::uint16_t method = 0;
    bool operator==(const UnsupportedMethod&) const = default;
  };
  struct Inflate {
    std::string entry;
    bool operator==(const Inflate&) const = default;
  };
  struct SizeMismatch {
    std::string entry;
    std::uint64_t expected = 0;
    std::uint64_t actual = 0;
    bool operator==(const SizeMismatch&) const = default;
  };
  struct CrcMismatch {
    std::string entry;
    std::uint32_t expected = 0;
    std::uint32_t actual = 0;
    bool operator==(const CrcMismatch&) const = default;
  };
  struct PartNotFound {
    std::string name;
    bool operator==(const PartNotFound&) const = default;
  };
  struct Arithmetic {
    bool operator==(const Arithmetic&) const = default;
  };
  // `reason` is always one of the static texts in `save_refusal`.
  struct SaveRefused {
    std::string entry;
    std::string_view reason;
    bool operator==(const SaveRefused&) const = default;
  };
  // A named resource limit of the package layer (hostile archives).
  struct TooLarge {
    std::string what;
    std::uint64_t limit = 0;
    std::uint64_t saw = 0;
    bool operator==(const TooLarge&) const = default;
  };

  // Bytes that are some other kind of file; `reason` is always one of the
  // static texts in `not_a_package_reason`.
  struct NotAPackage {
    std::string_view reason;
    bool operator==(const NotAPackage&) const = default;
  };

  using Detail =
      std::variant<Truncated, NoEocd, BadSignature, MultiDisk, Zip64, Overlap, UnsupportedMethod, Inflate,
                   SizeMismatch, CrcMismatch, PartNotFound, Arithmetic, SaveRefused, TooLarge, NotAPackage>;
  Detail detail;

  PackageErrorKind kind() const noexcept { return static_cast<PackageErrorKind>(detail.index()); }
  bool operator==(const PackageError&) const = default;
};

namespace zip64_reason {
inline constexpr std::string_view kLocatorMissing = "locator missing";
inline constexpr std::string_view kLocatorSignatureNotFound = "locator signature not found";
inline constexpr std::string_view kEocd64SignatureNotFound = "eocd64 signature not found";
}  // namespace zip64_reason

namespace not_a_package_reason {
// A password-protected document is a compound file holding the package
// encrypted.
inline constexpr std::string_view kEncrypted = "encrypted (password-protected) document";
inline constexpr std::string_view kCompoundFile = "compound file of an older binary format";
}  // namespace not_a_package_reason

// The one-sentence text shown to people ("part not found: word/document.xml").
std::string display(const PackageError& error);

// Whether the bytes were a password-protected document rather than a package.
[[nodiscard]] bool is_encrypted_document(const PackageError& error) noexcept;

// The variant name with its named fields, for logs and verification output
// (`PartNotFound { name: "word/document.xml" }`).
std::string debug_text(const PackageError& error);

// The variant name alone ("Truncated", "SaveRefused").
std::string_view kind_name(PackageErrorKind kind) noexcept;

}  // namespace velm_opc
