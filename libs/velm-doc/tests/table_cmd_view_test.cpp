// The table commands seen through the slots and the view: after a row or
// column command both are those a whole rebuild gives, and a table built
// again over many commands is the whole build's table.

#include <functional>
#include <map>
#include <set>

#include <velm_doc/edit_ops.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/new_table.hpp>
#include <velm_doc/serialize.hpp>
#include <velm_doc/slots.hpp>
#include <velm_doc/structure.hpp>
#include <velm_doc/table_cmd.hpp>
#include <velm_doc/view.hpp>
#include <velm_wml/serialize.hpp>
#include <velm_xmltree/check.hpp>

#include "support.hpp"
#include "table_support.hpp"

namespace {

using namespace velm_doc;
using namespace velm_doc::table_cmds;
using doc_test::grid_table;
using doc_test::load;
using doc_test::para_xml;
using doc_test::reparsed;
using doc_test::texts;

// Everything a slot holds, its paragraphs as written.
struct SlotFacts {
  NodeRef id;
  std::size_t elem = 0;
  std::uint8_t kind = 0;
  std::size_t index_in_container = 0;
  std::vector<CellPos> cell_path;
  std::vector<CellRefs> cell_uids;
  NodeId src_node;
  std::string paras;
  bool operator==(const SlotFacts&) const = default;
};

std::vector<SlotFacts> slot_facts(const Doc& doc) {
  std::vector<SlotFacts> out;
  for (const Slot& slot : doc.slots) {
    SlotFacts facts{slot.id,        slot.elem,      slot.kind,     slot.index_in_container,
                    slot.cell_path, slot.cell_uids, slot.src_node, {}};
    for (const auto& para : slot.paras) velm_wml::write_paragraph(doc.xml, para, facts.paras);
    out.push_back(std::move(facts));
  }
  return out;
}

// What a view holds, comparable: each item's kind, number and pointers (a
// table built for the view by its rows' cells' paragraph keys), and every
// cell paragraph's entry.
std::vector<std::string> view_facts(const DocView& view) {
  std::vector<std::string> out;
  for (const ViewItem& item : view.items) {
    std::string line = fmt::format(
        "{} {} {} {} {}", static_cast<int>(item.kind), item.para, static_cast<const void*>(item.paragraph),
        static_cast<const void*>(item.section), static_cast<const void*>(item.alt));
    if (item.kind == ViewItemKind::TableRef) line += fmt::format(" {}", static_cast<const void*>(item.table));
    if (item.kind == ViewItemKind::TableOwned && item.table) {
      for (const auto& [r, row] : item.table->rows) {
        line += " |";
        for (const auto& [c, cell] : row.cells) {
          for (const auto& [b, block] : cell.blocks) {
            if (const auto* para =
                    std::get_if<velm_wml::WmlParagraph>(&static_cast<const velm_wml::WmlBlockBase&>(block)))
              line += fmt::format(" {}", para->node.value);
          }
        }
      }
    }
    out.push_back(std::move(line));
  }
  std::vector<std::string> cells;
  for (const auto& [key, cell] : view.cells) {
    cells.push_back(
        fmt::format("cell {} {} {} {}", key, cell.first, static_cast<const void*>(cell.paras), cell.count));
  }
  std::ranges::sort(cells);
  out.insert(out.end(), cells.begin(), cells.end());
  return out;
}

// The view item holding paragraph `para`.
std::size_t item_of(const DocView& view, std::size_t para) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < view.items.size() && view.items[i].para <= para; ++i) at = i;
  return at;
}

// A table whose cell texts start with `name` instead of "r".
std::string named_table(std::size_t rows, std::size_t cols, std::string_view name) {
  std::string xml = grid_table(rows, cols);
  for (std::size_t at = xml.find("<w:t>r"); at != std::string::npos; at = xml.find("<w:t>r", at)) {
    xml.replace(at + 5, 1, name);
  }
  return xml;
}

