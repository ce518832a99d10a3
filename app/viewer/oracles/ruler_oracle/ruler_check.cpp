/*
 * Checks the ruler of corpus documents against values worked out again from the document model,
 * the layout and the caret. Each document is laid out once and its section margins are compared;
 * then, for each zoom and probe, the caret is placed and the ruler geometry is asked for anew. The
 * caret has to be set first, because the geometry depends on it. Faults are collected as text
 * lines in a RulerReport, while its counters record how often the checks really ran. The run over
 * the corpus adds the reports up and fails on a fault, and also when a main check did not run at
 * all.
 */
#include "viewer/oracles/ruler_oracle/ruler_check.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <set>

#include <fmt/format.h>
#include <velm_base/number.hpp>
#include <velm_doc/sections.hpp>
#include <velm_doc/slots.hpp>

#include "velm_layout/para_props.hpp"
#include "viewer/doc_state/editing.hpp"

#include "viewer/oracles/oracle_runner/doc_helpers.hpp"
#include "viewer/oracles/oracle_runner/fault.hpp"
#include "viewer/oracles/oracle_runner/mutant.hpp"
#include "viewer/oracles/oracle_runner/run_files.hpp"
#include "viewer/shell/chrome_ruler.hpp"
#include "viewer/shell/viewport.hpp"

