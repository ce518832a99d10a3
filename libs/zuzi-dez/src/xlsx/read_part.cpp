// The routines every workbook reader parses and walks its parts with.

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "velm_base/utf8.hpp"
#include "velm_base/utf8_boundary.hpp"
#include "velm_xmltree/node.hpp"
#include "xlsx/budget.hpp"
#include "xlsx/sheet_data.hpp"
#include "xlsx/tag_scan.hpp"
#include "zuzi_dez/xlsx.hpp"

namespace zuzi_dez {
namespace xlsx {

// Guards, parses and walks the XML parts of a workbook. A part first goes through spend_part,
// which counts its start tags from the raw bytes and charges them to the shared LoadBudget, and is
// parsed into a tree only if that succeeds. The budget's counters add before they compare, so a
// total equal to the limit passes, and a counter that has gone over keeps failing. The rest works
// on the finished tree: finding children by local name, and collecting an element's text with
// references decoded, line ends normalised and the length capped.
std::expected<void, WorkbookError> LoadBudget::spend_bytes(std::uint64_t bytes) {
  inflated_bytes += bytes;
  if (inflated_bytes > limits.inflated_bytes_per_workbook) {
    return std::unexpected(WorkbookError::TooLarge{limits::kInflatedBytesWhat,
                                                   limits.inflated_bytes_per_workbook, inflated_bytes});
  }
  return {};
}

std::expected<void, WorkbookError> LoadBudget::spend_elements(std::uint64_t elements) {
  xml_elements += elements;
  if (xml_elements > limits.xml_elements_per_workbook) {
    return std::unexpected(WorkbookError::TooLarge{limits::kXmlElementsPerWorkbookWhat,
                                                   limits.xml_elements_per_workbook, xml_elements});
  }
  return {};
}

std::expected<void, WorkbookError> LoadBudget::spend_cells(std::uint64_t count) {
  cells += count;
  if (cells > limits.cells_per_workbook) {
    return std::unexpected(
        WorkbookError::TooLarge{limits::kCellsPerWorkbookWhat, limits.cells_per_workbook, cells});
  }
  return {};
}

// Takes the smaller value field by field: a caller asking for 10 cells gets 10, one asking for
// more than the default gets the default.
LoadLimits tightened(const LoadLimits& limits) noexcept {
  const LoadLimits defaults;
  // The values are given by position, so their order must follow that of the fields in LoadLimits.
  return LoadLimits{
      std::min(limits.cells_per_sheet, defaults.cells_per_sheet),
      std::min(limits.cells_per_workbook, defaults.cells_per_workbook),
      std::min(limits.xml_elements_per_part, defaults.xml_elements_per_part),
      std::min(limits.xml_elements_per_workbook, defaults.xml_elements_per_workbook),
      std::min(limits.inflated_bytes_per_workbook, defaults.inflated_bytes_per_workbook),
  };
}

// Works on bytes without parsing, so a "<" inside a comment or CDATA section is counted like a
// tag. The counts by name cover unprefixed tags: "<x:c>" adds to `elements` but not to `cells`.
TagCounts count_start_tags(std::string_view bytes) noexcept {
  TagCounts counts;
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  // Whether the name just read ends at `at` (white space, ">" or "/").
  const auto name_ends = [end](const char* at) {
    // Keeps longer names out: "<c r=" counts as a cell, while "<col" does not. A name cut off by
    // the end of the bytes does not count either.
    return at < end && (*at == ' ' || *at == '>' || *at == '/' || *at == '\t' || *at == '\n' || *at == '\r');
  };
  // The tag whose "<" is at `lt`.
  const auto count_at = [&counts, end, &name_ends](const char* lt) {
    const char* at = lt + 1;
    if (at >= end || *at == '/' || *at == '!' || *at == '?') return;
    ++counts.elements;
    if (*at == 'c') {
      if (name_ends(at + 1)) ++counts.cells;
    } else if (*at == 'f') {
      if (name_ends(at + 1)) ++counts.formulas;
    } else if (*at == 'r') {
      // More than 3 bytes must remain, so that both letters and the byte after the name can be
      // read.
      if (end - at > 3 && at[1] == 'o' && at[2] == 'w' && name_ends(at + 3)) ++counts.rows;
    } else if (*at == 'i') {
      if (end - at > 2 && at[1] == 's' && name_ends(at + 2)) ++counts.inline_strings;
    }
  };
#if defined(__SSE2__)
  // A worksheet has a "<" every ten bytes or so: finding each with a library
  // call cost more than the counting. Here 32 bytes give one mask of their
  // "<" positions.
  const __m128i wanted = _mm_set1_epi8('<');
  // A tag may run past its block: count_at tests against `end`, not against the block, so a name
  // split between two blocks is still recognised.
  for (; end - p >= 32; p += 32) {
    const auto low = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), wanted)));
    const auto high = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), wanted)));
    // Bits 0 to 15 come from `low` and 16 to 31 from `high`; each round clears the lowest set bit.
    // With "<" at bytes 0 and 20 the mask is 0x100001, which gives offsets 0 and then 20.
    for (std::uint32_t mask = low | (high << 16); mask != 0; mask &= mask - 1) {
      count_at(p + __builtin_ctz(mask));
    }
  }
