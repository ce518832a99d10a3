/*
 * Grades the layout of drawing probes against recorded reference positions.
 * check_drawing_anchor_probes reads the cases and the manifest, lays out each probe document and
 * passes the result to check_float_case, which picks a comparison by the keys present in the case.
 * engine_line_rows first rebuilds visual rows from line boxes, since text beside a shape can
 * arrive as several boxes. Differences collect in Checks, and a case passes when none was
 * recorded. The return value is an exit code based on the pass rate.
 */
#include "viewer/oracles/float_oracle/float_check.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include <fmt/format.h>
#include <velm_base/number.hpp>
#include <velm_base/text_repair.hpp>
#include <velm_base/utf8.hpp>

#include "viewer/oracles/float_oracle/probe_layout.hpp"
#include "viewer/oracles/oracle_runner/jsonl.hpp"

namespace viewer::oracles {

namespace {

// Stands for "no position found"; Checks::compare rejects it, so a missing measurement cannot pass
// as a match.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::string pair_text(float a, float b) {
  return fmt::format("({}, {})", float_debug_text(a), float_debug_text(b));
}

// Non-finite differences get fixed words, and finite ones carry a sign: 13.4 prints as "+13".
std::string signed_whole(float d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "+inf" : "-inf";
  return fmt::format("{:+.0f}", d);
}

bool has_visible_text(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto scalar = velm_base::decode_utf8_at(text, at);
    // Bytes that do not decode count as visible, so damaged text still contributes to a line's
    // extent.
    if (!scalar) return true;
    if (!velm_base::is_unicode_white_space(scalar->value)) return true;
    at += scalar->length;
  }
  return false;
}

// Collects one message per mismatch; an empty list is what makes a case pass. A non-finite
// difference fails whatever the tolerance. The printed difference is rounded but the test is not:
// 12.3 against a tolerance of 12 fails and reads "+12tw>12".
struct Checks {
  std::vector<std::string> items;
  void compare(std::string_view name, float d, float tolerance) {
    if (std::isfinite(d) && std::fabs(d) <= tolerance) return;
    items.push_back(fmt::format("{} {}tw>{:.0f}", name, signed_whole(d), tolerance));
  }
};

const velm_layout::LayoutPage* first_page(const velm_layout::DocLayout& layout) {
  return layout.pages.empty() ? nullptr : &layout.pages.front();
}

}  // namespace

// Returns an empty list when the key is absent or not an array, and drops items that are not
// numbers. Callers test the size before indexing: a box of four items with one null comes back
// with three and its comparisons are skipped.
std::vector<float> json_number_list(const nlohmann::json& value, const char* key) {
  std::vector<float> out;
  if (!value.is_object()) return out;
  const auto found = value.find(key);
  if (found == value.end() || !found->is_array()) return out;
  for (const nlohmann::json& item : *found) {
    if (item.is_number()) out.push_back(item.get<float>());
  }
  return out;
}

// Turns the line boxes of page 0 into one row per visual line. Boxes are sorted so that pieces of
// the same line become neighbours, then merged with the row before them.
std::vector<EngineRow> engine_line_rows(const std::vector<velm_layout::LineBox>& lines) {
  std::vector<const velm_layout::LineBox*> first;
  for (const velm_layout::LineBox& line : lines) {
    if (line.page == 0) first.push_back(&line);
  }
  // Order is paragraph, then top, then horizontal start, so pieces at equal height run left to
  // right. The merge below looks only at the last row and depends on this order.
  std::stable_sort(first.begin(), first.end(),
                   [](const velm_layout::LineBox* a, const velm_layout::LineBox* b) {
                     if (a->para_key != b->para_key) return a->para_key < b->para_key;
                     if (a->top < b->top) return true;
                     if (b->top < a->top) return false;
                     return a->empty_caret_x < b->empty_caret_x;
                   });
  std::vector<EngineRow> rows;
  for (const velm_layout::LineBox* line : first) {
    float x0 = kNaN;
    float x1 = kNaN;
    bool extent = false;
    for (const velm_layout::RunBox& run : line->runs) {
      // Blank runs are left out, so trailing spaces do not widen a line. A line with no visible
      // text keeps NaN for both ends.
      if (!has_visible_text(line->text_of(run))) continue;
      x0 = extent ? std::min(x0, run.x) : run.x;
      x1 = extent ? std::max(x1, run.x + run.width) : run.x + run.width;
      extent = true;
    }
    // Pieces of one paragraph whose tops differ by at most 1 belong to one row. Pieces spanning
    // 1000 to 3000 and 5000 to 7000 give a row from 1000 to 7000 with a gap from 3000 to 5000. A
    // third piece replaces the recorded gap, so a row holds its last one.
    if (!rows.empty() && rows.back().para == line->para_key &&
        std::fabs(rows.back().top - line->top) <= 1.0f) {
      EngineRow& row = rows.back();
      if (extent) {
        row.has_gap = true;
        row.gap_left = row.x1;
        row.gap_right = x0;
        row.x0 = min_ignoring_nan(row.x0, x0);
        row.x1 = max_ignoring_nan(row.x1, x1);
      }
      continue;
    }
    rows.push_back({line->para_key, false, 0, 0, line->top, x0, x1});
  }
  return rows;
}

