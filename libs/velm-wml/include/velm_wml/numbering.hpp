#pragma once
// The typed model of the numbering part ("word/numbering.xml"): abstract
// definitions with their levels, and instances with their level overrides.
// Values are the attribute texts as read; every child not typed is kept and
// written back from the tree.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <velm_wml/model.hpp>

namespace velm_wml {

// The typed children of a numbering level, in schema order.
enum class LevelKind : std::uint8_t {
  Start,
  NumFmt,
  LvlRestart,
  PStyle,
  IsLgl,
  Suff,
  LvlText,
  LvlJc,
  PPr,
  RPr
};

struct WmlLevel {
  std::string ilvl;
  std::optional<std::string> tplc, tentative;
  std::vector<OrderEntry<LevelKind>> order;
  std::optional<std::string> start, numFmt, lvlRestart, pStyle, isLgl, suff;
  // Absent; present without a value (an empty element); present with a value.
  std::optional<std::optional<std::string>> lvlText;
  std::optional<WmlLevelJc> lvlJc;
  std::optional<WmlPPr> pPr;
  std::optional<WmlRPr> rPr;
  std::vector<KeptChild> kept;
  ResolvedElement rest;
  NodeId node = kNoNode;
};

// The typed children of an abstract numbering definition, in schema order.
enum class AbstractNumKind : std::uint8_t { Nsid, MultiLevelType, Tmpl, StyleLink, NumStyleLink };

struct WmlAbstractNum {
  std::string abstractNumId;
  std::optional<std::string> restartNumberingAfterBreak;
  std::vector<OrderEntry<AbstractNumKind>> order;
  std::optional<std::string> nsid, multiLevelType, tmpl, styleLink, numStyleLink;
  std::vector<std::pair<std::uint32_t, WmlLevel>> levels;
  std::vector<KeptChild> kept;
  ResolvedElement rest;
  NodeId node = kNoNode;
};

struct WmlLvlOverride {
  std::string ilvl;
  std::optional<std::string> startOverride;
  std::optional<WmlLevel> lvl;
  std::vector<KeptChild> kept;
  ResolvedElement rest;
  NodeId node = kNoNode;
};

struct WmlNum {
  std::string numId;
  std::optional<std::string> durableId;
  std::string abstractNumId;
  std::uint32_t abstractNumId_position = 0;
  std::vector<std::pair<std::uint32_t, WmlLvlOverride>> overrides;
  std::vector<KeptChild> kept;
  ResolvedElement rest;
  NodeId node = kNoNode;
};

struct WmlNumbering {
  std::vector<std::pair<std::uint32_t, WmlAbstractNum>> abstract_nums;
  std::vector<std::pair<std::uint32_t, WmlNum>> nums;
  std::vector<KeptChild> root_kept;
  ResolvedElement root_rest;
  NodeId root = kNoNode;
};

// A numbering part: its tree and the model that refers into it.
struct WmlNumberingPart {
  XmlTree tree;
  WmlNumbering numbering;
};

// Parses the part's bytes and reads the `w:numbering` root.
std::expected<WmlNumberingPart, WmlError> wml_read_numbering(std::string bytes);
std::expected<WmlNumbering, WmlError> read_numbering_root(const XmlTree& tree);
WmlAbstractNum read_abstract_num(WmlReader& ctx, NodeId node, ResolvedElement rest);
WmlNum read_num(WmlReader& ctx, NodeId node, ResolvedElement rest);
// None when the level carries anything beyond its known attributes.
std::optional<WmlLevel> read_level(WmlReader& ctx, NodeId node, ResolvedElement rest);
bool read_lvl_text(ResolvedElement rest, WmlLevel& level, std::uint32_t position);

// Writing.
std::string write_numbering(const XmlTree& tree, const WmlNumbering& numbering);
void write_abstract_num(const XmlTree& tree, const WmlAbstractNum& abstract_num, std::string& out);
void write_level(const XmlTree& tree, const WmlLevel& level, std::string& out);
void write_level_child(const WmlLevel& level, std::string_view prefix, const XmlTree& tree, LevelKind kind,
                       std::string& out);
void write_num(const XmlTree& tree, const WmlNum& num, std::string& out);
std::optional<std::uint32_t> level_child_rank(std::string_view local);
std::string_view level_kind_name(LevelKind kind);

}  // namespace velm_wml