#endif
  // Handles the last bytes, fewer than 32, or the whole input when SSE2 is not available.
  for (; p < end; ++p) {
    if (*p == '<') count_at(p);
  }
  return counts;
}

// Must agree with the `elements` count of count_start_tags: the windowed sheet reader adds this
// result to such a count and holds the sum against the same per-part limit.
std::uint64_t count_elements(std::string_view bytes) noexcept {
  std::uint64_t elements = 0;
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
#if defined(__SSE2__) && defined(__x86_64__)
  // A "<" starts a tag unless "/", "!" or "?" follows: both masks from the
  // bytes at once, 16 at a time (the byte after each block is read too),
  // each lane counting its starts down from zero for up to 255 blocks.
  const __m128i open = _mm_set1_epi8('<');
  const __m128i slash = _mm_set1_epi8('/');
  const __m128i bang = _mm_set1_epi8('!');
  const __m128i question = _mm_set1_epi8('?');
  const __m128i zero = _mm_setzero_si128();
  // More than 16 bytes are needed, not just 16, because the load at `p + 1` reaches one byte past
  // the block.
  while (end - p > 16) {
    __m128i lanes = zero;
    // A byte lane can hold 255 at most; a 256th block could wrap it to zero, so the lanes are
    // summed and restarted before that.
    for (int block = 0; block < 255 && end - p > 16; ++block, p += 16) {
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
      const __m128i not_start =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(next, slash), _mm_cmpeq_epi8(next, bang)),
                       _mm_cmpeq_epi8(next, question));
      // A match is 0xFF, which is -1 in a byte, so subtracting it adds one to the lane.
      lanes = _mm_sub_epi8(lanes, _mm_andnot_si128(not_start, _mm_cmpeq_epi8(here, open)));
    }
    // Sums each group of eight lanes into a 64-bit half, at most 8 * 255 = 2040 each; the two
    // halves are then added.
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    elements += static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
                static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
#endif
  for (; p < end; ++p) {
    // A "<" as the very last byte is not counted, just as in count_start_tags.
    if (*p == '<' && p + 1 < end && p[1] != '/' && p[1] != '!' && p[1] != '?') ++elements;
  }
  return elements;
}

// Goes from the cheapest test to the shared one: size, elements in this part, then elements in the
// workbook. A part refused by the first two leaves the workbook's counter untouched. Bytes are not
// charged here, because callers that read from the package have already done so.
std::expected<TagCounts, WorkbookError> spend_part(std::string_view bytes, LoadBudget& budget) {
  if (bytes.size() > limits::kXmlPartBytes) {
    return std::unexpected(
        WorkbookError::TooLarge{limits::kXmlPartBytesWhat, limits::kXmlPartBytes, bytes.size()});
  }
  const TagCounts counts = count_start_tags(bytes);
  const std::uint64_t elements = counts.elements;
  if (elements > budget.limits.xml_elements_per_part) {
    return std::unexpected(WorkbookError::TooLarge{limits::kXmlElementsPerPartWhat,
                                                   budget.limits.xml_elements_per_part, elements});
  }
  if (auto spent = budget.spend_elements(elements); !spent) return std::unexpected(spent.error());
  return counts;
}

// The tags are counted before parsing, so a part with too many elements is refused before a tree
// is built for it. `part_name` serves only the error message.
std::expected<velm_xmltree::XmlTree, WorkbookError> read_xml_part_budgeted(std::string bytes,
                                                                           std::string_view part_name,
                                                                           LoadBudget& budget) {
  if (auto spent = spend_part(bytes, budget); !spent) return std::unexpected(spent.error());
  auto tree = velm_xmltree::parse_xml(std::move(bytes));
  if (!tree)
    return std::unexpected(WorkbookError::Xml{std::string(part_name), velm_xmltree::display(tree.error())});
  return std::move(*tree);
}

}  // namespace xlsx

namespace {

constexpr std::string_view kCdataOpen = "<![CDATA[";
constexpr std::string_view kCdataClose = "]]>";

// Appends as much of `piece` as fits under the collected-text limit, cutting
// at a character boundary.
void append_limited(std::string& buffer, std::string_view piece) {
  // Text beyond the limit is dropped without an error.
  const std::size_t limit = limits::kCollectedTextBytes;
  // Also keeps the subtraction below from wrapping when the buffer is already at or over the
  // limit.
  if (buffer.size() >= limit) return;
  const std::size_t room = limit - buffer.size();
  if (piece.size() <= room) {
    buffer.append(piece);
    return;
  }
  // A character is never split.
  buffer.append(piece.substr(0, velm_base::utf8_sequence_start(piece, room)));
}

// XML reads a line break written as CR LF or a lone CR as LF; the tree keeps
// the bytes as written, so the text is normalised here (a CR written as a
// character reference stays a CR).
std::string_view normalise_line_ends(std::string_view span, std::string& scratch) {
  // The usual span has no CR and is returned as it is, without a copy. Otherwise the result points
  // into `scratch` and lasts only as long as that string is left alone.
  if (span.find('\r') == std::string_view::npos) return span;
  scratch.clear();
  for (std::size_t i = 0; i < span.size(); ++i) {
    if (span[i] != '\r') {
      scratch.push_back(span[i]);
      continue;
    }
    scratch.push_back('\n');
    // Skips the LF of a CR LF pair, so "a\r\nb\rc" becomes "a\nb\nc".
    if (i + 1 < span.size() && span[i + 1] == '\n') ++i;
  }
  return scratch;
}

}  // namespace