// Compares one case with its layout. The kind is "txbx" when the case says so; otherwise "pred_x0"
// selects "pos", a "lines" array selects "wrap", and the rest are "preset". The "file" string must
// exist, because at() throws without it; the caller checks that first.
FloatCaseResult check_float_case(const nlohmann::json& c, const nlohmann::json* manifest,
                                 const std::optional<velm_layout::DocLayout>& layout,
                                 const std::string& document, const FloatOptions& options) {
  FloatCaseResult result;
  result.file = c.at("file").get<std::string>();
  // A document without a layout becomes a failed case of kind "?", which still counts in the
  // graded rate.
  if (!layout) {
    result.failures = fmt::format("không layout được {}", document);
    result.kind = "?";
    return result;
  }
  Checks checks;
  const velm_layout::LayoutPage* page = first_page(*layout);
  const auto kind = c.find("kind");
  const std::vector<float> box = json_number_list(c, "box");
  if (kind != c.end() && kind->is_string() && kind->get<std::string>() == "txbx") {
    result.kind = "txbx";
    const velm_layout::PlacedShape* shape = nullptr;
    if (page != nullptr) {
      for (const velm_layout::PlacedShape& s : page->shapes) {
        // The first shape that holds lines is taken, so front() on its lines is valid below.
        if (s.text && !s.text->lines.empty()) {
          shape = &s;
          break;
        }
      }
    }
    if (shape == nullptr) {
      checks.items.push_back("engine: không shape nào mang chữ trên trang 0");
    } else {
      // The box holds two corners, not a size: [1000, 500, 4000, 900] means a width of 3000 and a
      // height of 400.
      if (box.size() == 4) {
        checks.compare("box.x0", shape->x - box[0], options.tol);
        checks.compare("box.y0", shape->y - box[1], options.tol);
        checks.compare("box.w", shape->w - (box[2] - box[0]), 22);
        // A true "out_of_model" waives the height comparison alone; the other box checks still
        // apply.
        const auto out = c.find("out_of_model");
        if (!(out != c.end() && out->is_boolean() && out->get<bool>()))
          checks.compare("box.h", shape->h - (box[3] - box[1]), 12);
      }
      // An absent count stays zero and is reported as a mismatch, since the chosen shape has at
      // least one line.
      std::uint64_t n_lines = 0;
      if (const auto n = c.find("n_lines"); n != c.end() && n->is_number_unsigned())
        n_lines = n->get<std::uint64_t>();
      const auto& text_lines = shape->text->lines;
      if (text_lines.size() != n_lines)
        checks.items.push_back(fmt::format("số dòng {} ≠ Word {}", text_lines.size(), n_lines));
      checks.compare("l0.top", text_lines.front().top - json_float(c, "first_top"), 12);
      // Starts at infinity so that a first line without visible text fails the comparison instead
      // of being skipped.
      float left = std::numeric_limits<float>::infinity();
      for (const velm_layout::RunBox& run : text_lines.front().runs) {
        if (has_visible_text(text_lines.front().text_of(run))) left = std::min(left, run.x);
      }
      checks.compare("l0.x0", left - json_float(c, "first_x0"), 12);
    }
  } else {
    const std::vector<EngineRow> rows = engine_line_rows(layout->lines);
    if (page == nullptr || page->shapes.empty()) {
      result.kind = "?";
      checks.items.push_back("engine: không shape nào trên trang 0");
    } else {
      const velm_layout::PlacedShape& s = page->shapes.front();
      if (c.contains("pred_x0")) {
        result.kind = "pos";
        checks.compare("x0", s.x - json_float(c, "pred_x0"), options.tol);
        // With any other reference both offsets stay zero and the comparison is between absolute
        // positions.
        float a = 0;
        float e = 0;
        std::string rel;
        if (manifest != nullptr && manifest->is_object()) {
          const auto pos_v = manifest->find("pos_v");
          if (pos_v != manifest->end() && pos_v->is_object()) {
            const auto r = pos_v->find("rel");
            if (r != pos_v->end() && r->is_string()) rel = r->get<std::string>();
          }
        }
        if (rel == "line" || rel == "paragraph") {
          const std::size_t wanted = rel == "line" ? 2 : 1;
          a = json_float(c, rel == "line" ? "p2_l2_top" : "p2_l1_top");
          // NaN until the row is found, so a layout lacking that row fails instead of being
          // measured from zero.
          e = kNaN;
          std::size_t seen = 0;
          for (const EngineRow& row : rows) {
            // The counter advances only on rows of paragraph 2: its second row serves "line", its
            // first serves "paragraph".
            if (row.para == 2 && ++seen == wanted) {
              e = row.top;
              break;
            }
          }
        }
        // Compares distances from the reference line, which cancels a shift shared by text and
        // shape. A shape at 3000 with its line at 2800, against 3010 and 2805, gives 200 - 205 =
        // -5.
        checks.compare("y0", (s.y - e) - (json_float(c, "pred_y0") - a), options.tol);
      } else if (const auto lines = c.find("lines"); lines != c.end() && lines->is_array()) {
        result.kind = "wrap";
        const auto& w = *lines;
        if (box.size() == 4) {
          checks.compare("box.x0", s.x - box[0], options.tol);
          checks.compare("box.y0", s.y - box[1], options.edge_tol);
        }
        // Only a shortage of rows is reported; extra engine rows are ignored, and the loop below
        // stops at the shorter list.
        if (rows.size() < w.size())
          checks.items.push_back(fmt::format("số dòng {} < Word {}", rows.size(), w.size()));
        // Vertical positions are measured from the second line when there is one. Reference tops
        // 100, 380, 660 against engine tops 110, 390, 675 give differences of 0, 0 and 5: the
        // common shift of 10 drops out.
        const std::size_t r = w.size() > 1 ? 1 : 0;
        const float w_ref = r < w.size() && !std::isnan(json_float(w[r], "y")) ? json_float(w[r], "y") : 0.0f;
        const float r_ref = r < rows.size() ? rows[r].top : 0.0f;
        for (std::size_t i = 0; i < w.size() && i < rows.size(); ++i) {
          checks.compare(fmt::format("l{}.dy", i), (rows[i].top - r_ref) - (json_float(w[i], "y") - w_ref),
                         options.edge_tol);
          checks.compare(fmt::format("l{}.x0", i), rows[i].x0 - json_float(w[i], "x0"), options.edge_tol);
          checks.compare(fmt::format("l{}.x1", i), rows[i].x1 - json_float(w[i], "x1"), options.edge_tol);
          const std::vector<float> gap = json_number_list(w[i], "gap");
          const bool word_gap = gap.size() == 2;
          // A gap on both sides has its edges compared, and a gap on one side alone is a failure.
          // A recorded list without exactly two numbers counts as no gap.
          if (word_gap && rows[i].has_gap) {
            checks.compare(fmt::format("l{}.gapL", i), rows[i].gap_left - gap[0], options.edge_tol);
            checks.compare(fmt::format("l{}.gapR", i), rows[i].gap_right - gap[1], options.edge_tol);
          } else if (rows[i].has_gap) {
            checks.items.push_back(fmt::format("l{}: engine có khe {}, Word không", i,
                                               pair_text(rows[i].gap_left, rows[i].gap_right)));
          } else if (word_gap) {
            checks.items.push_back(fmt::format("l{}: Word có khe [{}, {}], engine không", i,
                                               float_debug_text(gap[0]), float_debug_text(gap[1])));
          }
        }
      } else {
        result.kind = "preset";
        if (box.size() >= 2) {
          checks.compare("x0", s.x - box[0], 12);
          checks.compare("y0", s.y - box[1], 12);
        }
        const float ln_w = json_float(c, "ln_w");
        // The width is compared only when the case records one and the engine shape has an
        // outline.
        if (!std::isnan(ln_w) && s.line) checks.compare("ln_w", s.line_width - ln_w, 1);
      }
    }
    if (options.dump && !checks.items.empty()) {
      fmt::print("-- {} --\n", result.file);
      for (const EngineRow& row : rows) {
        fmt::print("    engine p{} y={:.0f} x0={:.0f} x1={:.0f} gap={}\n", row.para, row.top, row.x0, row.x1,
                   row.has_gap ? fmt::format("Some({})", pair_text(row.gap_left, row.gap_right)) : "None");
      }
      if (page != nullptr) {
        for (const velm_layout::PlacedShape& s : page->shapes) {
          // The channels are packed with red highest: 0x336699 prints as (51, 102, 153).
          const auto rgb = [](velm_layout::PackedRgb c) {
            return fmt::format("({}, {}, {})", (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
          };
          fmt::print(
              "    shape bbox=[{}, {}, {}, {}] fill={} stroke={}\n", float_debug_text(s.x),
              float_debug_text(s.y), float_debug_text(s.x + s.w), float_debug_text(s.y + s.h),
              s.fill ? fmt::format("Some({})", rgb(*s.fill)) : "None",
              s.line ? fmt::format("Some(({}, {}))", rgb(*s.line), float_debug_text(s.line_width)) : "None");
        }
      }
    }
  }
  result.pass = checks.items.empty();
  result.failures = fmt::format("{}", fmt::join(checks.items, ", "));
  return result;
}

// Returns 0 when the graded pass rate reaches the minimum and 1 otherwise. Vector records without
// a "file" string are passed over silently.
std::uint8_t check_drawing_anchor_probes(const std::filesystem::path& root, const FloatOptions& options) {
  const std::filesystem::path folder = root / "golden/probes/drawing-anchor";
  const std::vector<nlohmann::json> cases = read_jsonl(folder / "vectors.jsonl");
  const std::vector<nlohmann::json> manifest = read_jsonl(folder / "manifest.jsonl");
  std::vector<FloatCaseResult> results;
  for (const nlohmann::json& c : cases) {
    if (!c.is_object()) continue;
    const auto file = c.find("file");
    if (file == c.end() || !file->is_string()) continue;
    const std::string name = file->get<std::string>();
    if (options.only && name.find(*options.only) == std::string::npos) continue;
    // The first manifest record with the same file name is used. It may stay null, in which case a
    // "pos" case compares absolute heights.
    const nlohmann::json* record = nullptr;
    for (const nlohmann::json& m : manifest) {
      if (!m.is_object()) continue;
      const auto f = m.find("file");
      if (f != m.end() && f->is_string() && f->get<std::string>() == name) {
        record = &m;
        break;
      }
    }
    const std::filesystem::path document = folder / "root/corpus/files" / name;
    const auto laid = layout_probe_file(document);
    results.push_back(check_float_case(c, record, laid, document.string(), options));
  }
  std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> tally;
  std::uint64_t graded = 0;
  std::uint64_t graded_pass = 0;
  for (const FloatCaseResult& r : results) {
    auto& [passed, total] = tally[r.kind];
    ++total;
    if (r.pass) ++passed;
    // Presets are printed and tallied by kind but do not affect the rate or the exit code.
    if (r.kind != "preset") {
      ++graded;
      if (r.pass) ++graded_pass;
    }
    fmt::print("{} {:<34} {:<6} {}\n", r.pass ? "PASS" : "FAIL", r.file, r.kind, r.failures);
  }
  const float rate = graded == 0 ? 0.0f : static_cast<float>(graded_pass) / static_cast<float>(graded);
  std::vector<std::string> kinds;
  for (const auto& [kind, counts] : tally)
    kinds.push_back(fmt::format("{} {}/{}", kind, counts.first, counts.second));
  fmt::print("float-oracle: cases {} · PASS {}/{} ({:.1f}%) tol {}tw edge {}tw · {} · ngưỡng {:.0f}%\n",
             results.size(), graded_pass, graded, 100.0f * rate, velm_base::format_shortest(options.tol),
             velm_base::format_shortest(options.edge_tol), fmt::join(kinds, " · "),
             100.0f * options.min_pass);
  // Nothing graded is a failure, so an empty vector file or a name filter that leaves only presets
  // returns 1. A rate equal to the minimum passes; 17 of 20 against a minimum of 0.9 does not.
  return (graded == 0 || options.min_pass > rate) ? 1 : 0;
}

}  // namespace viewer::oracles
