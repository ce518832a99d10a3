// Definitions and level indentations from the numbering model.

#include <array>

#include <fmt/format.h>
#include <velm_base/diag.hpp>
#include <velm_xmltree/node.hpp>

#include "velm_numbering/defs.hpp"
#include "velm_numbering/state.hpp"

namespace velm_numbering {

namespace xt = velm_xmltree;

namespace {

// The `val` of the first kept child named `local`: the model keeps a child
// it could not type (an extra attribute, or a `startOverride` written after
// the override's level) instead of dropping it.
std::optional<std::string> kept_val(const XmlTree& tree, const std::vector<velm_wml::KeptChild>& kept,
                                    std::string_view local) {
  for (const auto& child : kept) {
    if (child.node.value >= tree.nodes.size()) continue;
    const auto view = xt::element_view(tree, child.node);
    // The first match decides, even when it has no `val`; a later child of the same name is not
    // tried.
    if (view && xt::element_local_name(*view) == local) return xt::attr_value(*view, "val");
  }
  return std::nullopt;
}

// The texts of one level as the definitions read them.
struct LevelTexts {
  // An empty optional means that this level says nothing on the point, which lets the other
  // level's text apply.
  std::optional<std::string> start, num_fmt, lvl_restart, is_lgl, suff;
  std::optional<velm_wml::WmlLevelJc> lvl_jc;
  std::optional<std::optional<std::string>> lvl_text;  // element absent / present without val / with val
};

LevelTexts level_texts(const XmlTree& tree, const velm_wml::WmlLevel& level) {
  // The typed field goes first; the kept children are searched only when it is empty.
  const auto pick = [&](const std::optional<std::string>& typed, std::string_view local) {
    return typed ? typed : kept_val(tree, level.kept, local);
  };
  LevelTexts texts;
  texts.start = pick(level.start, "start");
  texts.num_fmt = pick(level.numFmt, "numFmt");
  texts.lvl_restart = pick(level.lvlRestart, "lvlRestart");
  texts.is_lgl = pick(level.isLgl, "isLgl");
  texts.suff = pick(level.suff, "suff");
  texts.lvl_jc = level.lvlJc;
  if (!texts.lvl_jc) {
    if (auto kept = kept_val(tree, level.kept, "lvlJc")) texts.lvl_jc = std::move(*kept);
  }
  texts.lvl_text = level.lvlText;
  // `kept_val` cannot serve here: it answers the same for a missing `lvlText` and for one without
  // `val`, and the two must stay apart.
  if (!texts.lvl_text) {
    for (const auto& child : level.kept) {
      if (child.node.value >= tree.nodes.size()) continue;
      const auto view = xt::element_view(tree, child.node);
      if (view && xt::element_local_name(*view) == "lvlText") {
        texts.lvl_text = xt::attr_value(*view, "val");
        break;
      }
    }
  }
  return texts;
}

std::optional<velm_style::PPrLayer> level_indent(const XmlTree& tree, NodeId node) {
  if (node.is_none() || node.value >= tree.nodes.size()) return std::nullopt;
  return read_level_indent(tree, node);
}

std::optional<std::string> start_override_of(const XmlTree& tree, const velm_wml::WmlLvlOverride& entry) {
  return entry.startOverride ? entry.startOverride : kept_val(tree, entry.kept, "startOverride");
}

// Any other text turns the flag on, an empty or unknown one and "False" with a capital included.
bool is_off_text(std::string_view text) noexcept { return text == "false" || text == "off" || text == "0"; }

LevelSuffix suffix_from_text(const std::optional<std::string>& text) noexcept {
  if (text == "nothing") return LevelSuffix::Nothing;
  if (text == "space") return LevelSuffix::Space;
  return LevelSuffix::Tab;
}

// Lays the instance's level over the abstract one, text by text. Either pointer may be null; `own`
// is also null when the override carries just a start number, and then everything but that start
// override comes from the abstract level.
NumLevel build_level(const XmlTree& tree, const velm_wml::WmlLevel* abstract_level,
                     const velm_wml::WmlLvlOverride* entry) {
  const velm_wml::WmlLevel* own = entry && entry->lvl ? &*entry->lvl : nullptr;
  const LevelTexts a = abstract_level ? level_texts(tree, *abstract_level) : LevelTexts{};
  const LevelTexts o = own ? level_texts(tree, *own) : LevelTexts{};
  const auto choose = [](const std::optional<std::string>& over, const std::optional<std::string>& base) {
    return over ? over : base;
  };

  NumLevel level;
  if (const auto start = choose(o.start, a.start)) level.start = start_rule(*start);
  if (const auto format = choose(o.num_fmt, a.num_fmt)) level.num_fmt = num_fmt_from_value(*format);
  // An override with a `lvlText` but no `val` still wins and leaves the label text empty, rather
  // than showing the abstract text.
  const auto& text = o.lvl_text ? o.lvl_text : a.lvl_text;
  if (text) level.lvl_text = text->value_or("");
  const auto& lvl_jc = o.lvl_jc ? o.lvl_jc : a.lvl_jc;
  // An override alignment that has no readable value likewise hides the abstract one and ends as
  // `Start`.
  level.jc = lvl_jc ? lvl_jc->value().value_or(LevelJc::Start) : LevelJc::Start;
  level.suff = suffix_from_text(choose(o.suff, a.suff));
  if (const auto legal = choose(o.is_lgl, a.is_lgl)) level.is_lgl = !is_off_text(*legal);
  if (const auto restart = choose(o.lvl_restart, a.lvl_restart)) level.restart = level_rule(*restart);
  // The start override belongs to the override entry, not to its level, so it applies even when
  // `own` is null, and it leaves `level.start` as chosen above.
  if (entry) {
    if (const auto start_override = start_override_of(tree, *entry))
      level.start_override = start_rule(*start_override);
  }
  // No mixing here: an override with run properties hides all of the abstract level's, including
  // those it does not set.
  if (own && own->rPr) {
    level.rpr = own->rPr;
  } else if (abstract_level && abstract_level->rPr) {
    level.rpr = abstract_level->rPr;
  }
  const auto own_indent = own ? level_indent(tree, own->node) : std::nullopt;
  const auto base_indent = abstract_level ? level_indent(tree, abstract_level->node) : std::nullopt;
  // With left 720 and hanging 360 in the abstract level and only left 1080 in the override, the
  // result is left 1080 and hanging 360.
  const auto merge = [&](std::optional<float> velm_style::PPrLayer::*field) {
    if (own_indent && (*own_indent).*field) {
      level.indent.*field = (*own_indent).*field;
    } else if (base_indent) {
      level.indent.*field = (*base_indent).*field;
    }
  };
  merge(&velm_style::PPrLayer::ind_left);
  merge(&velm_style::PPrLayer::ind_right);
  merge(&velm_style::PPrLayer::ind_first_line);
  merge(&velm_style::PPrLayer::ind_hanging);
  return level;
}

using AbstractSlots = std::array<const velm_wml::WmlLevel*, kListLevels>;

}  // namespace

NumberingDefs parse_numbering(const XmlTree& tree, const velm_wml::WmlNumbering& numbering) {
  // The slots point into `numbering` and own nothing, so they are used only during this call;
  // `build_level` copies what it needs.
  std::unordered_map<std::uint64_t, AbstractSlots> abstracts;
  for (const auto& [position, abstract_num] : numbering.abstract_nums) {
    // `identifier_rule` would turn an empty text into 0 and file it under a real key, so it is
    // skipped first.
    if (abstract_num.abstractNumId.empty()) continue;
    // Two definitions with one key merge slot by slot, the later winning.
    auto& slots = abstracts.try_emplace(identifier_rule(abstract_num.abstractNumId)).first->second;
    for (const auto& [level_position, level] : abstract_num.levels) {
      // Levels past 8 are cut to 8, so an `ilvl` of "9" competes with "8" for the last slot and
      // the later one stays.
      if (!level.ilvl.empty()) slots[level_rule(level.ilvl)] = &level;
    }
  }
  NumberingDefs defs;
  if (numbering.nums.empty() || abstracts.empty()) return defs;

  for (const auto& [position, num] : numbering.nums) {
    if (num.numId.empty()) continue;
    std::string abstract_id = num.abstractNumId;
    if (abstract_id.empty()) abstract_id = kept_val(tree, num.kept, "abstractNumId").value_or("");
    if (abstract_id.empty()) continue;
    const auto abstract = abstracts.find(identifier_rule(abstract_id));
    // Without its definition an instance gets no entry, even when it has override levels of its
    // own.
    if (abstract == abstracts.end()) continue;

    std::array<const velm_wml::WmlLvlOverride*, kListLevels> overrides{};
    for (const auto& [override_position, entry] : num.overrides) {
      if (!entry.ilvl.empty()) overrides[level_rule(entry.ilvl)] = &entry;
    }
    NumLevels levels;
    for (std::size_t i = 0; i < kListLevels; ++i) {
      const velm_wml::WmlLevel* base = abstract->second[i];
      const velm_wml::WmlLvlOverride* entry = overrides[i];
      // A startOverride alone does not make a level the definition lacks.
      if (!base && !(entry && entry->lvl)) continue;
      levels[i] = build_level(tree, base, entry);
    }
    // Unlike abstract definitions, two instances with one key do not merge: the later replaces all
    // nine levels.
    defs.insert_or_assign(identifier_rule(num.numId), std::move(levels));
  }
  return defs;
}

NumberingDefs parse_numbering(const velm_wml::WmlNumberingPart& part) {
  return parse_numbering(part.tree, part.numbering);
}

// Keeps the two sources of indentation apart instead of merging them as `build_level` does, so the
// choice is left to the lookup. It also records an instance whose abstract definition does not
// exist, which `parse_numbering` leaves out.
NumberingState numbering_state_from_model(const XmlTree& tree, const velm_wml::WmlNumbering& numbering) {
  NumberingState state;
  for (const auto& [position, abstract_num] : numbering.abstract_nums) {
    if (abstract_num.abstractNumId.empty()) continue;
    const auto key = identifier_rule(abstract_num.abstractNumId);
    for (const auto& [level_position, level] : abstract_num.levels) {
      if (level.ilvl.empty()) continue;
      // A level without an indentation stores nothing, so it does not displace the entry of an
      // earlier duplicate.
      if (auto indent = level_indent(tree, level.node)) {
        state.abstract_levels.insert_or_assign(LevelKey{key, level_rule(level.ilvl)}, std::move(*indent));
      }
    }
  }
  for (const auto& [position, num] : numbering.nums) {
    if (num.numId.empty()) continue;
    const auto num_id = identifier_rule(num.numId);
    std::string abstract_id = num.abstractNumId;
    if (abstract_id.empty()) abstract_id = kept_val(tree, num.kept, "abstractNumId").value_or("");
    if (!abstract_id.empty()) state.instances.insert_or_assign(num_id, identifier_rule(abstract_id));
    for (const auto& [override_position, entry] : num.overrides) {
      if (entry.ilvl.empty() || !entry.lvl) continue;
      if (auto indent = level_indent(tree, entry.lvl->node)) {
        state.overrides.insert_or_assign(LevelKey{num_id, level_rule(entry.ilvl)}, std::move(*indent));
      }
    }
  }
  return state;
}

std::optional<velm_wml::WmlNumberingPart> read_numbering_model(std::string_view bytes) {
  // Empty bytes mean that there is no part, which is no error, so nothing is reported.
  if (bytes.empty()) return std::nullopt;
  auto part = velm_wml::wml_read_numbering(std::string(bytes));
  if (!part) {
    velm_base::diag_line(
        fmt::format("numbering part unreadable, lists left without numbers: {}", display(part.error())));
    return std::nullopt;
  }
  return std::move(*part);
}

NumberingViews numbering_views_of(const velm_wml::WmlNumberingPart& part) {
  // Both views use the same identifier and level rules on the same tree, so a key found in one
  // means the same list or level in the other.
  return NumberingViews{numbering_state_from_model(part.tree, part.numbering),
                        parse_numbering(part.tree, part.numbering)};
}

NumberingViews read_numbering_views(std::string_view bytes) {
  const auto part = read_numbering_model(bytes);
  if (!part) return {};
  return numbering_views_of(*part);
}

}  // namespace velm_numbering