void xlsx::append_text_span(std::string& buffer, std::string_view span) {
  std::string scratch;
  if (span.starts_with(kCdataOpen) && span.ends_with(kCdataClose)) {
    // CDATA content is literal, so this branch does not decode references: "&amp;" inside it stays
    // five characters.
    span = span.substr(kCdataOpen.size(), span.size() - kCdataOpen.size() - kCdataClose.size());
    append_limited(buffer, normalise_line_ends(span, scratch));
    return;
  }
  // Has to come before the decoding, or a CR written as "&#13;" would be turned into LF as well.
  span = normalise_line_ends(span, scratch);
  if (span.find('&') == std::string_view::npos) {
    append_limited(buffer, span);
    return;
  }
  // If a reference in the span does not decode, the whole span adds nothing.
  if (const auto decoded = velm_xmltree::unescape_text(span)) append_limited(buffer, *decoded);
}

namespace {

void collect_into(const velm_xmltree::XmlTree& tree, velm_xmltree::NodeId element, std::string& buffer,
                  std::size_t depth) {
  // The parser bounds nesting; the guard only keeps a damaged tree finite.
  if (depth > velm_xmltree::max_open_elements) return;
  const auto children = tree.children_of(element);
  // In an element that holds elements (a rich-text item, a run), white space
  // between them is layout of the file, not text: the text is in `t`.
  bool holds_elements = false;
  // A separate pass, because white space ahead of the first child element can be judged only once
  // it is known that such a child follows.
  for (const auto& child : children) holds_elements = holds_elements || child.is_element();
  for (const auto& child : children) {
    if (buffer.size() >= limits::kCollectedTextBytes) return;
    switch (child.kind) {
      case velm_xmltree::XmlChild::Kind::Text: {
        const std::string_view span = tree.span_text(child);
        // In "<r> <t>a b</t> </r>" the outer spaces are dropped and "a b" is kept. A lone space in
        // "<t> </t>" survives, since that `t` holds no elements.
        if (holds_elements && velm_xmltree::is_xml_space_only(span)) break;
        xlsx::append_text_span(buffer, span);
        break;
      }
      case velm_xmltree::XmlChild::Kind::Verbatim:
        break;
      case velm_xmltree::XmlChild::Kind::Element:
        // Elements that hold no text of the item, such as phonetic runs, are skipped with all
        // their content.
        if (!xlsx::holds_no_text(xlsx::element_local_name(tree, child.node)))
          collect_into(tree, child.node, buffer, depth + 1);
        break;
    }
  }
}

}  // namespace

// Starts a fresh budget with default limits on each call, so nothing adds up across parts. A load
// of a whole workbook uses the budgeted form instead.
std::expected<velm_xmltree::XmlTree, WorkbookError> read_xml_part(std::string bytes,
                                                                  std::string_view part_name) {
  xlsx::LoadBudget budget;
  return xlsx::read_xml_part_budgeted(std::move(bytes), part_name, budget);
}

// Appends without clearing, so text already in `buffer` counts towards the length limit. An id
// outside the tree adds nothing.
void collect_text(const velm_xmltree::XmlTree& tree, velm_xmltree::NodeId element, std::string& buffer) {
  if (element.value >= tree.nodes.size()) return;
  collect_into(tree, element, buffer, 0);
}

// Looks at direct children and returns the first match. Names are compared without their prefix,
// so "x:sheets" is found as "sheets".
std::optional<velm_xmltree::NodeId> child_by_name(const velm_xmltree::XmlTree& tree,
                                                  velm_xmltree::NodeId element, std::string_view local_name) {
  if (element.value >= tree.nodes.size()) return std::nullopt;
  for (const auto& child : tree.children_of(element)) {
    if (child.is_element() && xlsx::element_local_name(tree, child.node) == local_name) return child.node;
  }
  return std::nullopt;
}

// Returns the matches in document order; an id outside the tree gives an empty list, the same as
// no match.
std::vector<velm_xmltree::NodeId> children_named(const velm_xmltree::XmlTree& tree,
                                                 velm_xmltree::NodeId element, std::string_view local_name) {
  std::vector<velm_xmltree::NodeId> found;
  if (element.value >= tree.nodes.size()) return found;
  for (const auto& child : tree.children_of(element)) {
    if (child.is_element() && xlsx::element_local_name(tree, child.node) == local_name)
      found.push_back(child.node);
  }
  return found;
}

}  // namespace zuzi_dez
