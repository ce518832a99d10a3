// Sections, header and footer parts, footnote heights and the first page's
// body area, claimed before a pass.

#include "velm_layout/hf_space.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include <velm_base/text_repair.hpp>
#include <velm_wml/footnotes.hpp>
#include <velm_wml/model.hpp>

#include "velm_base/env_switch.hpp"
#include "velm_layout/hf_claim.hpp"

namespace velm_layout {
namespace {

// Turns the section properties carried by blocks into page geometry and reserves the room that
// headers and footers take from the body text. A full claim scans all blocks, while a claim after
// an edit rereads only the new blocks and shifts the sections behind them. Both then go through
// claim_for_sections, which hands header and footer parts on from section to section and derives
// the page size and body area from the first section. Measured heights are kept in the layout
// context, so repeated claims can reuse them.
constexpr float kMaxSectionLength = 31680;  // 22 inches
// A tenth of an inch on the scale of the line above, which keeps page widths and heights above
// zero.
constexpr float kMinPageLength = 144;

enum class LengthFloor : std::uint8_t { Zero, Page };

// A section length from the model's number: finite and at most 22 inches,
// else the previous value stays.
void take_length(float& slot, const std::optional<velm_wml::WmlMeasure>& measure, LengthFloor floor) {
  const auto value = measure ? measure->number() : std::nullopt;
  // A missing or too large value leaves the slot alone, so 40000 changes nothing. Smaller values
  // are raised to the floor instead: a page width of 100 becomes 144, and a margin of -50 becomes
  // 0.
  if (!value || *value > kMaxSectionLength) return;
  const auto length = static_cast<float>(*value);
  slot = floor == LengthFloor::Page ? std::max(length, kMinPageLength) : std::max(length, 0.0f);
}

void take_margins(SectionLayout& section, const velm_wml::WmlPgMar& margins) {
  take_length(section.margin_top, margins.top, LengthFloor::Zero);
  take_length(section.margin_right, margins.right, LengthFloor::Zero);
  take_length(section.margin_bottom, margins.bottom, LengthFloor::Zero);
  take_length(section.margin_left, margins.left, LengthFloor::Zero);
  take_length(section.header_dist, margins.header, LengthFloor::Zero);
  take_length(section.footer_dist, margins.footer, LengthFloor::Zero);
}

// Null tells claim_for_sections to leave the part already in force in place.
velm_wml::SharedHeaderFooter part_with_id(const std::vector<HeaderFooterPart>& parts, const std::string& id) {
  for (const HeaderFooterPart& part : parts) {
    if (std::ranges::find(part.rel_ids, id) != part.rel_ids.end()) return part.part;
  }
  return nullptr;
}

// Appends the sections blocks `from` .. `to` - 1 carry.
void read_sections_of(const std::vector<LayoutBlock>& blocks, std::size_t from, std::size_t to,
                      std::vector<SectionLayout>& sections) {
  for (std::size_t l = from; l < to; ++l) {
    const LayoutBlock& block = blocks[l];
    const velm_wml::WmlSection* typed = nullptr;
    // Section properties come either inside a paragraph's own properties or as a block of their
    // own; other blocks carry none.
    if (block.kind == BlockKind::Paragraph && block.paragraph->ppr && block.paragraph->ppr->sectPr) {
      typed = &*block.paragraph->ppr->sectPr;
    } else if (block.kind == BlockKind::SectionProperties) {
      typed = block.section;
    }
    if (!typed) continue;
    sections.push_back(read_section(*typed));
    // The index of the carrying block is what lets sections_after_edit decide whether a section
    // lies before, inside or after an edit.
    sections.back().last_block = l;
  }
}

std::vector<SectionLayout> sections_of(const std::vector<LayoutBlock>& blocks) {
  std::vector<SectionLayout> sections;
  read_sections_of(blocks, 0, blocks.size(), sections);
  // claim_for_sections reads the first section without checking, so the list must never be empty;
  // sections_after_edit ends the same way.
  if (sections.empty()) sections.emplace_back();
  return sections;
}

// The sections after an edit that replaced blocks `first` .. `first +
// old_count - 1` by `new_count` blocks: those the new blocks carry read
// again, the others the previous ones, those after the edit shifted.
std::vector<SectionLayout> sections_after_edit(const std::vector<LayoutBlock>& blocks,
                                               const std::vector<SectionLayout>& previous,
                                               const velm_doc::DirtyRange& edit) {
  std::vector<SectionLayout> sections;
  sections.reserve(previous.size());
  // A section that no block carries is not copied over; if nothing else remains, a default one is
  // added again at the end.
  const auto carried = [](const SectionLayout& s) { return s.last_block != kNoLastBlock; };
  for (const SectionLayout& s : previous) {
    if (carried(s) && s.last_block < edit.first) sections.push_back(s);
  }
  read_sections_of(blocks, edit.first, edit.first + edit.new_count, sections);
  for (const SectionLayout& s : previous) {
    // Old sections inside the replaced range are dropped here, since their blocks are gone and the
    // new blocks were just read. Appending in the order before, new, after keeps the list in
    // document order.
    if (!carried(s) || s.last_block < edit.first + edit.old_count) continue;
    sections.push_back(s);
    // When 2 blocks are replaced by 4, a section ending at block 7 now ends at 7 - 2 + 4 = 9. The
    // check above ensures the subtraction cannot go below zero.
    sections.back().last_block = s.last_block - edit.old_count + edit.new_count;
  }
  if (sections.empty()) sections.emplace_back();
  return sections;
}

// The relationship id of the last reference that serves every page, as
// written; none when no such reference names one.
std::optional<std::string> default_reference(const std::vector<velm_wml::WmlHfReference>& references) {
  std::optional<std::string> id;
  for (const velm_wml::WmlHfReference& reference : references) {
    // A reference without a type gives no kind and is passed over like those of another kind.
    // Later matches overwrite earlier ones.
    const auto kind = reference.type ? reference.type->value() : std::nullopt;
    if (kind == velm_wml::HfKind::Default && reference.id) id = reference.id;
  }
  return id;
}

}  // namespace

float section_text_width(const SectionLayout& section) {
  return section.page_w - section.margin_left - section.margin_right;
}

// The body starts at the margin unless the header reaches further down: with margin 1440 and
// header distance 720, a header 1000 high moves the top to 1720, while one 500 high ends at 1220
// and leaves it at 1440. The footer limits the bottom edge in the same way, and a part of zero
// height has no effect.
BodyArea section_body_area(LayoutContext& ctx, const SectionLayout& section, const SectionParts& parts) {
  const float width = section_text_width(section);
  BodyArea area;
  area.header_height = hf_part_height(ctx, parts.header, width);
  area.footer_height = hf_part_height(ctx, parts.footer, width);
  area.top = section.margin_top;
  if (area.header_height > 0) area.top = std::max(area.top, section.header_dist + area.header_height);
  area.bottom = section.page_h - section.margin_bottom;
  if (area.footer_height > 0) {
    area.bottom = std::min(area.bottom, section.page_h - section.footer_dist - area.footer_height);
  }
  return area;
}

// Sizes and margins that are absent or refused by take_length keep the defaults of SectionLayout.
SectionLayout read_section(const velm_wml::WmlSection& typed) {
  SectionLayout section;
  section.header_rel = default_reference(typed.header_refs);
  section.footer_rel = default_reference(typed.footer_refs);
  section.continuous = typed.start && typed.start->value() == velm_wml::SectionStart::Continuous;
  if (typed.pg_sz) {
    take_length(section.page_w, typed.pg_sz->w, LengthFloor::Page);
    take_length(section.page_h, typed.pg_sz->h, LengthFloor::Page);
  }
  if (typed.pg_mar) take_margins(section, *typed.pg_mar);
  return section;
}

void measure_footnotes_part(LayoutContext& ctx, const FootnotesPart& footnotes, float width) {
  // The part is measured once for its record and width, until the
  // formatting it was measured with changes.
  const velm_wml::SharedFootnotes part = footnotes.value_or(nullptr);
  if (part && ctx.hf_heights.footnotes_measured(part, width)) return;
  // Old heights are dropped before the check for a missing part, so a document that loses its
  // footnotes keeps none of them.
  ctx.hf_heights.forget_footnotes();
  ctx.footnote_heights.clear();
  ctx.footnote_sep = 0;
  if (!part) return;
  ctx.hf_heights.set_footnotes_measured(part, width);
  for (const velm_wml::WmlFootnote& note : part->notes) {
    if (!note.is_normal()) continue;
    const BoxContentHeight h = measure_hf_blocks(ctx, part->tree, note.blocks, width);
    // Unlike a header or footer height, a note's height includes the space after its last
    // paragraph.
    ctx.footnote_heights.insert_or_assign(note.id, h.content + h.trailing);
  }
  // The separator line takes the space of one empty paragraph.
  std::vector<std::pair<std::uint32_t, velm_wml::WmlBlock>> empty;
  empty.emplace_back(0, velm_wml::WmlBlock{velm_wml::WmlParagraph{}});
  ctx.footnote_sep = measure_hf_blocks(ctx, part->tree, empty, width).content;
}

namespace {

// Read once: the space is claimed again at every relayout.
bool tracing_header_footer() {
  static const bool on = velm_base::env_switch_set(velm_base::EnvSwitch::HeaderFooterTrace);
  return on;
}

// `sections` must not be empty, which both callers ensure. hf_content gets one entry per section,
// so the two lists can be read by the same index; a section that names no known part repeats the
// entry before it.
HfClaim claim_for_sections(LayoutContext& ctx, std::vector<SectionLayout> sections,
                           const CellParagraphMap* cell_paragraphs, const LayoutParts& parts,
                           const FootnotesPart& footnotes, bool measure_footnotes) {
  HfClaim claim;
  claim.sections = std::move(sections);
  SectionParts current;
  for (const SectionLayout& section : claim.sections) {
    if (section.header_rel) {
      if (auto part = part_with_id(parts.headers, *section.header_rel)) current.header = std::move(part);
    }
    if (section.footer_rel) {
      if (auto part = part_with_id(parts.footers, *section.footer_rel)) current.footer = std::move(part);
    }
    claim.hf_content.push_back(current);
  }
  claim.cell_paragraphs = cell_paragraphs;

  const SectionLayout& first = claim.sections.front();
  const float width = section_text_width(first);
  // Footnotes are measured at the first section's text width, whatever widths later sections have.
  if (measure_footnotes) measure_footnotes_part(ctx, footnotes, width);
  const BodyArea area = section_body_area(ctx, first, claim.hf_content.front());
  claim.page_w = first.page_w;
  claim.page_h = first.page_h;
  claim.text_left = first.margin_left;
  claim.text_width = width;
  claim.body_top = area.top;
  claim.body_bottom = area.bottom;
  if (tracing_header_footer()) {
    fmt::print(
        stderr,
        "HF hdr_h={:.0f} ftr_h={:.0f} hd={} fd={} mt={} mb={} → top={:.0f} bottom={:.0f} (ph−mb={:.0f})\n",
        area.header_height, area.footer_height, first.header_dist, first.footer_dist, first.margin_top,
        first.margin_bottom, area.top, area.bottom, first.page_h - first.margin_bottom);
  }
  return claim;
}

}  // namespace

HfClaim claim_header_footer_space(LayoutContext& ctx, const std::vector<LayoutBlock>& blocks,
                                  const CellParagraphMap* cell_paragraphs, const LayoutParts& parts,
                                  const FootnotesPart& footnotes, bool measure_footnotes) {
  return claim_for_sections(ctx, sections_of(blocks), cell_paragraphs, parts, footnotes, measure_footnotes);
}

// `blocks` is the list after the edit and `previous` the sections from before it. Footnotes are
// not measured again, so the heights already in the context stay in force.
HfClaim claim_after_edit(LayoutContext& ctx, const std::vector<LayoutBlock>& blocks,
                         const CellParagraphMap* cell_paragraphs, const LayoutParts& parts,
                         const FootnotesPart& footnotes, const std::vector<SectionLayout>& previous,
                         const velm_doc::DirtyRange& edit) {
  return claim_for_sections(ctx, sections_after_edit(blocks, previous, edit), cell_paragraphs, parts,
                            footnotes, /*measure_footnotes=*/false);
}

}  // namespace velm_layout
