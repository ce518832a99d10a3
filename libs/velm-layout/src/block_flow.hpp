#pragma once
// Block flow: moves the page cursor over one body block. Floats left behind
// on earlier pages are dropped, sections switch when the block lies past the
// current one's end, and the block goes to paragraph flow or table flow.

#include <cstdint>
#include <optional>

#include <velm_xmltree/tree.hpp>

#include "para_flow.hpp"
#include "velm_layout/block_list.hpp"
#include "velm_layout/cursor_page.hpp"
#include "velm_layout/hf_space.hpp"
#include "velm_layout/layout_context.hpp"

namespace velm_layout {

std::optional<RestartRequest> flow_block_on_page(PageCursor& cursor, LayoutContext& ctx,
                                                 const velm_xmltree::XmlTree& tree, const HfClaim& claim,
                                                 std::uint64_t index, const LayoutBlock& block);

// Moves the cursor into section `next` of the claim: a new page unless the
// section is continuous (or nothing is on the page yet), then its body area
// and text area.
void switch_section(PageCursor& cursor, LayoutContext& ctx, const HfClaim& claim, std::uint64_t next,
                    std::uint64_t index);

// Whether a paragraph content item draws anything besides drawings.
bool paragraph_has_content(const velm_wml::WmlInline& item);

// The paragraph that carries its section's properties and is otherwise empty.
bool is_empty_section_mark(const velm_wml::WmlParagraph& paragraph);

}  // namespace velm_layout
