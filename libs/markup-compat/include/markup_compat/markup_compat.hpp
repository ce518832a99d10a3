#pragma once
// Markup compatibility (mc:AlternateContent): a read-only pass that records
// where each outermost alternate-content element and its branches lie in a
// part's bytes, and the choice of a branch for a set of understood
// namespaces. Nothing in the part is rewritten; the tree keeps every branch.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace markup_compat {

inline constexpr std::string_view mc_namespace =
    "http://schemas.openxmlformats.org/markup-compatibility/2006";

// One mc:Choice: the prefixes of its Requires attribute and, per prefix, the
// namespace it is bound to at the Choice's start tag (none when unbound).
struct AltChoice {
  std::vector<std::string> requires_prefixes;
  std::vector<std::optional<std::string>> namespaces;
  std::uint64_t start = 0;  // the "<" of its start tag
  std::uint64_t end = 0;    // just past its end tag (or its empty-element tag)
  friend bool operator==(const AltChoice&, const AltChoice&) = default;
};

// One outermost mc:AlternateContent. Offsets count from the first byte given
// to the pass (a byte-order mark included), so they equal the tree's spans.
struct AltContent {
  std::optional<std::pair<std::uint64_t, std::uint64_t>> fallback;  // the last mc:Fallback recorded
  std::vector<AltChoice> choices;
  std::uint64_t start = 0;  // the "<" of its start tag
  std::uint64_t end = 0;    // just past the ">" of its end tag
  friend bool operator==(const AltContent&, const AltContent&) = default;
};

struct MceError {
  enum class Kind : std::uint8_t { UnclosedAlternateContent, Reader };
  Kind kind = Kind::Reader;
  std::uint64_t at = 0;
  std::string message;  // Reader only: the XML reader's own text
  friend bool operator==(const MceError&, const MceError&) = default;
};

// "unclosed AlternateContent at {}" or "xml error at {}: {}".
std::string display(const MceError& error);

// Records every outermost mc:AlternateContent in document order (the order
// in which they close), or fails with the first problem.
std::expected<std::vector<AltContent>, MceError> resolve_markup_compat(std::string_view bytes);

struct MceBranch {
  enum class Kind : std::uint8_t { Choice, Fallback, None };
  Kind kind = Kind::None;
  std::size_t choice = 0;  // Choice only: index in `choices`
  friend bool operator==(const MceBranch&, const MceBranch&) = default;
};

// Hash and equality that let a set of strings be searched by string_view.
struct TransparentStringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};
using NamespaceSet = std::unordered_set<std::string, TransparentStringHash, std::equal_to<>>;

// The first choice whose every required prefix is bound to an understood
// namespace (a choice requiring nothing never applies); else the fallback
// when there is one; else none.
MceBranch select_mce_choice(const AltContent& content, const NamespaceSet& understood);

}  // namespace markup_compat
