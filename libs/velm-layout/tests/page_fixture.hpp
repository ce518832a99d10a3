#pragma once
// Bodies laid out by the page engine in tests: a document body parsed from
// its children's XML, a context over the installed fonts (scanned once),
// and part texts wrapped in their root elements.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <velm_dml/theme.hpp>
#include <velm_numbering/state.hpp>
#include <velm_wml/font_table_part.hpp>
#include <velm_wml/model.hpp>
#include <velm_wml/settings_part.hpp>
#include <velm_wml/styles_part.hpp>
#include <velm_xmltree/tree.hpp>

#include "body_fixture.hpp"

#include "layout_fonts_fixture.hpp"
#include "velm_layout/hf_space.hpp"
#include "velm_layout/layout_context.hpp"

namespace layout_test {

inline constexpr std::string_view kWordNamespaceDecl =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

struct Body {
  velm_xmltree::XmlTree tree;
  velm_wml::WmlDocument doc;
};

inline std::unique_ptr<Body> load_body(std::string_view children) {
  auto body = std::make_unique<Body>();
  read_body_fixture(kWordNamespaceDecl, children, "body fixture", body->tree, body->doc);
  return body;
}

// `<root ns>children</root>`.
inline std::string part(std::string_view root, std::string_view children) {
  return "<w:" + std::string(root) + " " + std::string(kWordNamespaceDecl) + ">" + std::string(children) +
         "</w:" + std::string(root) + ">";
}

// The bytes of the parts a context is built from, each absent when the
// package has none.
struct ContextPartBytes {
  std::optional<std::string_view> styles;
  std::optional<std::string_view> theme;
  std::optional<std::string_view> numbering;
  std::optional<std::string_view> settings;
  std::optional<std::string_view> font_table;
};

// A context over the parts, each read as the document's loader reads it.
inline velm_layout::LayoutContext context(const ContextPartBytes& parts = {}) {
  const std::optional<velm_dml::ThemePart> theme =
      parts.theme ? std::optional(velm_dml::read_theme_part(*parts.theme)) : std::nullopt;
  const std::optional<velm_wml::WmlStylesRead> styles =
      velm_wml::read_styles_text(parts.styles.value_or(std::string_view{}));
  const std::optional<velm_wml::WmlSettings> settings =
      parts.settings ? velm_wml::read_settings_text(*parts.settings) : std::nullopt;
  const std::optional<velm_wml::FontTable> font_table =
      parts.font_table ? std::optional(velm_wml::read_font_table_text(*parts.font_table)) : std::nullopt;
  const std::optional<velm_numbering::NumberingViews> numbering =
      parts.numbering ? std::optional(velm_numbering::read_numbering_views(*parts.numbering)) : std::nullopt;
  return velm_layout::prepare_layout_context(
      velm_layout::ContextParts{.styles = styles ? &styles->model : nullptr,
                                .theme = theme ? &*theme : nullptr,
                                .numbering = numbering ? &*numbering : nullptr,
                                .settings = settings ? &*settings : nullptr,
                                .font_table = font_table ? &*font_table : nullptr},
      system_fonts());
}

// A footnotes, header or footer part's text read as the document's loader
// reads it.
inline velm_layout::FootnotesPart read_footnotes(std::string bytes) {
  return velm_wml::wml_shared_footnotes(std::move(bytes));
}
inline velm_wml::SharedHeaderFooter read_hf(std::string_view bytes) {
  return velm_wml::wml_shared_header_footer(bytes);
}

inline std::string paragraph(std::string_view text, std::string_view ppr = "") {
  return "<w:p>" + (ppr.empty() ? std::string() : "<w:pPr>" + std::string(ppr) + "</w:pPr>") + "<w:r><w:t>" +
         std::string(text) + "</w:t></w:r></w:p>";
}

// The first text of the paragraph's first run holding one: where tests
// type into a loaded paragraph.
inline velm_wml::RunText* first_text(velm_wml::WmlParagraph& p) {
  for (auto& [position, item] : p.items) {
    auto* run = std::get_if<velm_wml::WmlRun>(&item);
    if (!run) continue;
    for (auto& [at, content] : run->items) {
      if (auto* text = std::get_if<velm_wml::RunText>(&content)) return text;
    }
  }
  return nullptr;
}

}  // namespace layout_test
