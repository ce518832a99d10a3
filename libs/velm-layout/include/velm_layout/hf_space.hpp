#pragma once
// Header, footer and footnote space: the sections of a body with their page
// geometry and header and footer parts, the footnote heights, and the body
// area of the first page, worked out once before a pass flows any block.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <velm_doc/doc.hpp>
#include <velm_wml/footnotes.hpp>
#include <velm_wml/header_footer.hpp>
#include <velm_wml/model.hpp>
#include <velm_xmltree/tree.hpp>

#include "velm_layout/block_list.hpp"
#include "velm_layout/doc_layout.hpp"
#include "velm_layout/layout_context.hpp"
#include "velm_layout/run_props.hpp"
#include "velm_layout/table_flow.hpp"

namespace velm_layout {

// One header or footer part of the package, as the model read it where the
// document was loaded.
struct HeaderFooterPart {
  std::string name;                  // not read by layout
  std::vector<std::string> rel_ids;  // ids by which the main document refers to it
  velm_wml::SharedHeaderFooter part;
  SharedMediaMap media;  // the part's own pictures by its relationship ids; none: no pictures
};

struct LayoutParts {
  std::vector<HeaderFooterPart> headers;
  std::vector<HeaderFooterPart> footers;
  SharedMediaMap media = std::make_shared<const MediaMap>();
};

// The footnotes part as the model read it where the document was loaded;
// none (or an empty record pointer) when the document has none.
using FootnotesPart = std::optional<velm_wml::SharedFootnotes>;

// The header and footer that apply to one section.
struct SectionParts {
  velm_wml::SharedHeaderFooter header;
  velm_wml::SharedHeaderFooter footer;
};

struct HfClaim {
  std::vector<SectionLayout> sections;
  std::vector<SectionParts> hf_content;  // one per section
  const CellParagraphMap* cell_paragraphs = nullptr;
  float page_w = 0;
  float page_h = 0;
  float text_left = 0;
  float text_width = 0;
  float body_top = 0;
  float body_bottom = 0;
};

// The body area of a section's pages once its header and footer are laid out.
struct BodyArea {
  float top = 0;
  float bottom = 0;
  float header_height = 0;
  float footer_height = 0;
};
BodyArea section_body_area(LayoutContext& ctx, const SectionLayout& section, const SectionParts& parts);

// A section's text width: page width less the side margins.
float section_text_width(const SectionLayout& section);

HfClaim claim_header_footer_space(LayoutContext& ctx, const std::vector<LayoutBlock>& blocks,
                                  const CellParagraphMap* cell_paragraphs, const LayoutParts& parts,
                                  const FootnotesPart& footnotes, bool measure_footnotes);
// The same for a pass after an edit that replaced blocks `edit.first` ..
// `edit.first + edit.old_count - 1` of a layout with sections `previous`
// by `edit.new_count` blocks: only the new blocks are read for sections
// (an edit of a section's properties asks for a full layout, so the blocks
// outside the edit carry the sections they carried). Footnotes are not
// measured again.
HfClaim claim_after_edit(LayoutContext& ctx, const std::vector<LayoutBlock>& blocks,
                         const CellParagraphMap* cell_paragraphs, const LayoutParts& parts,
                         const FootnotesPart& footnotes, const std::vector<SectionLayout>& previous,
                         const velm_doc::DirtyRange& edit);

// Page geometry, default header and footer references and start of one
// section.
SectionLayout read_section(const velm_wml::WmlSection& section);

// Measures every normal footnote of a footnotes part at `width` into the
// context's heights, and the separator space; clears both without a part.
void measure_footnotes_part(LayoutContext& ctx, const FootnotesPart& footnotes, float width);

}  // namespace velm_layout
