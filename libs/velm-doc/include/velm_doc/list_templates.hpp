#pragma once
// The built-in list templates: eighteen ready-made definitions in three
// families, their gallery previews, recognising which template a list was
// made from, and turning a choice into a list of the document.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <velm_doc/list_types.hpp>
#include <velm_numbering/defs.hpp>

namespace velm_doc {

struct Doc;

// The level-0 markers of items 1, 2 and 3, and the font level 0 names.
struct TemplatePreview {
  std::array<std::string, 3> markers;
  std::optional<std::string> font;
  friend bool operator==(const TemplatePreview&, const TemplatePreview&) = default;
};

// Per level 0 to 8: its number format and level text, or none when missing.
using LevelSignature =
    std::array<std::optional<std::pair<velm_numbering::NumFmt, std::string>>, velm_numbering::kListLevels>;

// How many templates a family holds, numbered from 1: eight numbered, seven
// bullet and three multilevel templates. The galleries list them by this.
constexpr std::uint8_t template_family_size(ListFamily family) noexcept {
  switch (family) {
    case ListFamily::Numbered:
      return 8;
    case ListFamily::Bullets:
      return 7;
    case ListFamily::Multilevel:
      return 3;
  }
  return 0;
}

// The constant text of a template (one w:abstractNum and one w:num, the
// placeholders "{nsid}", "{tmpl}" and "{durable_id}" unfilled); none for an
// index outside the family.
std::optional<std::string> template_text(TemplateChoice choice);

std::optional<std::pair<std::int64_t, velm_numbering::NumberingDefs>> template_defs(TemplateChoice choice);
std::optional<TemplatePreview> template_preview(TemplateChoice choice);
LevelSignature num_level_signature(const velm_numbering::NumberingDefs& defs, std::uint64_t num_id);

struct TemplateLibraryEntry {
  TemplateChoice choice;
  LevelSignature signature;
};
// Built once per process: Numbered 1 to 8, Bullets 1, 2, 3, 5, 6, 7,
// Multilevel 1 to 3 (Bullets 4 reads the same as Bullets 1).
const std::vector<TemplateLibraryEntry>& template_library();
std::optional<TemplateChoice> template_of_num(const Doc& doc, std::uint64_t num_id);

// The numId to apply: an existing list's, or a new list made from a
// template. None, with the document unchanged, when the choice cannot be
// resolved; on success the caller must push a step.
std::optional<std::int64_t> ensure_list_num(Doc& doc, const ListChoice& choice);

// Eight uppercase hexadecimal digits, different from call to call.
std::string random_hex_id();

}  // namespace velm_doc
