#pragma once
// The footnotes part read into the model: each note's kind, id and blocks,
// beside the tree its blocks refer to.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <velm_wml/model.hpp>

namespace velm_wml {

// A note's `type`: "normal" (a note a reference calls for), "separator",
// "continuationSeparator" and "continuationNotice"; words are compared
// exactly, none for any other.
enum class FootnoteKind : std::uint8_t { Normal, Separator, ContinuationSeparator, ContinuationNotice };
std::optional<FootnoteKind> parse_footnote_kind(std::string_view text) noexcept;
using WmlFootnoteKind = WmlKeyword<FootnoteKind, parse_footnote_kind>;

struct WmlFootnote {
  std::optional<WmlFootnoteKind> type;  // none: a normal note
  std::int64_t id = 0;                  // `id` as a signed decimal; 0 when missing or unreadable
  std::vector<std::pair<std::uint32_t, WmlBlock>> blocks;

  // Whether a reference in the body calls for it: no `type`, or "normal".
  bool is_normal() const noexcept { return !type || type->value() == FootnoteKind::Normal; }
};

// The `footnote` children of the part's `footnotes` root (in the main
// namespace, attributes by local name), in document order; a child whose
// start tag does not read is left out.
struct WmlFootnotes {
  XmlTree tree;
  std::vector<WmlFootnote> notes;
};

// None when the part does not parse or its root is not `footnotes`.
std::optional<WmlFootnotes> wml_read_footnotes(std::string bytes);

// The part as layout takes it, read once where the package is loaded and
// shared with every layout of the document; none when the package has no
// footnotes part or it does not read.
using SharedFootnotes = std::shared_ptr<const WmlFootnotes>;
SharedFootnotes wml_shared_footnotes(std::string bytes);

}  // namespace velm_wml