// A command that only puts rows or cells into one table builds that table's
// slots again and leaves the others where they are: the list must be the
// one building every slot again gives, wherever the table stands (first,
// between others, nested in a cell, made by an edit) and with typed text
// waiting in the slots around it. The view built again for the loaded
// table alone must be the one a whole build gives.
TEST(TableCmd, SlotsAndViewAfterARowOrColumnCommandAreThoseOfAWholeRebuild) {
  const std::string nested = "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr><w:tc>" +
                             para_xml("o") + named_table(2, 2, "n") + para_xml("p") +
                             "</w:tc></w:tr></w:tbl>";
  auto doc = load(named_table(2, 2, "a") + para_xml("x") + nested + para_xml("y") + named_table(1, 3, "b") +
                  para_xml("z") + std::string(doc_test::kTableBodyEnd));
  ASSERT_TRUE(insert_table_at(doc, 15, 1, false, NewTableSpec{.rows = 2, .cols = 2, .width_twips = 6000}));
  const std::vector<std::string> start = texts(doc);
  // The first paragraph whose text ends with `text` (typing puts a "T" in
  // front); "" is the new table's first cell, after "z".
  const auto para_of = [&](std::string_view text) {
    const std::vector<std::string> now = texts(doc);
    const std::string_view want = text.empty() ? std::string_view("z") : text;
    for (std::size_t i = 0; i < now.size(); ++i) {
      if (now[i].ends_with(want)) return text.empty() ? i + 1 : i;
    }
    ADD_FAILURE() << "no paragraph " << text;
    return std::size_t{0};
  };
  struct Command {
    std::string_view what;
    std::string_view cell;
    TableCmd cmd;
    std::string_view typed;  // typed into first
  };
  const std::vector<Command> commands = {
      {"a row below the last of the first table", "a1c1", InsertRow{RowSide::Below}, "x"},
      {"a row above the first of the first table", "a0c0", InsertRow{RowSide::Above}, "a0c1"},
      {"a row into the nested table", "n1c0", InsertRow{RowSide::Below}, "o"},
      {"a column into the nested table", "n0c1", InsertCol{ColSide::Left}, "b0c2"},
      {"a row into the last table", "b0c1", InsertRow{RowSide::Above}, "n1c1"},
      {"a column into the last table", "b0c2", InsertCol{ColSide::Right}, "z"},
      {"a row into the table an edit made", "", InsertRow{RowSide::Below}, "a1c0"},
      {"a column into the table an edit made", "", InsertCol{ColSide::Left}, "y"},
  };
  for (const Command& c : commands) {
    ASSERT_TRUE(insert_text(doc, para_of(c.typed), 0, "T")) << c.what;
    DocView view = build_view(doc);
    const std::size_t caret = para_of(c.cell);
    const std::size_t item = item_of(view, caret);
    ASSERT_TRUE(table_cmd(doc, caret, c.cmd)) << c.what;
    // The view of the table alone built again, where it is a loaded one.
    const bool loaded = !c.cell.empty();
    ASSERT_EQ(rebuild_view_table(doc, view, item).has_value(), loaded) << c.what;
    if (loaded) {
      EXPECT_EQ(view_facts(view), view_facts(build_view(doc))) << c.what;
    }
    const std::vector<SlotFacts> after = slot_facts(doc);
    const std::vector<std::string> shown = texts(doc);
    rebuild_slots(doc);
    EXPECT_EQ(slot_facts(doc), after) << c.what;
    EXPECT_EQ(texts(doc), shown) << c.what;
    EXPECT_EQ(texts(reparsed(doc)), shown) << c.what;
  }
  const std::string edited = doc_to_xml(doc);
  for (std::size_t k = 0; k < 2 * commands.size(); ++k) ASSERT_TRUE(doc_undo(doc));
  EXPECT_EQ(texts(doc), start);
  for (std::size_t k = 0; k < 2 * commands.size(); ++k) ASSERT_TRUE(doc_redo(doc));
  EXPECT_EQ(doc_to_xml(doc), edited);
}

// A row put into a body-level table has its own slots built alone: every
// other slot keeps its stamp (so what was laid out from it is kept), the
// new row's take stamps no slot had, the rows after it are numbered on,
// and the list is the one building every slot again gives.
TEST(TableCmd, ARowPutInLeavesEveryOtherSlotAsItWas) {
  struct Case {
    std::string_view what;
    std::vector<std::pair<std::size_t, RowSide>> commands;  // (caret paragraph, side)
  };
  // Paragraphs: "x", r0c0 .. r2c1 (1 to 6), "y"; a new row's two follow
  // the row they were put below.
  const std::vector<Case> cases = {
      {"below the last row, twice", {{5, RowSide::Below}, {7, RowSide::Below}}},
      {"above the first row", {{1, RowSide::Above}}},
      {"between the first and second rows", {{1, RowSide::Below}}},
      {"above a row an edit made", {{5, RowSide::Below}, {7, RowSide::Above}}},
  };
  for (const Case& c : cases) {
    auto doc = load(para_xml("x") + grid_table(3, 2) + para_xml("y") + std::string(doc_test::kTableBodyEnd));
    for (const auto& [caret, side] : c.commands) {
      std::map<NodeRef, std::uint64_t> stamps;
      std::uint64_t highest = 0;
      for (const Slot& slot : doc.slots) {
        stamps[slot.id] = slot.stamp;
        highest = std::max(highest, slot.stamp);
      }
      ASSERT_TRUE(table_cmd(doc, caret, InsertRow{side})) << c.what;
      std::size_t fresh = 0;
      for (const Slot& slot : doc.slots) {
        if (const auto was = stamps.find(slot.id); was != stamps.end()) {
          EXPECT_EQ(slot.stamp, was->second) << c.what;
        } else {
          EXPECT_GT(slot.stamp, highest) << c.what;
          ++fresh;
        }
      }
      EXPECT_EQ(fresh, 2u) << c.what;
      const std::vector<SlotFacts> after = slot_facts(doc);
      const std::vector<std::string> shown = texts(doc);
      rebuild_slots(doc);
      EXPECT_EQ(slot_facts(doc), after) << c.what;
      EXPECT_EQ(texts(reparsed(doc)), shown) << c.what;
    }
  }
}

