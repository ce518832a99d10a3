// The variant kinds of the save emit: each copies the source, loads it,
// makes its one edit and saves the copy through the save path.

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include <fmt/format.h>
#include <velm_doc/checkbox.hpp>
#include <velm_doc/edit_ops.hpp>
#include <velm_doc/insert.hpp>
#include <velm_doc/new_table.hpp>
#include <velm_doc/numbering_ops.hpp>
#include <velm_doc/numbering_part.hpp>
#include <velm_doc/sections.hpp>
#include <velm_doc/slots.hpp>
#include <velm_doc/styles.hpp>
#include <velm_doc/tabs.hpp>
#include <velm_opc/raw.hpp>
#include <velm_style/style_sheet.hpp>

#include "viewer/doc_state/doc_state.hpp"
#include "viewer/doc_state/editing.hpp"
#include "viewer/doc_state/load.hpp"
#include "viewer/doc_state/save.hpp"
#include "viewer/oracles/oracle_runner/debug_form.hpp"
#include "viewer/oracles/oracle_runner/doc_helpers.hpp"
#include "viewer/oracles/oracle_runner/emit_files.hpp"
#include "viewer/oracles/save_emit/save_emit.hpp"

namespace viewer::oracles {

namespace {

// How far into a document type_save_marker looks: of 100 paragraphs it tries the first 64, then
// gives up.
constexpr std::size_t kMarkerParagraphs = 64;
// Added to each of the four margins, so 1440 becomes 2140.
constexpr std::uint32_t kMarginStep = 700;
// Position of the tab stop that the tabs variant adds. A paragraph with a stop there already
// cannot be used, because the count of stops would not show the new one.
constexpr std::int32_t kSentinelTab = 3000;
// The readings before and after the edit must be given the same width, or their marks could not be
// compared.
constexpr float kRulerWidth = 10000.0f;

// The progress lines of one variant kind; "{}" is the stem or name.
struct VariantLines {
  std::string copy_failed;
  std::string not_package;
  std::string not_loadable;
  std::string not_saved;  // with the outcome after it
};

// The texts are built in full before the run, so run_variant needs to know neither stem nor kind.
// Stem "a" and kind "tabs" give "EMIT SKIP a.tabs: opc".
VariantLines kind_lines(const std::string& stem, std::string_view kind) {
  return {fmt::format("EMIT FAIL {}: không chép được bản .{}.docx", stem, kind),
          fmt::format("EMIT SKIP {}.{}: opc", stem, kind),
          fmt::format("EMIT SKIP {}.{}: velm-doc", stem, kind), fmt::format("EMIT FAIL {}.{}", stem, kind)};
}

struct Loaded {
  velm_opc::ZipArchive package;
  std::unique_ptr<doc_state::DocState> state;
};

// The edit of one kind on the state about to be saved; false (after its own
// line) when refused.
using VariantEdit = std::function<bool(doc_state::DocState& state, const velm_opc::ZipArchive& package)>;

// The path shared by the variants in this file: copy the source, read the copy back, lay it out,
// let the edit change the state, save. True is returned after a save with outcome Saved and in no
// other case. Some early failures (unreadable bytes, no main part) return without a line of their
// own.
bool run_variant(const OutPath& src, const OutPath& file, const VariantLines& lines,
                 const VariantEdit& edit) {
  EmitFiles files({file});
  // The copy comes first and everything after it works on the copy, so the source stays as it was
  // for the other variants.
  if (!copy_over(src, file)) {
    fmt::print(stderr, "{}\n", lines.copy_failed);
    return false;
  }
  auto bytes = doc_state::read_package_bytes(file);
  if (!bytes) return false;
  auto package = velm_opc::open_zip(std::move(*bytes));
  if (!package) {
    fmt::print(stderr, "{}\n", lines.not_package);
    return false;
  }
  const auto index = velm_opc::find_entry(*package, "word/document.xml");
  if (!index) return false;
  auto main = velm_opc::read_entry(*package, *index);
  if (!main) return false;
  // as_text gives a view of the bytes in main; the string made from it is the document's own.
  auto doc = velm_doc::doc_from_xml(std::string(velm_opc::as_text(*main)));
  if (!doc) {
    fmt::print(stderr, "{}\n", lines.not_loadable);
    return false;
  }
  // The archive itself is moved into the source record just below. This copy stays behind so that
  // an edit can still read parts such as the styles or the numbering.
  const velm_opc::ZipArchive kept = *package;
  auto state = doc_state::layout_for_save_check(
      std::move(*doc), doc_state::SourceRecord{std::move(*package), file.filename().string()});
  // The record above has the bare file name; the full path of the copy is handed over here and
  // must be set before the save.
  state->save_as = file.string();
  // The edit has printed its own reason by now, so a second line here would report the same
  // refusal twice.
  if (!edit(*state, kept)) return false;
  const doc_state::SaveOutcome outcome = doc_state::save_docx(*state);
  // The file guard learns of success here and nowhere else, so on each earlier return it has not
  // been told to keep the copy.
  if (files.kept(outcome == doc_state::SaveOutcome::Saved)) return true;
  fmt::print(stderr, "{}: {}\n", lines.not_saved,
             doc_state::save_outcome_debug(outcome, state->last_save_error));
  return false;
}

// A missing entry and an unreadable one both give nullopt. The text is copied out because the
// bytes it is read from end with this function.
std::optional<std::string> part_text(const velm_opc::ZipArchive& package, std::string_view name) {
  const auto index = velm_opc::find_entry(package, name);
  if (!index) return std::nullopt;
  auto bytes = velm_opc::read_entry(package, *index);
  if (!bytes) return std::nullopt;
  return std::string(velm_opc::as_text(*bytes));
}

// For failure lines: each stop as position:kind:leader, the kind as its enum number; no stops give
// "[]".
std::string marks_listing(const doc_state::RulerMarks& marks) {
  std::vector<std::string> tabs;
  for (const doc_state::RulerTab& tab : marks.tabs)
    tabs.push_back(
        fmt::format("{}:{}:{}", tab.position, static_cast<int>(tab.kind), optional_debug(tab.leader)));
  return fmt::format("[{}]", fmt::join(tabs, ", "));
}

// The sum is taken in 64 bits, so a margin near the 32-bit maximum is held at that maximum instead
// of wrapping to a small one. A negative margin is allowed in: -1000 gives -300, which is clamped
// to 0, while -200 gives 500.
std::uint32_t plus_step(std::int64_t value) {
  const std::int64_t sum = value + kMarginStep;
  return static_cast<std::uint32_t>(
      std::clamp<std::int64_t>(sum, 0, std::numeric_limits<std::uint32_t>::max()));
}

std::string_view table_error_name(const velm_doc::TableEditError& error) {
  // There is no default case; a value outside the listed kinds leaves the switch and gets the "?"
  // below.
  switch (error.kind) {
    case velm_doc::TableEditErrorKind::NotInCell:
      return "NotInCell";
    case velm_doc::TableEditErrorKind::MergedCells:
      return "MergedCells";
    case velm_doc::TableEditErrorKind::TooManyCols:
      return "TooManyCols";
    case velm_doc::TableEditErrorKind::MalformedTable:
      return "MalformedTable";
    case velm_doc::TableEditErrorKind::InvalidRegion:
      return "InvalidRegion";
    case velm_doc::TableEditErrorKind::ColumnTooNarrow:
      return "ColumnTooNarrow";
  }
  return "?";
}

}  // namespace

// Types the marker at the start of the first paragraph that takes it and stops there, so one
// marker goes in at most. False means that no paragraph tried took it, which includes a document
// without paragraphs.
bool type_save_marker(velm_doc::Doc& doc) {
  const std::size_t count = std::min(velm_doc::para_count(doc), kMarkerParagraphs);
  for (std::size_t i = 0; i < count; ++i) {
    if (velm_doc::insert_text(doc, i, 0, kSaveMarker)) return true;
  }
  return false;
}

// Puts a new table of three by three after the last block of the body and types a marker into its
// first cell. The marker carries the start of the source's digest, so a saved file can be matched
// to its source: a digest beginning 12ab34cd56 gives VELMDUZADO-T0-12ab34cd.
bool emit_table_variant(const OutPath& src, const OutPath& out, const std::string& stem,
                        std::string_view sha256) {
  return run_variant(src, out / (stem + ".table.docx"), kind_lines(stem, "table"),
                     [&](doc_state::DocState& state, const velm_opc::ZipArchive&) {
                       velm_doc::Doc& doc = *state.doc;
                       // The table asks for the TableGrid style only where the document defines
                       // it, so that it does not name a style the file lacks.
                       const bool grid = doc.styles && velm_doc::style_exists(*doc.styles, "TableGrid");
                       const auto list = velm_doc::body_uid_list(doc);
                       // The length of the list is the position after its last block; without a
                       // list the table goes to position 0.
                       const std::size_t at = list ? list->size() : 0;
                       const auto span = velm_doc::insert_table_block(
                           doc, at, velm_doc::build_new_table({3, 3, 9071, grid}));
                       if (!span) {
                         fmt::print(stderr, "EMIT SKIP {}.table: insert_table từ chối\n", stem);
                         return false;
                       }
                       const std::string marker = fmt::format("VELMDUZADO-T0-{}", sha256.substr(0, 8));
                       // The new span starts at the paragraph of the first cell, so its first
                       // index is where the marker goes.
                       if (!velm_doc::insert_text(doc, span->first, 0, marker)) {
                         fmt::print(stderr, "EMIT SKIP {}.table: không gõ được mốc vào ô (0,0)\n", stem);
                         return false;
                       }
                       return true;
                     });
}

bool emit_margins_variant(const OutPath& src, const OutPath& out, const std::string& stem) {
  return run_variant(
      src, out / (stem + ".margins.docx"), kind_lines(stem, "margins"),
      [&](doc_state::DocState& state, const velm_opc::ZipArchive&) {
        velm_doc::Doc& doc = *state.doc;
        const velm_doc::PageMargins old = velm_doc::section_margins_at(doc, 0);
        // The values are positional: top, right, bottom, left. Top and bottom are signed, so they
        // are capped at 0x7FFFFFFF before the cast; a larger value would turn negative.
        const velm_doc::PageMargins wider{
            static_cast<std::int32_t>(std::min<std::uint32_t>(plus_step(old.top), 0x7FFFFFFF)),
            plus_step(old.right),
            static_cast<std::int32_t>(std::min<std::uint32_t>(plus_step(old.bottom), 0x7FFFFFFF)),
            plus_step(old.left)};
        if (!velm_doc::set_sect_margins(doc, 0, wider)) {
          fmt::print(stderr, "EMIT SKIP {}.margins: set_sect_margins từ chối\n", stem);
          return false;
        }
        return true;
      });
}

// Adds one stop to paragraph 0 and proves on the state, before anything is saved, that the old
// stops came through. SKIP lines mean that the paragraph did not suit or the edit was refused;
// FAIL lines mean that the edit was accepted but its result is wrong.
bool emit_tabs_variant(const OutPath& src, const OutPath& out, const std::string& stem) {
  return run_variant(
      src, out / (stem + ".tabs.docx"), kind_lines(stem, "tabs"),
      [&](doc_state::DocState& state, const velm_opc::ZipArchive& package) {
        velm_doc::Doc& doc = *state.doc;
        if (velm_doc::para_count(doc) == 0) {
          fmt::print(stderr, "EMIT SKIP {}.tabs: tài liệu rỗng (không có đoạn 0)\n", stem);
          return false;
        }
        // The styles are in place before the first reading, so the readings before and after the
        // edit resolve the paragraph against the same sheet. Without a styles part the context
        // stays as it was.
        if (const auto styles = part_text(package, "word/styles.xml"))
          state.ctx.styles = velm_style::parse_styles(*styles, std::nullopt, std::nullopt);
        const auto before = doc_state::paragraph_ruler_marks(state, 0, kRulerWidth);
        if (!before) {
          fmt::print(stderr, "EMIT SKIP {}.tabs: đoạn 0 không đọc được cascade\n", stem);
          return false;
        }
        for (const doc_state::RulerTab& tab : before->tabs) {
          // Positions are floats, so the same place means less than 1 apart: a stop at 2999.5
          // blocks this paragraph, one at 3001 does not.
          if (std::abs(tab.position - static_cast<float>(kSentinelTab)) < 1.0f) {
            fmt::print(stderr, "EMIT SKIP {}.tabs: đoạn 0 đã có mốc ĐÚNG vị trí sentinel {}\n", stem,
                       kSentinelTab);
            return false;
          }
        }
        // set_tabs is handed the old stops together with the new one, not the new one alone.
        // Rounding moves a stop by at most a half (708.6 becomes 709), which stays inside the
        // tolerance of the comparison further down.
        std::vector<velm_doc::TabSpec> stops;
        for (const doc_state::RulerTab& tab : before->tabs)
          stops.push_back({tab.kind, static_cast<std::int32_t>(std::lround(tab.position)), tab.leader});
        stops.push_back({velm_doc::TabKind::Left, kSentinelTab, std::nullopt});
        if (!velm_doc::set_tabs(doc, {0, 0}, {0, 0}, std::move(stops))) {
          fmt::print(stderr, "EMIT SKIP {}.tabs: set_tabs từ chối (đoạn 0 đã có ĐÚNG mốc này?)\n", stem);
          return false;
        }
        const auto after = doc_state::paragraph_ruler_marks(state, 0, kRulerWidth);
        if (!after) {
          fmt::print(stderr, "EMIT FAIL {}.tabs: đoạn 0 biến mất SAU set_tabs\n", stem);
          return false;
        }
        // Two old stops must now read as three. Fewer means that a stop was lost or merged, more
        // that one was doubled.
        if (after->tabs.size() != before->tabs.size() + 1) {
          fmt::print(stderr, "EMIT FAIL {}.tabs: C1 — hiệu dụng SAU ({}) phải = TRƯỚC ({}) + 1: {}\n", stem,
                     after->tabs.size(), before->tabs.size(), marks_listing(*after));
          return false;
        }
        // The count alone would miss a stop that was swapped for another, so each old one is
        // looked up by position and its leader compared.
        for (const doc_state::RulerTab& old : before->tabs) {
          const auto same = std::ranges::find_if(after->tabs, [&](const doc_state::RulerTab& tab) {
            return std::abs(tab.position - old.position) < 1.0f;
          });
          if (same == after->tabs.end()) {
            fmt::print(stderr, "EMIT FAIL {}.tabs: mốc cũ pos={} biến mất SAU set_tabs\n", stem,
                       old.position);
            return false;
          }
          if (same->leader != old.leader) {
            fmt::print(stderr, "EMIT FAIL {}.tabs: C2 — leader mốc pos={} đổi từ {} sang {}\n", stem,
                       old.position, optional_debug(old.leader), optional_debug(same->leader));
            return false;
          }
        }
        return true;
      });
}

// Inserts a box in paragraph 0 and toggles it once, so the saved file carries a box whose state
// was changed after its insertion.
bool emit_checkbox_variant(const OutPath& src, const OutPath& out, const std::string& stem) {
  return run_variant(
      src, out / (stem + ".checkbox.docx"), kind_lines(stem, "checkbox"),
      [&](doc_state::DocState& state, const velm_opc::ZipArchive&) {
        velm_doc::Doc& doc = *state.doc;
        if (velm_doc::para_count(doc) == 0) {
          fmt::print(stderr, "EMIT SKIP {}.checkbox: tài liệu rỗng (không có đoạn 0)\n", stem);
          return false;
        }
        if (!velm_doc::insert_checkbox(doc, 0)) {
          fmt::print(stderr, "EMIT SKIP {}.checkbox: đoạn 0 đã có ô (insert_checkbox từ chối)\n", stem);
          return false;
        }
        // A refusal here is FAIL and not SKIP: the box was inserted a moment ago, so the source
        // document cannot be the reason.
        if (!velm_doc::toggle_checkbox(doc, 0, 0)) {
          fmt::print(stderr, "EMIT FAIL {}.checkbox: toggle_checkbox từ chối ngay sau khi vừa chèn\n", stem);
          return false;
        }
        return true;
      });
}

// The caller puts the case into the name: "a-with" is saved as "a-with.numbering.docx".
bool emit_numbering_variant(const OutPath& src, const OutPath& out, const std::string& name) {
  return run_variant(
      src, out / (name + ".numbering.docx"), kind_lines(name, "numbering"),
      [&](doc_state::DocState& state, const velm_opc::ZipArchive& package) {
        velm_doc::Doc& doc = *state.doc;
        // The lists the file already has are read into the document before the new one is applied.
        // The result is dropped on purpose: a numbering part that cannot be read does not end the
        // variant, and apply_numbering has the last word.
        if (const auto numbering = part_text(package, "word/numbering.xml"))
          (void)velm_doc::read_numbering_part(doc, *numbering);
        // The paragraph count is tested first, so apply_numbering is not called for paragraph 0 of
        // an empty document.
        if (velm_doc::para_count(doc) == 0 ||
            !velm_doc::apply_numbering(doc, {0, 0}, {0, 0},
                                       velm_doc::TemplateChoice{velm_doc::ListFamily::Bullets, 1}, 0)) {
          fmt::print(stderr, "EMIT SKIP {}.numbering: apply_numbering từ chối đoạn 0\n", name);
          return false;
        }
        return true;
      });
}

// Applies one table command to a fresh copy. Since each command starts again from the source, a
// deleted row does not meet a row added by another command.
bool emit_table_ops_variant(const OutPath& src, const OutPath& out, const std::string& stem,
                            std::string_view op, const velm_doc::TableCmd& cmd) {
  const VariantLines lines{fmt::format("EMIT FAIL {}.{}: không chép được", stem, op),
                           fmt::format("EMIT SKIP {}.{}: opc", stem, op),
                           fmt::format("EMIT SKIP {}.{}: velm-doc", stem, op),
                           fmt::format("EMIT FAIL {}.{}", stem, op)};
  return run_variant(src, out / fmt::format("{}.{}.docx", stem, op), lines,
                     [&](doc_state::DocState& state, const velm_opc::ZipArchive&) {
                       velm_doc::Doc& doc = *state.doc;
                       // The caller searched a different Doc made from the source. The paragraph
                       // index must come from the document about to be edited, so the search is
                       // repeated here.
                       const TablePick pick = find_unmerged_table(doc);
                       if (!pick.found) {
                         fmt::print(stderr, "EMIT SKIP {}.{}: không còn tìm được bảng sạch lúc áp lệnh\n",
                                    stem, op);
                         return false;
                       }
                       const velm_doc::TableCmdResult result = velm_doc::table_cmd(doc, pick.para, cmd);
                       if (!result) {
                         fmt::print(stderr, "EMIT SKIP {}.{}: table_cmd từ chối {}\n", stem, op,
                                    table_error_name(result.error()));
                         return false;
                       }
                       return true;
                     });
}

}  // namespace viewer::oracles