namespace viewer::oracles {

namespace {

// Side in pixels of the square area used for the probes. The limits 10 and 3990 in account_markers
// lie 10 px inside it, so the three numbers have to change together.
constexpr float kArea = 4000;
constexpr float kBar = 22;
// Half a pixel where positions are compared, and half a twip where a twip value is sent to pixels
// and back.
constexpr float kTol = 0.5f;

const Rect kProbe{0, 0, kArea, kArea};

shell::Rect shell_rect(const Rect& r) { return {r.x0, r.y0, r.x1, r.y1}; }

std::string rect_debug(const Rect& r) { return dozu_du::rect_text(r); }

// The page geometry of `page`: the last section whose first page is not
// after it, the last the layout has, or the default page.
velm_layout::SectionLayout geometry_of_page(const velm_layout::DocLayout& layout, std::uint64_t page) {
  if (layout.sections.empty()) return {};
  // Starting at 0 gives the first section to a page that lies before the listed starts.
  std::size_t found = 0;
  for (std::size_t k = 0; k < layout.sections.size() && k < layout.section_first_pages.size(); ++k) {
    // There is no break, so of several sections starting on one page the last wins: with starts
    // {0, 2, 2}, page 2 gives section 2 and page 1 gives section 0.
    if (layout.section_first_pages[k] <= page) found = k;
  }
  return layout.sections[std::min(found, layout.sections.size() - 1)];
}

// Picks caret positions that bring out different rulers: both ends of the first paragraph, four
// spread through the text, then the first line off the page margins, the first line of the second
// section and the first paragraph with tabs, where they exist. Duplicates are kept, so a short
// document tests the same position several times.
std::vector<CaretProbe> probe_positions(const doc_state::DocState& state) {
  std::vector<CaretProbe> probes;
  const velm_doc::Doc& doc = *state.doc;
  const std::uint64_t n = velm_doc::para_count(doc);
  if (const auto len = velm_doc::para_char_len(doc, 0)) {
    probes.push_back({0, 0, true});
    // The end of a paragraph is not at its first-line position, so the marker comparison is
    // switched off for this probe.
    probes.push_back({0, *len, false});
  }
  if (n > 0) {
    // Integer division keeps the index below n: 11 paragraphs give 2, 4, 6 and 8, while a single
    // paragraph gives 0 four times.
    for (const std::uint64_t pct : {20, 40, 60, 80}) probes.push_back({(n - 1) * pct / 100, 0, true});
  }
  const auto& layout = state.layout;
  for (const velm_layout::LineBox& line : layout.lines) {
    const velm_layout::SectionLayout g = geometry_of_page(layout, line.page);
    // A line that leaves the margins by half a unit on either side is indented or sits in
    // something narrower or wider than the text column. The probe goes to the start of its
    // paragraph, even when the line found is a later one.
    if (std::fabs(line.x0 - g.margin_left) >= 0.5f ||
        std::fabs(line.x1 - (g.page_w - g.margin_right)) >= 0.5f) {
      probes.push_back({line.para_key, 0, true});
      break;
    }
  }
  if (layout.section_first_pages.size() >= 2) {
    for (const velm_layout::LineBox& line : layout.lines) {
      if (line.page >= layout.section_first_pages[1]) {
        probes.push_back({line.para_key, 0, true});
        break;
      }
    }
  }
  // Looks at 60 paragraphs at most, which bounds the work on long documents. Only the presence of
  // tabs is read from the marks here.
  for (std::uint64_t m = 0; m < std::min<std::uint64_t>(n, 60); ++m) {
    const auto marks = doc_state::paragraph_ruler_marks(state, m, 10000);
    if (marks && !marks->tabs.empty()) {
      probes.push_back({m, 0, true});
      break;
    }
  }
  return probes;
}

// Compares the margins the model gives for a section index with those the layout used on that
// section's first page. This catches the two sides numbering their sections differently.
void check_sections(const doc_state::DocState& state, std::string_view file, RulerReport& report) {
  report.sect_index_scans = 1;
  const auto& layout = state.layout;
  // A body without any section properties is laid out as one section of
  // the default page, which the model reads as section 0.
  const std::size_t n = std::max<std::size_t>(velm_doc::section_count(*state.doc), 1);
  const auto& firsts = layout.section_first_pages;
  // The loop below indexes the first pages by section number, so a differing count has to end the
  // check here.
  if (n != firsts.size()) {
    report.failures.push_back(
        fmt::format("{} [sect-index] sect_count()={} ≠ sect_first_page.len()={}", file, n, firsts.size()));
    return;
  }
  for (std::size_t k = 0; k < n; ++k) {
    // Looks for the last section starting no later than this page, by the same rule as
    // geometry_of_page. If that is another section, the page's geometry belongs to it and cannot
    // be compared with section k. With starts {0, 0, 3}, section 0 is skipped and counted, and
    // sections 1 and 2 are compared.
    const std::uint64_t p = firsts[k];
    std::size_t j = k;
    for (std::size_t i = 0; i < n; ++i) {
      if (firsts[i] <= p) j = i;
    }
    if (j != k) {
      report.identity_skipped_continuous += 1;
      continue;
    }
    velm_doc::PageMargins model = velm_doc::section_margins_at(*state.doc, k);
    // With the mutant switched on, the left margin is moved by 20, far beyond the tolerance of 1
    // below, so that the comparison can be seen to fail.
    if (mutant_on(kRulerMutant)) model.left += 20;
    const velm_layout::SectionLayout g = geometry_of_page(layout, p);
    const bool same = std::fabs(static_cast<float>(model.top) - g.margin_top) < 1 &&
                      std::fabs(static_cast<float>(model.right) - g.margin_right) < 1 &&
                      std::fabs(static_cast<float>(model.bottom) - g.margin_bottom) < 1 &&
                      std::fabs(static_cast<float>(model.left) - g.margin_left) < 1;
    if (!same) {
      report.failures.push_back(
          fmt::format("{} [sect-index-identity] section {}: sect_margins()=(t{} r{} b{} l{}) ≠ layout "
                      "pgMar=(t{} r{} b{} l{})",
                      file, k, model.top, model.right, model.bottom, model.left, g.margin_top, g.margin_right,
                      g.margin_bottom, g.margin_left));
    }
  }
}

// The paragraph's alignment as laid out: its own, else its style chain's.
std::optional<velm_style::ParaJustify> alignment(const doc_state::DocState& state, std::size_t para) {
  // Empty both when the index has no paragraph and when neither the paragraph nor its styles set
  // an alignment; check_first_line treats the two alike.
  const velm_wml::WmlParagraph* paragraph = velm_doc::para_at(*state.doc, para);
  if (paragraph == nullptr) return std::nullopt;
  return velm_layout::resolve_para_props(state.ctx.numbering_state, state.ctx.styles, *paragraph).ppr.jc;
}

// "MarginT(0)": the handle's part of its widget's debug text.
std::string handle_text(dozu_du::RulerHandleKind kind, std::size_t index) {
  std::string text = dozu_du::widget_id_text(dozu_du::WidgetId::ruler_handle({kind, index}));
  constexpr std::string_view head = "RulerHandle(";
  // Cuts the wrapper off both ends: "RulerHandle(MarginT(0))" has 23 characters, less 12 for the
  // head and 1 for the bracket leaves the 10 of "MarginT(0)". Text of another shape is returned
  // unchanged.
  if (text.starts_with(head) && text.ends_with(')'))
    text = text.substr(head.size(), text.size() - head.size() - 1);
  return text;
}

bool is_vertical(dozu_du::RulerHandleKind kind) {
  using dozu_du::RulerHandleKind;
  return kind == RulerHandleKind::MarginT || kind == RulerHandleKind::MarginB || kind == RulerHandleKind::Row;
}

std::vector<ui::RulerItem> items_of(const ui::RulerGeometry& g, const Rect& h_bar, const Rect& v_bar) {
  return ui::ruler_items(g, h_bar, v_bar, i18n::Lang::En);
}

bool is_box(const velm_layout::RunBox& run) {
  return run.checkbox != velm_layout::CheckBoxState::NotACheckBox;
}

// Compares the x of the first-line marker with the x of the real caret, both in pixels. The caller
// must already have put the caret at the probe, since caret_rect reads it from the state.
// Paragraphs whose text need not begin at the first-line position are left out, each reason with
// its own counter.
void check_first_line(shell::AppState& app, const ui::RulerGeometry& g, const CaretProbe& probe,
                      std::string_view file, float zoom, RulerReport& report) {
  const doc_state::DocState& state = *app.session.doc;
  const velm_layout::LineBox* line = nullptr;
  for (const velm_layout::LineBox& l : state.layout.lines) {
    if (l.para_key != probe.para) continue;
    // The paragraph's first line is held as a fallback until a line containing the offset is
    // found. Both ends count as inside, so an offset shared by two lines belongs to the earlier
    // one.
    if (line == nullptr || (l.first_char <= probe.offset && probe.offset <= l.end_char)) {
      const bool containing = l.first_char <= probe.offset && probe.offset <= l.end_char;
      line = &l;
      if (containing) break;
    }
  }
  if (line == nullptr) return;
  if (line->first_char == line->end_char) {
    report.skip_empty_line += 1;
    return;
  }
  if (!line->runs.empty() && is_box(line->runs.front())) {
    report.skip_checkbox += 1;
    return;
  }
  const auto marks = doc_state::paragraph_ruler_marks(state, probe.para, ui::ruler_text_width(g));
  if (marks && marks->in_list) {
    report.skip_numbered += 1;
    return;
  }
  if (marks) {
    const auto jc = alignment(state, probe.para);
    // Start and justified text both begin at the leading edge, and an unset alignment is treated
    // the same way. Other alignments move the text away from the marker.
    if (jc && *jc != velm_style::ParaJustify::Start && *jc != velm_style::ParaJustify::Both) {
      report.skip_jc += 1;
      return;
    }
  }
  const auto caret = doc_state::caret_rect(state);
  if (!caret) return;
  const shell::DocViewport view = shell::doc_viewport(app.frame, app.session, 0, kArea, 0, kArea);
  const float v = view.px_per_twip;
  const float width = static_cast<float>(state.layout.page_width);
  // The page's left edge is worked out from the viewport instead of being taken from the geometry
  // under test. A page that fits is centred, so one 1000 px wide starts at 1500 plus the column
  // shift; a wider one starts at minus the scroll.
  const float page_left = width * v <= kArea ? (kArea - width * v) / 2 + view.column_shift : -view.scroll_x;
  // Origin and first-line position are in twips, so they are scaled before the page's left edge,
  // already in pixels, is added.
  const float marker = (ui::ruler_origin(g) + (marks ? marks->first_line : 0)) * g.zoom + g.page_left;
  const float real = page_left + caret->x * v;
  report.check_a += 1;
  // Written as a negated comparison so that a NaN on either side is reported as well.
  if (!(std::fabs(marker - real) <= kTol)) {
    report.failures.push_back(
        fmt::format("{} zoom={}: FirstLine marker {:.2f}px, caret thật {:.2f}px", file, zoom, marker, real));
  }
}

// Counts the items the ruler produces and compares them with the numbers its own geometry calls
// for, so that a dropped or doubled marker shows up.
void account_markers(const ui::RulerGeometry& g, std::string_view file, float zoom, RulerReport& report) {
  using dozu_du::RulerHandleKind;
  const Rect h_bar{0, 0, kArea, kBar};
  const Rect v_bar{0, 0, kBar, kArea};
  // Keyed by kind and index, so that the loop over the pages can ask for the top and bottom margin
  // handle of one particular page.
  std::set<std::pair<RulerHandleKind, std::size_t>> vertical;
  std::size_t h = 0, t = 0, c = 0;
  for (const ui::RulerItem& item : items_of(g, h_bar, v_bar)) {
    switch (item.kind) {
      case ui::RulerItemKind::Handle:
        if (is_vertical(item.handle)) {
          vertical.emplace(item.handle, item.index);
        } else {
          ++h;
        }
        break;
      case ui::RulerItemKind::Row:
        vertical.emplace(RulerHandleKind::Row, item.index);
        break;
      case ui::RulerItemKind::TabMarker:
        ++t;
        break;
      case ui::RulerItemKind::Column:
        ++c;
        break;
      default:
        break;
    }
  }
  // The two page margin handles are expected only outside a table, and the four paragraph handles
  // only with marks: 6 in plain text, 4 in a cell with marks.
  const std::size_t h_model = (g.table ? 0 : 2) + (g.marks ? 4 : 0);
  const std::size_t t_model = g.marks ? g.marks->tabs.size() : 0;
  std::size_t c_model = 0;
  if (g.table) {
    const float o = g.table->cell_x;
    for (const ui::RulerEdge& column : g.table->columns) {
      // A column box is 6 px wide and centred on its edge. It is expected when some part of it
      // lies within the bar: at x = -5 one pixel is left and it counts, at x = -6 nothing is.
      const float x = ((column.to - o) + o) * g.zoom + g.page_left - 3;
      if (std::min(kArea, x + 6) > std::max(0.0f, x)) ++c_model;
    }
  }
  if (h != h_model)
    report.failures.push_back(
        fmt::format("{} zoom={}: {} Marker NGANG, model khai {}", file, zoom, h, h_model));
  for (const ui::RulerPage& page : g.pages) {
    for (const RulerHandleKind kind : {RulerHandleKind::MarginT, RulerHandleKind::MarginB}) {
      if (vertical.contains({kind, page.index})) {
        report.vertical_markers += 1;
        continue;
      }
      const float y = kind == RulerHandleKind::MarginT
                          ? page.box.top * g.zoom + page.y
                          : (page.box.height - page.box.bottom) * g.zoom + page.y;
      // A missing handle is a fault only if its position is well inside the bar. At y = 300 it is
      // reported; at y = 5, or beyond the bar, clipping may have removed it, and it is only
      // counted.
      if (y > 10 && y < 3990) {
        report.failures.push_back(
            fmt::format("{} zoom={}: {} VẮNG MẶT dù y={:.2f} nằm sâu trong v_bar {} (không phải clip mép)",
                        file, zoom, handle_text(kind, page.index), y, rect_debug(v_bar)));
      } else {
        report.edge_tolerated += 1;
      }
    }
  }
  if (t != t_model)
    report.failures.push_back(fmt::format("{} zoom={}: {} TabMark, model khai {}", file, zoom, t, t_model));
  if (c != c_model)
    report.failures.push_back(fmt::format("{} zoom={}: {} ColBox, model khai {}", file, zoom, c, c_model));
}

// Edges are inclusive, so an item clipped exactly to the end of its bar still passes.
bool inside(const Rect& r, const Rect& bar) {
  return r.x0 >= bar.x0 && r.y0 >= bar.y0 && r.x1 <= bar.x1 && r.y1 <= bar.y1;
}

}  // namespace

// Requires each item to lie within the bar it belongs to, for an area of a given size. The
// horizontal bar takes its x range from the area and the vertical bar its y range; the other side
// is the bar's fixed thickness.
void check_ruler_items_in_bars(const ui::RulerGeometry& geometry, const Rect& area, std::string_view file,
                               float zoom, std::vector<std::string>& failures) {
  // The larger of the two ends is used so that an inverted area gives an empty bar, not a negative
  // one.
  const Rect h_bar{area.x0, 0, std::max(area.x1, area.x0), kBar};
  const Rect v_bar{0, area.y0, kBar, std::max(area.y1, area.y0)};
  for (const ui::RulerItem& item : items_of(geometry, h_bar, v_bar)) {
    Rect tested = item.rect;
    bool vertical_bar = false;
    switch (item.kind) {
      case ui::RulerItemKind::HTick:
      case ui::RulerItemKind::TabMarker:
        // Ticks and tab markers are tested by their position alone, so they are turned into a line
        // of no width across the bar.
        tested = {item.at, 0, item.at, kBar};
        break;
      case ui::RulerItemKind::VTick:
        tested = {0, item.at, kBar, item.at};
        vertical_bar = true;
        break;
      case ui::RulerItemKind::VBand:
      case ui::RulerItemKind::Row:
        vertical_bar = true;
        break;
      case ui::RulerItemKind::Handle:
        vertical_bar = is_vertical(item.handle);
        break;
      case ui::RulerItemKind::HBand:
      case ui::RulerItemKind::Column:
        break;
    }
    const Rect& bar = vertical_bar ? v_bar : h_bar;
    if (!inside(tested, bar)) {
      failures.push_back(
          fmt::format("{} zoom={}: item {} ngoài bar {}", file, zoom, rect_debug(tested), rect_debug(bar)));
    }
  }
}

std::vector<float> default_zooms() { return {0.5f, 1.0f, 1.75f}; }

std::vector<float> parse_zoom_list(std::string_view value) {
  std::vector<float> zooms;
  for (const std::string& piece : split_feature_tags(value)) {
    if (const auto number = velm_base::parse_f32(piece)) zooms.push_back(*number / 100);
  }
  return zooms.empty() ? default_zooms() : zooms;
}

RulerReport ruler_oracle_check_file(const std::filesystem::path& root, std::string_view path,
                                    const std::vector<float>& zooms) {
  RulerReport report;
  auto state = load_and_layout(corpus_file(root, path), std::string(path));
  // A document that cannot be loaded or has no paragraphs counts as skipped, not as failed, and is
  // not counted among the files.
  if (!state || velm_doc::para_count(*state->doc) == 0) {
    report.skipped = 1;
    return report;
  }
  report.files = 1;
  check_sections(*state, path, report);
  // Sections and probes are read here because the state is moved into the app just below, after
  // which this pointer is empty.
  const std::vector<CaretProbe> probes = probe_positions(*state);
  auto app = shell::app_state_new(false, false, std::chrono::steady_clock::now());
  app->session.doc = std::move(state);
  const std::string file(path);
  for (const float zoom : zooms) {
    app->frame.zoom = zoom;
    app->frame.manual_zoom = true;
    for (const CaretProbe& probe : probes) {
      doc_state::DocState* doc = app->session.doc.get();
      if (doc == nullptr) throw OracleFault("vừa gán trước vòng lặp");
      doc->caret = {probe.para, probe.offset};
      // Selection, caret line and remembered x are cleared so that nothing left from the previous
      // probe can affect this one.
      doc->selection = doc_state::TextSelection{};
      doc->caret_line = {};
      doc->remembered_x = {};
      const auto g = shell::ruler_geometry(*app, shell_rect(kProbe));
      // A position without geometry is not counted. If this happens throughout the corpus, the
      // guard on zero positions fails the run.
      if (!g) continue;
      report.positions += 1;
      if (probe.check_a && g->marks) check_first_line(*app, *g, probe, file, zoom, report);
      const shell::DocViewport view = shell::doc_viewport(app->frame, app->session, 0, kArea, 0, kArea);
      const float page_h = static_cast<float>(doc->layout.page_height);
      for (std::size_t k = 0; k < g->pages.size(); ++k) {
        const ui::RulerPage& slot = g->pages[k];
        // Pages are stacked with one gap before each. With pages of 1000 px, a gap of 20 and a
        // scroll of 500, the page with index 2 starts at 1020 * 2 + 20 - 500 = 1560.
        const float again = (page_h * view.px_per_twip + view.page_gap) * static_cast<float>(slot.index) +
                            view.page_gap - view.scroll_y;
        const float extra = slot.box.top * g->zoom;
        // The top margin is added to both sides, so it cancels out apart from float rounding and
        // the page tops are what is compared.
        if (std::fabs((slot.y + extra) - (extra + again)) > kTol) {
          report.failures.push_back(fmt::format("{} zoom={}: trang slot {} top {:.2f}px, tính lại {:.2f}px",
                                                file, zoom, k, slot.y, again));
        }
      }
      account_markers(*g, file, zoom, report);
      const float o = ui::ruler_origin(*g);
      // Sends twip positions to pixels and back, including one left of the origin. With an origin
      // of 1440 and a scale of 0.05, 567 becomes 100.35 px past the page's left edge and must come
      // back as 567.
      for (const float t : {-1440.0f, 0.0f, 567.0f, 4536.0f, 9000.0f}) {
        const float x = (o + t) * g->zoom + g->page_left;
        const float back = (x - g->page_left) / g->zoom - o;
        if (!(std::fabs(back - t) <= kTol)) {
          report.failures.push_back(fmt::format("{} zoom={}: vòng tròn tw {} -> {}", file, zoom, t, back));
        }
      }
      for (std::size_t k = 0; k < g->pages.size(); ++k) {
        // Does the same down the page, from its top edge to its bottom edge, adding five to the
        // counter for each visible page.
        for (const float f : {0.0f, 0.1f, 0.5f, 0.9f, 1.0f}) {
          const float t = f * g->pages[k].box.height;
          report.check_d2_vertical += 1;
          const float y = g->zoom * t + g->pages[k].y;
          const float back = (y - g->pages[k].y) / g->zoom;
          if (!(std::fabs(back - t) <= kTol)) {
            report.failures.push_back(
                fmt::format("{} zoom={}: pages[{}] vòng tròn dọc tw {} -> {}", file, zoom, k, t, back));
          }
        }
      }
      check_ruler_items_in_bars(*g, kProbe, file, zoom, report.failures);
      // Repeats the containment check at window-like sizes, where less of the page fits and more
      // items meet the ends of the bars. The geometry depends on the area, so it is built again
      // for each.
      for (const Rect area : {Rect{0, 0, 1280, 800}, Rect{0, 0, 900, 600}}) {
        if (const auto real = shell::ruler_geometry(*app, shell_rect(area))) {
          report.check_e_real_size += 1;
          check_ruler_items_in_bars(*real, area, file, zoom, report.failures);
        }
      }
    }
  }
  return report;
}

namespace {

// Turns a message into a report with a single failure, so that one refused or broken document
// fails the run without ending it.
RulerReport panicked(std::string line) {
  RulerReport report;
  report.failures.push_back(std::move(line));
  return report;
}

// The first occurrence of the flag wins. A flag standing last has no value after it and counts as
// absent.
std::optional<std::string> option(ArgList args, std::string_view flag) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == flag) return args[i + 1];
  }
  return std::nullopt;
}

}  // namespace