// Every row of a table built for the view, written out: its properties,
// its cells' properties and paragraphs with their keys.
std::string owned_table_text(const Doc& doc, const DocView& view, std::size_t item) {
  std::string out;
  const ViewItem& at = view.items[item];
  if (at.kind != ViewItemKind::TableOwned || !at.table) return "not owned";
  for (const auto& [r, row] : at.table->rows) {
    out += fmt::format("row {} {} {}|", r, row.node.value, row.tbl_pr_ex ? row.tbl_pr_ex->value : 0);
    if (row.tr_pr) velm_wml::write_tr_pr(doc.xml, *row.tr_pr, out);
    for (const auto& [c, cell] : row.cells) {
      out += fmt::format(" cell {} {}|", c, cell.node.value);
      if (cell.tc_pr) velm_wml::write_tc_pr(doc.xml, *cell.tc_pr, out);
      for (const auto& [b, block] : cell.blocks) {
        if (const auto* para =
                std::get_if<velm_wml::WmlParagraph>(&static_cast<const velm_wml::WmlBlockBase&>(block))) {
          out += fmt::format(" {}:", para->node.value);
          velm_wml::write_paragraph(doc.xml, *para, out);
        }
      }
    }
    out += "\n";
  }
  return out;
}

// One view kept over a run of row and column commands, their undo and
// redo, each followed by building the table's item again: rows whose
// sources did not change are moved from the item built before, and the
// table must still be the one a whole build gives, row properties a
// command changes in place (a new row's height) included. The table stands
// first, and after paragraphs (one of them holding more than one paragraph
// once text is split), so that its cells' paragraph numbers start past 0.
TEST(TableCmd, AViewTableBuiltAgainOverManyCommandsIsTheWholeBuildsTable) {
  struct Place {
    std::string_view what;
    std::string before;  // the body before the table
    std::size_t item;    // the table's view item
    bool split;          // a paragraph before the table is split in two first
  };
  const std::vector<Place> places = {
      {"the table first", "", 0, false},
      {"the table after paragraphs", para_xml("p") + para_xml("q"), 2, false},
      {"the table after a split paragraph", para_xml("p") + para_xml("q"), 3, true},
  };
  for (const Place& place : places) {
    auto doc =
        load(place.before + named_table(2, 2, "a") + para_xml("x") + std::string(doc_test::kTableBodyEnd));
    if (place.split) {
      ASSERT_TRUE(split_para(doc, 1, 1)) << place.what;
    }
    DocView view = build_view(doc);
    const auto para_of = [&](std::string_view text) {
      const std::vector<std::string> now = texts(doc);
      for (std::size_t i = 0; i < now.size(); ++i) {
        if (now[i] == text) return i;
      }
      ADD_FAILURE() << "no paragraph " << text;
      return std::size_t{0};
    };
    struct Edit {
      std::string_view what;
      std::function<bool()> run;
    };
    const auto command = [&](std::string_view cell, TableCmd cmd) {
      return [&, cell, cmd] { return table_cmd(doc, para_of(cell), cmd).has_value(); };
    };
    const std::vector<Edit> steps = {
        {"a row below the last", command("a1c1", InsertRow{RowSide::Below})},
        {"text typed into the new row", [&] { return insert_text(doc, para_of("a1c1") + 1, 0, "n1"); }},
        {"another row below", command("n1", InsertRow{RowSide::Below})},
        {"a new row's height", command("a0c0", SetRowHeight{2, 500})},
        {"the new row's height again", command("a0c0", SetRowHeight{2, 800, HeightRule::Exact})},
        {"a loaded row's height", command("a0c0", SetRowHeight{0, 400})},
        {"a row above the first", command("a0c0", InsertRow{RowSide::Above})},
        {"a loaded row deleted", command("a1c0", DeleteRow{})},
        {"undo of the delete", [&] { return doc_undo(doc); }},
        {"redo of the delete", [&] { return doc_redo(doc); }},
        {"undo of the delete again", [&] { return doc_undo(doc); }},
        {"a column to the right", command("a0c1", InsertCol{ColSide::Right})},
        {"a column width", command("a0c0", SetColWidth{0, 1500})},
        {"two cells merged", command("a0c0", MergeCells{{1, 0}, 1, 2})},
        {"undo of the merge", [&] { return doc_undo(doc); }},
        {"a row deleted below", command("n1", DeleteRow{})},
        {"undo of the row delete", [&] { return doc_undo(doc); }},
        {"undo of the column width", [&] { return doc_undo(doc); }},
        {"undo of the column", [&] { return doc_undo(doc); }},
        {"redo of the column", [&] { return doc_redo(doc); }},
    };
    for (const Edit& step : steps) {
      ASSERT_TRUE(step.run()) << place.what << ": " << step.what;
      ASSERT_TRUE(rebuild_view_table(doc, view, place.item).has_value()) << place.what << ": " << step.what;
      const DocView whole = build_view(doc);
      EXPECT_EQ(view_facts(view), view_facts(whole)) << place.what << ": " << step.what;
      EXPECT_EQ(owned_table_text(doc, view, place.item), owned_table_text(doc, whole, place.item))
          << place.what << ": " << step.what;
    }
  }
}

}  // namespace
