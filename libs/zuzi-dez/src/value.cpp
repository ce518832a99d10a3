/*
 * Converts formula errors to their literals and back, names value kinds, and gives typed access to
 * the payloads of CellValue and StoredValue. Each accessor goes through one checked helper, so
 * asking for the wrong type ends in a fatal error instead of a conversion. Callers therefore test
 * the kind first.
 */
#include "zuzi_dez/value.hpp"

#include "velm_base/fatal.hpp"

namespace zuzi_dez {
namespace {

template <typename T, typename Variant>
const T& payload_as(const Variant& payload, const char* message) {
  const T* value = std::get_if<T>(&payload);
  // The dereference below relies on fatal not returning.
  if (value == nullptr) velm_base::fatal(message);
  return *value;
}

}  // namespace

std::string_view error_text(FormulaError error) noexcept {
  switch (error) {
    case FormulaError::GettingData:
      return "#GETTING_DATA";
    case FormulaError::Div0:
      return "#DIV/0!";
    case FormulaError::Value:
      return "#VALUE!";
    case FormulaError::Name:
      return "#NAME?";
    case FormulaError::Null:
      return "#NULL!";
    case FormulaError::Num:
      return "#NUM!";
    case FormulaError::Ref:
      return "#REF!";
    case FormulaError::NA:
      return "#N/A";
    case FormulaError::Circular:
      return "#VELM_CIRCULAR!";
  }
  // Reached only by a value outside the enumerators.
  return "#VALUE!";
}

// Inverts error_text by comparing against its output, so the two cannot drift apart. The match is
// exact: "#n/a" or a trailing space gives none.
std::optional<FormulaError> formula_error_of(std::string_view text) noexcept {
  for (const FormulaError error : kFormulaErrorLiterals) {
    if (error_text(error) == text) return error;
  }
  // Tested by itself, so it is recognised whether or not the literal list holds it.
  if (error_text(FormulaError::Circular) == text) return FormulaError::Circular;
  return std::nullopt;
}

double CellValue::number() const {
  return payload_as<Number>(payload_, "CellValue::number trên giá trị không phải Num").value;
}
const std::string& CellValue::text() const {
  return payload_as<std::string>(payload_, "CellValue::text trên giá trị không phải Str");
}
bool CellValue::truth() const {
  return payload_as<Truth>(payload_, "CellValue::truth trên giá trị không phải Bool").value;
}
const CellError& CellValue::error() const {
  return payload_as<CellError>(payload_, "CellValue::error trên giá trị không phải Err");
}

std::string_view kind_name(CellValue::Kind kind) noexcept {
  switch (kind) {
    case CellValue::Kind::Empty:
      return "Empty";
    case CellValue::Kind::Num:
      return "Num";
    case CellValue::Kind::Str:
      return "Str";
    case CellValue::Kind::Bool:
      return "Bool";
    case CellValue::Kind::Err:
      return "Err";
  }
  return "Empty";
}

double StoredValue::number() const {
  return payload_as<Number>(payload_, "StoredValue::number trên giá trị không phải Num").value;
}
// The index points into a string pool and is not checked against its size here; callers do that
// before using it.
std::uint32_t StoredValue::string_index() const {
  return payload_as<PoolIndex>(payload_, "StoredValue::string_index trên giá trị không phải SharedString").value;
}
bool StoredValue::truth() const {
  return payload_as<Truth>(payload_, "StoredValue::truth trên giá trị không phải Bool").value;
}
// Unlike the free error_text, this returns the text kept in the value, not a literal chosen from
// an enum.
const std::string& StoredValue::error_text() const {
  return payload_as<std::string>(payload_, "StoredValue::error_text trên giá trị không phải Err");
}

}  // namespace zuzi_dez