// Returns 0 only when there is no failure and the guarded checks have all run at least once.
int run_ruler_oracle(ArgList args) {
  const std::filesystem::path root = option(args, "--root").value_or(".");
  const auto zoom = option(args, "--zoom");
  const std::vector<float> zooms = zoom ? parse_zoom_list(*zoom) : default_zooms();
  CorpusFilter filter{option(args, "--only"), {}};
  if (const auto features = option(args, "--features")) filter.features = split_feature_tags(*features);
  const auto reports =
      run_files<RulerReport>(root, filter, worker_count(args), [&](const CorpusEntry& entry) {
        // The path is tested before it is joined to the root and opened.
        if (!is_contained_corpus_path(entry.path)) {
          return panicked(fmt::format("{}: đường dẫn ra ngoài thư mục corpus — từ chối", entry.path));
        }
        return run_contained(
            entry.path, [&] { return ruler_oracle_check_file(root, entry.path, zooms); }, panicked);
      });
  if (!reports) return 1;
  // Totals are added field by field, so a counter added to RulerReport must be added here too or
  // it stays 0 in the summary.
  RulerReport t;
  for (const RulerReport& r : *reports) {
    t.failures.insert(t.failures.end(), r.failures.begin(), r.failures.end());
    t.positions += r.positions;
    t.check_a += r.check_a;
    t.skip_empty_line += r.skip_empty_line;
    t.skip_jc += r.skip_jc;
    t.skip_numbered += r.skip_numbered;
    t.skip_checkbox += r.skip_checkbox;
    t.check_e_real_size += r.check_e_real_size;
    t.check_d2_vertical += r.check_d2_vertical;
    t.vertical_markers += r.vertical_markers;
    t.edge_tolerated += r.edge_tolerated;
    t.files += r.files;
    t.skipped += r.skipped;
    t.sect_index_scans += r.sect_index_scans;
    t.identity_skipped_continuous += r.identity_skipped_continuous;
  }
  for (const std::string& line : t.failures) fmt::print("{}\n", line);
  fmt::print(
      "RULER-ORACLE: files {} (skip {}) · positions {} · check(a) chạy {} bỏ qua {} (dòng rỗng {} · jc lệch "
      "{} · có số {} "
      "· có ô {}) · check(e)-cỡ-thật {} · check(d2)-dọc {} · marker-dọc {} (khoan dung mép {}) · sect-index "
      "quét {} "
      "(danh tính bỏ qua-continuous {}) · FAIL {}\n",
      t.files, t.skipped, t.positions, t.check_a,
      t.skip_empty_line + t.skip_jc + t.skip_numbered + t.skip_checkbox, t.skip_empty_line, t.skip_jc,
      t.skip_numbered, t.skip_checkbox, t.check_e_real_size, t.check_d2_vertical, t.vertical_markers,
      t.edge_tolerated, t.sect_index_scans, t.identity_skipped_continuous, t.failures.size());
  // A check that did not run reports no failures and would look like a pass. The first zero
  // counter found names the message. A narrow filter can trigger this too: if the only document
  // chosen has nothing but numbered paragraphs, check_a stays 0 and the exit code is 1.
  const char* guard = t.positions == 0          ? "RULER-ORACLE: 0 positions — thước hỏng"
                      : t.sect_index_scans == 0 ? "RULER-ORACLE: check sect-index chạy 0 lần — thước hỏng"
                      : t.check_a == 0          ? "RULER-ORACLE: check (a) chạy 0 lần — thước hỏng"
                      : t.check_e_real_size == 0 ? "RULER-ORACLE: check (e) cỡ thật chạy 0 lần — thước hỏng"
                      : t.check_d2_vertical == 0 ? "RULER-ORACLE: check (d2) dọc chạy 0 lần — thước hỏng"
                      : t.vertical_markers == 0 ? "RULER-ORACLE: marker-dọc chạy 0 lần — thước hỏng"
                                                : nullptr;
  if (guard != nullptr) {
    fmt::print("{}\n", guard);
    return 1;
  }
  return t.failures.empty() ? 0 : 1;
}

}  // namespace viewer::oracles
