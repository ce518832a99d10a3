/*
 * Gathers the paragraph and index of each check-box run in the layout, then takes the boxes one at
 * a time through a fixed sequence: find it again, probe beside it, probe its centre, toggle, undo.
 * The helpers look a box up by that pair in whatever layout is current, since each successful
 * toggle or undo is followed by a relayout. A failed step goes into the report and, apart from a
 * wrong tick state, ends the work on that box.
 */
#include "viewer/oracles/sel_oracle/sel_checkbox.hpp"

#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <velm_doc/checkbox.hpp>
#include <velm_doc/history.hpp>
#include <velm_doc/serialize.hpp>

#include "velm_layout/hit_test.hpp"

namespace viewer::oracles {

namespace {

struct BoxAt {
  const velm_layout::LineBox* line = nullptr;
  const velm_layout::RunBox* run = nullptr;
};

bool is_box(const velm_layout::RunBox& run) { return run.checkbox != velm_layout::CheckBoxState::NotACheckBox; }

// The square of a check-box run: standing on the line's baseline, as wide as tall.
bool in_box(const velm_layout::LineBox& line, const velm_layout::RunBox& run, float x, float y) {
  // With top 100, baseline 12 and width 10 the square spans y 102 to 112; all four edges count as
  // inside.
  const float bottom = line.top + line.baseline;
  return run.x <= x && x <= run.x + run.width && bottom - run.width <= y && y <= bottom;
}

// The first line of paragraph `para` with a check-box run of index `index`.
std::optional<const velm_layout::LineBox*> line_with_box(const velm_layout::DocLayout& layout, std::uint64_t para,
                                                    std::uint64_t index) {
  // The result points into layout.lines, so it holds only until that layout is rebuilt.
  for (const velm_layout::LineBox& line : layout.lines) {
    if (line.para_key != para) continue;
    for (const velm_layout::RunBox& run : line.runs) {
      if (is_box(run) && run.checkbox_id == index) return &line;
    }
  }
  return std::nullopt;
}

const velm_layout::RunBox* box_in(const velm_layout::LineBox& line, std::uint64_t index) {
  for (const velm_layout::RunBox& run : line.runs) {
    if (is_box(run) && run.checkbox_id == index) return &run;
  }
  return nullptr;
}

// Empty when the box is no longer in the layout, which keeps a vanished box apart from an unticked
// one. box_in cannot return null here: line_with_box has just matched a run of this line by the
// same test.
std::optional<bool> state_after(const velm_layout::DocLayout& layout, std::uint64_t para, std::uint64_t index) {
  const auto line = line_with_box(layout, para, index);
  if (!line) return std::nullopt;
  return box_in(**line, index)->checkbox == velm_layout::CheckBoxState::Ticked;
}

std::string present_bool(std::optional<bool> value) {
  return value ? fmt::format("Some({})", *value) : std::string("None");
}

}  // namespace

void sel_checkbox_check(doc_state::DocState& state, std::string_view name, SelReport& report) {
  if (!state.doc) return;
  // Taken once before the first toggle, so each undo is measured against the starting document.
  const std::string reference = velm_doc::doc_to_xml(*state.doc);
  // Keys instead of pointers: the loop rebuilds the layout while it runs, and pointers into it
  // need not survive that.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> items;
  for (const velm_layout::LineBox& line : state.layout.lines) {
    for (const velm_layout::RunBox& run : line.runs) {
      if (is_box(run)) items.emplace_back(line.para_key, run.checkbox_id);
    }
  }
  for (const auto& [para, index] : items) {
    report.checkbox_tried += 1;
    const auto line_found = line_with_box(state.layout, para, index);
    if (!line_found) {
      push_failure(report, fmt::format("{} [checkbox] đoạn {}: mất dòng", name, para));
      continue;
    }
    const velm_layout::LineBox line = **line_found;
    const velm_layout::RunBox* run = box_in(line, index);
    if (run == nullptr) {
      push_failure(report, fmt::format("{} [checkbox] đoạn {} idx {}: mất item", name, para, index));
      continue;
    }
    const velm_layout::RunBox box = *run;
    const bool before = box.checkbox == velm_layout::CheckBoxState::Ticked;
    // Half a side above the baseline: 107 for top 100, baseline 12, width 10.
    const float cy = line.top + line.baseline - box.width * 0.5f;
    // A point left of the box must not hit any box.
    const float x_out = box.x - 20;
    // The hit test finds a line, not a box, so a hit alone is no failure; in_box has to match one
    // of that line's runs.
    if (const auto hit =
            velm_layout::hit_test_lines(state.layout.lines, state.ctx.fonts, line.page, x_out, cy)) {
      const velm_layout::LineBox& hit_line = state.layout.lines[*hit];
      bool inside = false;
      for (const velm_layout::RunBox& other : hit_line.runs)
        inside = inside || (is_box(other) && in_box(hit_line, other, x_out, cy));
      if (inside) {
        push_failure(
            report, fmt::format("{} [checkbox] đoạn {} idx {}: điểm NGOÀI hộp vẫn trúng", name, para, index));
        continue;
      }
    }
    const float cx = box.x + box.width * 0.5f;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> centre;
    if (const auto hit = velm_layout::hit_test_lines(state.layout.lines, state.ctx.fonts, line.page, cx, cy)) {
      const velm_layout::LineBox& hit_line = state.layout.lines[*hit];
      for (const velm_layout::RunBox& other : hit_line.runs) {
        if (is_box(other) && in_box(hit_line, other, cx, cy)) {
          centre = std::pair{hit_line.para_key, other.checkbox_id};
          break;
        }
      }
    }
    if (!centre || *centre != std::pair{para, index}) {
      const std::string seen = centre ? fmt::format("Some(({}, {}))", centre->first, centre->second) : "None";
      push_failure(report, fmt::format("{} [checkbox] đoạn {} idx {}: tâm hộp hit-test ra {}", name, para,
                                       index, seen));
      continue;
    }
    // A refused toggle leaves nothing of this box to undo, hence the early exit.
    if (!velm_doc::toggle_checkbox(*state.doc, para, index)) {
      push_failure(report, fmt::format("{} [checkbox] đoạn {} idx {}: toggle bị TỪ CHỐI", name, para, index));
      continue;
    }
    doc_state::relayout(state);
    // Read from the layout, not the document, so the relayout has to come first.
    const std::optional<bool> after = state_after(state.layout, para, index);
    // No early exit here: the toggle still has to be undone before the next box is tried.
    if (!after || *after == before) {
      push_failure(report, fmt::format("{} [checkbox] đoạn {} idx {}: toggle {} → {}, kỳ vọng {}", name, para,
                                       index, before, present_bool(after), !before));
    }
    if (!velm_doc::doc_undo(*state.doc)) {
      push_failure(report, fmt::format("{} [checkbox] đoạn {} idx {}: undo thất bại", name, para, index));
      continue;
    }
    // The next box is looked up in this layout, so it must show the document as the undo left it.
    doc_state::relayout(state);
    if (velm_doc::doc_to_xml(*state.doc) == reference) {
      report.checkbox_ok += 1;
    } else {
      push_failure(report, fmt::format("{} [checkbox] đoạn {} idx {}: undo KHÔNG trả bytes nguyên văn", name,
                                       para, index));
    }
  }
}

}  // namespace viewer::oracles
