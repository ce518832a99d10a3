#include "zuzi_dez/value.hpp"

#include "velm_base/fatal.hpp"

namespace zuzi_dez {
namespace {

template <typename T, typename Variant>
const T& expect(const Variant& payload, const char* message) {
  const T* value = std::get_if<T>(&payload);
  if (value == nullptr) velm_base::fatal(message);
  return *value;
}

}  // namespace

double CellValue::number() const {
  return expect<Number>(payload_, "CellValue::number trên giá trị không phải Num").value;
}
const std::string& CellValue::text() const {
  return expect<std::string>(payload_, "CellValue::text trên giá trị không phải Str");
}
bool CellValue::truth() const {
  return expect<Truth>(payload_, "CellValue::truth trên giá trị không phải Bool").value;
}
const CellError& CellValue::error() const {
  return expect<CellError>(payload_, "CellValue::error trên giá trị không phải Err");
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
  return expect<Number>(payload_, "StoredValue::number trên giá trị không phải Num").value;
}
std::uint32_t StoredValue::string_index() const {
  return expect<PoolIndex>(payload_, "StoredValue::string_index trên giá trị không phải SharedString").value;
}
bool StoredValue::truth() const {
  return expect<Truth>(payload_, "StoredValue::truth trên giá trị không phải Bool").value;
}
const std::string& StoredValue::error_text() const {
  return expect<std::string>(payload_, "StoredValue::error_text trên giá trị không phải Err");
}

}  // namespace zuzi_dez
