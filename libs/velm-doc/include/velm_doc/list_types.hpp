#pragma once
// The small records the list commands, the numbering part and the history
// share: a definition appended to the numbering part, what one step changed
// there, a paragraph's list, and the choice of a list to apply.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace velm_doc {

// One w:abstractNum or w:num element appended to the numbering part: its id
// and its complete element text.
struct AddedDefinition {
  std::int64_t id = 0;
  std::string xml;
  friend bool operator==(const AddedDefinition&, const AddedDefinition&) = default;
};

// What one history step changed in the numbering part.
struct NumberingDelta {
  bool part_created = false;
  // The abstract fragments and the num fragments the step appended.
  std::optional<std::pair<std::vector<AddedDefinition>, std::vector<AddedDefinition>>> added;
  friend bool operator==(const NumberingDelta&, const NumberingDelta&) = default;
};

// A paragraph's list: numId 1 to 2147483647 and level 0 to 8.
struct ListInfo {
  std::uint32_t num_id = 0;
  std::uint8_t level = 0;
  friend bool operator==(const ListInfo&, const ListInfo&) = default;
};

enum class ListFamily : std::uint8_t { Numbered = 0, Bullets = 1, Multilevel = 2 };

// A built-in template by family and 1-based index.
struct TemplateChoice {
  ListFamily family = ListFamily::Numbered;
  std::uint8_t index = 1;
  friend bool operator==(const TemplateChoice&, const TemplateChoice&) = default;
};

// An existing list of the document, by numId.
struct ExistingList {
  std::int64_t num_id = 0;
  friend bool operator==(const ExistingList&, const ExistingList&) = default;
};

using ListChoice = std::variant<TemplateChoice, ExistingList>;

}  // namespace velm_doc
