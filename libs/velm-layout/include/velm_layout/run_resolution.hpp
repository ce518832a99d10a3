#pragma once
// Run formatting for layout: a WordprocessingML run's formatting resolved
// through its styles, the document defaults and the theme into the flat
// `RunProps` line building measures with; the paragraph mark's formatting;
// a paragraph's content turned into inline items; and `RunFacts`, the small
// answer painting and the formatting state of a selection read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <velm_doc/marks.hpp>
#include <velm_style/style_sheet.hpp>
#include <velm_wml/model.hpp>
#include <velm_xmltree/tree.hpp>

#include "velm_layout/inline_items.hpp"
#include "velm_layout/run_props.hpp"

namespace velm_layout {

// A colour of the document model packed as layout keeps colours.
PackedRgb packed_rgb(const velm_wml::Rgba& rgb);

// The size a run without one is drawn at, in half-points.
inline constexpr std::uint32_t kDefaultRunSize = 28;

// The run's own properties over its character style, the paragraph style
// and the document defaults. Never fails.
RunProps resolve_run_props(const velm_style::StyleSheet& sheet,
                           std::optional<std::string_view> paragraph_style_id, const velm_wml::WmlRun& run);

// The formatting of the paragraph mark (what an empty paragraph is measured
// with). Never fails.
RunProps resolve_mark_run_props(const velm_style::StyleSheet& sheet, const velm_wml::WmlParagraph& paragraph,
                                std::optional<std::string_view> paragraph_style_id);

// The paragraph's content as inline items, note references and floats, its
// check boxes drawn in the size and colour of its first run with visible
// text (or of its mark).
InlineOutputs paragraph_inline_items(const velm_style::StyleSheet& sheet,
                                     std::optional<std::string_view> paragraph_style_id,
                                     const velm_wml::WmlParagraph& paragraph);

// The same, recording what the items were cut from in `sources` and, given
// the paragraph's earlier items in `reuse`, cutting again only what differs
// (see `collect_inline_items`).
InlineOutputs paragraph_inline_items(const velm_style::StyleSheet& sheet,
                                     std::optional<std::string_view> paragraph_style_id,
                                     const velm_wml::WmlParagraph& paragraph, ItemSources& sources,
                                     ItemsReuse* reuse);

// The paragraph's items when its texts alone changed since `reuse` was
// collected, its formatting read from that record (see
// `collect_texts_again`); none when the record cannot give them.
std::optional<InlineOutputs> texts_changed_inline_items(const velm_wml::WmlParagraph& paragraph,
                                                        ItemSources& sources, ItemsReuse& reuse);

// The paragraph's texts, tabs and breaks with their formatting, what its
// items are cut from; none when it holds anything else that makes an output
// (see `plain_content`).
std::optional<PlainContent> paragraph_plain_content(const velm_style::StyleSheet& sheet,
                                                    std::optional<std::string_view> paragraph_style_id,
                                                    const velm_wml::WmlParagraph& paragraph);

// The editing core's record: the formatting commands summarise what layout
// resolves here.
using RunFacts = velm_doc::RunFacts;

RunFacts resolve_run_facts(const velm_style::StyleSheet& sheet,
                           std::optional<std::string_view> paragraph_style_id, const velm_wml::WmlRun& run);

// `resolve_run_facts` over one borrowed style sheet, for callers that ask
// run after run.
struct RunFactsLookup {
  const velm_style::StyleSheet& sheet;
  RunFacts operator()(std::optional<std::string_view> paragraph_style_id, const velm_wml::WmlRun& run) const {
    return resolve_run_facts(sheet, paragraph_style_id, run);
  }
};

// Paragraph values for the paragraph commands, from the paragraph's own
// properties over its styles (list indentation left out), rounded half away
// from zero and saturated.
std::int32_t para_line_value(const velm_style::StyleSheet& sheet, const velm_wml::WmlParagraph& paragraph);
std::int32_t para_space_before_value(const velm_style::StyleSheet& sheet,
                                     const velm_wml::WmlParagraph& paragraph);
std::int32_t para_space_after_value(const velm_style::StyleSheet& sheet,
                                    const velm_wml::WmlParagraph& paragraph);
// Spacing before or after, by the side asked for.
enum class SpaceSide : std::uint8_t { Before = 0, After = 1 };
std::int32_t para_space_value(const velm_style::StyleSheet& sheet, const velm_wml::WmlParagraph& paragraph,
                              SpaceSide side);
std::int32_t para_first_line_value(const velm_style::StyleSheet& sheet,
                                   const velm_wml::WmlParagraph& paragraph);
std::int32_t para_left_value(const velm_style::StyleSheet& sheet, const velm_wml::WmlParagraph& paragraph);

}  // namespace velm_layout
