/*
 * Turns workbook and engine errors into readable text and builds the error for a failed package.
 * Each write_display visits the variant inside the error and appends to the caller's string,
 * keeping what is already there. The display functions wrap this with a fresh string. The
 * assertions at the top tie the order of the error kinds to the order of the variant's
 * alternatives.
 */
#include "zuzi_dez/errors.hpp"

#include <cstddef>
#include <iterator>
#include <type_traits>
#include <variant>

#include <fmt/format.h>

#include "velm_base/limits.hpp"
#include "velm_base/overloaded.hpp"

namespace zuzi_dez {
namespace {

// Each kind names the variant at its place.
template <WorkbookErrorKind Kind, typename Variant>
constexpr bool kind_names =
    std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(Kind), WorkbookError::Value>, Variant>;
// A kind's number serves as an index into the variant, so reordering one list without the other
// stops the build here.
static_assert(kind_names<WorkbookErrorKind::Opc, WorkbookError::Opc> &&
              kind_names<WorkbookErrorKind::Xml, WorkbookError::Xml> &&
              kind_names<WorkbookErrorKind::NotAWorkbook, WorkbookError::NotAWorkbook> &&
              kind_names<WorkbookErrorKind::TooLarge, WorkbookError::TooLarge> &&
              kind_names<WorkbookErrorKind::NoSuchSheet, WorkbookError::NoSuchSheet> &&
              kind_names<WorkbookErrorKind::OutsideGrid, WorkbookError::OutsideGrid> &&
              kind_names<WorkbookErrorKind::SaveRefused, WorkbookError::SaveRefused> &&
              kind_names<WorkbookErrorKind::BadXmlChar, WorkbookError::BadXmlChar> &&
              kind_names<WorkbookErrorKind::Internal, WorkbookError::Internal>);
// Catches an alternative added after Internal, which the checks above would not notice.
static_assert(std::variant_size_v<WorkbookError::Value> ==
              static_cast<std::size_t>(WorkbookErrorKind::Internal) + 1);

using velm_base::Overloaded;

}  // namespace

void write_display(const WorkbookError& error, std::string& out) {
  // The iterator appends to the string object itself, so fmt output and the plain += in other
  // handlers can be mixed. An alternative without a handler in the visit does not compile.
  auto sink = std::back_inserter(out);
  std::visit(
      Overloaded{
          [&](const WorkbookError::Opc& e) { fmt::format_to(sink, "opc: {}", e.message); },
          [&](const WorkbookError::Xml& e) { fmt::format_to(sink, "xml in {}: {}", e.part, e.message); },
          [&](const WorkbookError::NotAWorkbook&) { out += "not a workbook: no xl/workbook.xml"; },
          [&](const WorkbookError::TooLarge& e) { out += velm_base::too_large_text(e.what, e.limit, e.saw); },
          [&](const WorkbookError::NoSuchSheet& e) { fmt::format_to(sink, "no such sheet: {}", e.sheet); },
          [&](const WorkbookError::OutsideGrid& e) {
            fmt::format_to(sink, "cell address outside the grid: {}", e.address);
          },
          [&](const WorkbookError::SaveRefused& e) {
            fmt::format_to(sink, "save refused (original untouched): {}", e.reason);
          },
          [&](const WorkbookError::BadXmlChar& e) {
            // Pads to at least four hex digits: character 1 is shown as U+0001, while longer
            // values keep all their digits.
            fmt::format_to(sink, "{} holds a character XML cannot carry: U+{:04X}", e.what,
                           static_cast<std::uint32_t>(e.character));
          },
          [&](const WorkbookError::Internal& e) { fmt::format_to(sink, "internal fault: {}", e.what); },
      },
      error.value);
}

// Works like the overload above; TooLarge goes through the same helper, so limits read alike in
// both kinds of error.
void write_display(const EngineError& error, std::string& out) {
  auto sink = std::back_inserter(out);
  std::visit(
      Overloaded{
          [&](const EngineError::Serialize& e) {
            fmt::format_to(sink, "serialize for engine: {}", e.message);
          },
          [&](const EngineError::Load& e) { fmt::format_to(sink, "engine load: {}", e.message); },
          [&](const EngineError::Engine& e) { fmt::format_to(sink, "engine: {}", e.message); },
          [&](const EngineError::TooLarge& e) { out += velm_base::too_large_text(e.what, e.limit, e.saw); },
      },
      error.value);
}

std::string display(const WorkbookError& error) {
  std::string out;
  write_display(error, out);
  return out;
}

std::string display(const EngineError& error) {
  std::string out;
  write_display(error, out);
  return out;
}

// The encrypted flag is not part of the displayed text, so a caller that treats encrypted packages
// differently must read it from the error value.
WorkbookError opc_error(std::string package_message, bool encrypted) {
  return WorkbookError::Opc{std::move(package_message), encrypted};
}

}  // namespace zuzi_dez
