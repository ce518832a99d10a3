// deps: dozu-du
// Random bytes as a formula text through the reference finder of the formula
// bar, as a cell text through wrapping and the ellipsis cut, and as a sheet
// name: references must lie inside the text in order with ordered ranges
// inside the sheet and slots counting 0 to 5; nothing may crash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dozu_du/formula_field.hpp"
#include "dozu_du/grid.hpp"
#include "dozu_du/sheet_tabs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 9000) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  using namespace dozu_du;
  const auto refs = formula_refs(text);
  std::uint32_t previous_end = 0;
  for (std::size_t k = 0; k < refs.size(); ++k) {
    const FormulaRef& ref = refs[k];
    const bool bad = ref.start >= ref.end || ref.start < previous_end || ref.slot != k % 6 ||
                     ref.range.c0 > ref.range.c1 || ref.range.r0 > ref.range.r1 ||
                     ref.range.c1 >= kGridColumns || ref.range.r1 >= kGridRows;
    if (bad) std::abort();
    previous_end = ref.end;
  }
  const FixedMeasure measure;
  const DocFont font{"Body", 11.0f, false, false, false};
  const auto lines = wrap_words(text, 60.0f, font, measure);
  if (lines.empty() || lines.size() > kMaxWrappedLines) std::abort();
  if (!text.empty()) (void)fit_with_ellipsis(text, 30.0f, font, measure);
  (void)sheet_name_problem(text);
  return 0;
}
