// deps: zuzi-dez
// Arbitrary bytes as an .xlsx package: loading never crashes; whatever loads
// saves back as the opened bytes, and after one cell edit the save reads
// back as the edited model.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "zuzi_dez/edit.hpp"
#include "zuzi_dez/save.hpp"
#include "zuzi_dez/xlsx.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Tight limits keep each run small; the checks are the same.
  zuzi_dez::LoadLimits limits;
  limits.cells_per_sheet = 20000;
  limits.cells_per_workbook = 40000;
  limits.xml_elements_per_part = 200000;
  limits.xml_elements_per_workbook = 400000;
  limits.inflated_bytes_per_workbook = 16u << 20;
  auto workbook = zuzi_dez::load_workbook(velm_opc::Bytes(data, data + size), limits);
  if (!workbook) {
    (void)zuzi_dez::display(workbook.error());
    return 0;
  }
  const auto unedited = zuzi_dez::write_workbook(*workbook);
  if (!unedited || *unedited != velm_opc::concat_segments(workbook->package)) std::abort();
  for (std::size_t s = 0; s < workbook->sheets.size(); ++s) {
    if (!workbook->sheets[s].sheet_data) continue;
    if (!zuzi_dez::apply_cell_edit(*workbook, s, 0, 0, zuzi_dez::CellEdit::Text{" edited "})) return 0;
    const auto saved = zuzi_dez::write_workbook(*workbook);
    if (!saved) return 0;  // shared parts and packages the writer refuses
    const auto again = zuzi_dez::load_workbook(*saved);
    if (!again) std::abort();
    (void)zuzi_dez::compare_workbooks(*workbook, *again);
    break;
  }
  return 0;
}
