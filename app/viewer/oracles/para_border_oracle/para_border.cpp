/*
 * Lays out each selected probe document, turns its first page's filled rectangles into bands,
 * compares them with the golden bands and prints a line per case. Cases come from vectors.jsonl,
 * and the manifest can override a document's path. Verdicts are decided only after the results are
 * collected, and an empty detail list is what makes a case pass. Layout coordinates are twips and
 * golden ones points, so bands are compared in points and differences reported in twips.
 */
#include "viewer/oracles/para_border_oracle/para_border.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <velm_base/number.hpp>

#include "viewer/oracles/float_oracle/probe_layout.hpp"
#include "viewer/oracles/oracle_runner/jsonl.hpp"

namespace viewer::oracles {

namespace {

// A missing or non-array field yields no bands, so such a case matches only a page without filled
// rectangles.
std::vector<BorderBand> golden_bands(const nlohmann::json& vector) {
  std::vector<BorderBand> bands;
  const auto found = vector.find("borders_pt");
  if (found == vector.end() || !found->is_array()) return bands;
  for (const nlohmann::json& band : *found) {
    bands.push_back(
        {json_float(band, "y0"), json_float(band, "y1"), json_float(band, "x0"), json_float(band, "x1")});
  }
  return bands;
}

bool provisional(std::string_view name) {
  return std::find(kKnownProvisional.begin(), kKnownProvisional.end(), name) != kKnownProvisional.end();
}

}  // namespace

std::vector<BorderBand> engine_bands(const velm_layout::DocLayout& layout) {
  std::vector<BorderBand> bands;
  if (layout.pages.empty()) return bands;
  for (const velm_layout::FillRect& r : layout.pages.front().rects)
    bands.push_back({r.y, r.y + r.h, r.x, r.x + r.w});
  // Sorting by top edge lets the sweep below compare each rectangle with the last merged band
  // alone; equal tops keep their layout order.
  std::stable_sort(bands.begin(), bands.end(),
                   [](const BorderBand& a, const BorderBand& b) { return a.y0 < b.y0; });
  std::vector<BorderBand> merged;
  for (const BorderBand& r : bands) {
    if (merged.empty()) {
      merged.push_back(r);
      continue;
    }
    BorderBand& p = merged.back();
    // In twips: 0 to 20 against 19 to 59 overlaps by 1 and merges into 0 to 59, while a top of
    // 19.5 overlaps by exactly 0.5 and stays a separate band.
    const float overlap = min_ignoring_nan(p.y1, r.y1) - r.y0;
    if (std::isnan(overlap) || overlap <= 0.5f) {
      merged.push_back(r);
      continue;
    }
    p.y1 = max_ignoring_nan(p.y1, r.y1);
    // The union is taken even when the spans do not touch: 0 to 100 and 200 to 600 give 0 to 600.
    p.x0 = min_ignoring_nan(p.x0, r.x0);
    p.x1 = max_ignoring_nan(p.x1, r.x1);
  }
  // Conversion to points waits until here because the 0.5 threshold above is in twips; a bottom of
  // 59 becomes 2.95.
  for (BorderBand& b : merged) {
    b.y0 /= 20;
    b.y1 /= 20;
    b.x0 /= 20;
    b.x1 /= 20;
  }
  return merged;
}

// Bands are paired by index, so a band missing near the top shifts all later pairs. A differing
// count is reported first, and the shorter list's length bounds the edge checks.
std::vector<std::string> compare_bands(const std::vector<BorderBand>& engine,
                                       const std::vector<BorderBand>& golden, float tol) {
  std::vector<std::string> details;
  if (engine.size() != golden.size())
    details.push_back(fmt::format("số dải {} ≠ Word {}", engine.size(), golden.size()));
  for (std::size_t i = 0; i < engine.size() && i < golden.size(); ++i) {
    const std::array<std::pair<const char*, float>, 4> edges{{{"y0", engine[i].y0 - golden[i].y0},
                                                              {"y1", engine[i].y1 - golden[i].y1},
                                                              {"x0", engine[i].x0 - golden[i].x0},
                                                              {"x1", engine[i].x1 - golden[i].x1}}};
    for (const auto& [name, points] : edges) {
      // Back to twips, the unit of the tolerance: 100.5 against 100 gives +10.0, which fails a
      // tolerance of 7 and passes one of 10.
      const float d = points * 20.0f;
      // A NaN compares false with the tolerance and would pass unnoticed without the finite test.
      if (!std::isfinite(d) || std::fabs(d) > tol)
        details.push_back(fmt::format("dải{}.{} {:+.1f}tw", i, name, d));
    }
  }
  return details;
}

std::uint8_t run_para_border_oracle(const std::filesystem::path& root, const ParaBorderOptions& options) {
  const std::filesystem::path folder = root / "golden/probes/hr";
  const std::vector<nlohmann::json> vectors = read_jsonl(folder / "vectors.jsonl");
  const std::vector<nlohmann::json> manifest = read_jsonl(folder / "manifest.jsonl");
  std::vector<BorderCaseResult> results;
  std::uint64_t band_total = 0;
  for (const nlohmann::json& vector : vectors) {
    // Entries that are not objects or lack a string case name leave no result, so they do not
    // count in the summary's total.
    if (!vector.is_object()) continue;
    const auto name_value = vector.find("case");
    if (name_value == vector.end() || !name_value->is_string()) continue;
    const std::string name = name_value->get<std::string>();
    if (options.only && name.find(*options.only) == std::string::npos) continue;
    // The default path holds unless the first manifest entry for this case has a string path; the
    // search ends at that entry either way.
    std::string path = fmt::format("files/{}.docx", name);
    for (const nlohmann::json& m : manifest) {
      if (!m.is_object()) continue;
      const auto c = m.find("case");
      if (c == m.end() || !c->is_string() || c->get<std::string>() != name) continue;
      const auto p = m.find("path");
      if (p != m.end() && p->is_string()) path = p->get<std::string>();
      break;
    }
    const std::filesystem::path document = folder / "root/corpus" / path;
    const auto laid = layout_probe_file(document);
    if (!laid) {
      // A document that cannot be laid out still becomes a result, with its detail making it fail
      // or count as provisional.
      results.push_back({name, {fmt::format("không layout được {}", document.string())}, 0});
      continue;
    }
    const std::vector<BorderBand> engine = engine_bands(*laid);
    results.push_back({name, compare_bands(engine, golden_bands(vector), options.tol), engine.size()});
    band_total += engine.size();
  }
  std::uint64_t fail = 0;
  std::uint64_t prov = 0;
  for (const BorderCaseResult& r : results) {
    if (r.details.empty()) {
      fmt::print("PASS {:<24} dải {}\n", r.name, r.bands);
      continue;
    }
    const bool is_prov = !options.strict && provisional(r.name);
    ++(is_prov ? prov : fail);
    fmt::print("{} {:<24} dải {} · {}\n", is_prov ? "PROV" : "FAIL", r.name, r.bands,
               fmt::join(r.details, ", "));
  }
  if (!options.strict) {
    // A listed name that now passes counts as a failure, so the list cannot go stale. Names
    // without a result, such as those filtered out by `only`, are ignored.
    for (const char* name : kKnownProvisional) {
      const bool now_passes = std::any_of(results.begin(), results.end(), [&](const BorderCaseResult& r) {
        return r.name == name && r.details.empty();
      });
      if (now_passes) {
        fmt::print("FAIL {:<24} nay KHỚP — gỡ khỏi KNOWN_PROVISIONAL\n", name);
        ++fail;
      }
    }
  }
  fmt::print("PARA-BORDER-ORACLE: ca {} · dải {} · FAIL {} · PROV {} (tol {}tw)\n", results.size(),
             band_total, fail, prov, velm_base::format_shortest(options.tol));
  std::fflush(stdout);
  // With no results nothing was measured, so the run fails although the failure count is zero.
  if (results.empty()) {
    fmt::print(stderr, "0 ca — thước hỏng (rule ghi-de-file-nguoi-dung §D)\n");
    return 1;
  }
  return fail > 0 ? 1 : 0;
}

}  // namespace viewer::oracles
