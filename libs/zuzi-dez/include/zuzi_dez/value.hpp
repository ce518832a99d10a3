#pragma once
// Cell values: what a cell stores (`StoredValue`) and what the engine and the
// display see (`CellValue`).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace zuzi_dez {

// The error values formulas give and typed input stores. Each is written
// into files and shown in cells as its text (`error_text`).
enum class FormulaError : std::uint8_t {
  GettingData,  // "#GETTING_DATA"
  Div0,         // "#DIV/0!"
  Value,        // "#VALUE!"
  Name,         // "#NAME?"
  Null,         // "#NULL!"
  Num,          // "#NUM!"
  Ref,          // "#REF!"
  NA,           // "#N/A"
  Circular,     // "#VELM_CIRCULAR!": this program's own, for a cycle of formulas
};

// The errors a formula may write as a literal, in the order the lexer tries them.
inline constexpr std::array<FormulaError, 8> kFormulaErrorLiterals = {
    FormulaError::GettingData, FormulaError::Div0, FormulaError::Value, FormulaError::Name,
    FormulaError::Null,        FormulaError::Num,  FormulaError::Ref,   FormulaError::NA};

// The text of an error value ("#DIV/0!").
[[nodiscard]] std::string_view error_text(FormulaError error) noexcept;

// The error whose text this is exactly; none for any other text (a file may
// store an error text of its own, which is kept as it stands).
[[nodiscard]] std::optional<FormulaError> formula_error_of(std::string_view text) noexcept;

// An error value such as "#DIV/0!", kept as its text.
struct CellError {
  std::string text;

  [[nodiscard]] static CellError of(FormulaError error) { return CellError{std::string(error_text(error))}; }
  // The error's kind; none for a text outside the table.
  [[nodiscard]] std::optional<FormulaError> kind() const noexcept { return formula_error_of(text); }

  friend bool operator==(const CellError&, const CellError&) = default;
};

// A computed or shown value.
class CellValue {
 public:
  enum class Kind : std::uint8_t { Empty, Num, Str, Bool, Err };

  CellValue() = default;
  [[nodiscard]] static CellValue empty() { return {}; }
  [[nodiscard]] static CellValue num(double value) { return CellValue(Number{value}); }
  [[nodiscard]] static CellValue str(std::string text) { return CellValue(std::move(text)); }
  [[nodiscard]] static CellValue boolean(bool value) { return CellValue(Truth{value}); }
  [[nodiscard]] static CellValue err(CellError error) { return CellValue(std::move(error)); }
  [[nodiscard]] static CellValue err(std::string text) { return CellValue(CellError{std::move(text)}); }
  [[nodiscard]] static CellValue err(FormulaError error) { return CellValue(CellError::of(error)); }

  [[nodiscard]] Kind kind() const noexcept { return static_cast<Kind>(payload_.index()); }
  [[nodiscard]] bool is_empty() const noexcept { return kind() == Kind::Empty; }
  [[nodiscard]] bool is_num() const noexcept { return kind() == Kind::Num; }
  [[nodiscard]] bool is_str() const noexcept { return kind() == Kind::Str; }
  [[nodiscard]] bool is_bool() const noexcept { return kind() == Kind::Bool; }
  [[nodiscard]] bool is_err() const noexcept { return kind() == Kind::Err; }

  // Each accessor requires the matching kind; another kind is a broken
  // invariant of the caller and stops the program.
  [[nodiscard]] double number() const;
  [[nodiscard]] const std::string& text() const;
  [[nodiscard]] bool truth() const;
  [[nodiscard]] const CellError& error() const;

  // Same kind and equal payload; numbers by floating-point equality.
  friend bool operator==(const CellValue& a, const CellValue& b) = default;

 private:
  struct Number {
    double value = 0;
    friend bool operator==(const Number&, const Number&) = default;
  };
  struct Truth {
    bool value = false;
    friend bool operator==(const Truth&, const Truth&) = default;
  };
  template <typename T>
  explicit CellValue(T payload) : payload_(std::move(payload)) {}

  std::variant<std::monostate, Number, std::string, Truth, CellError> payload_;
};

// "Empty", "Num", "Str", "Bool", "Err".
[[nodiscard]] std::string_view kind_name(CellValue::Kind kind) noexcept;

// The stored (cached) content of a cell.
class StoredValue {
 public:
  enum class Kind : std::uint8_t { Empty, Num, SharedString, Bool, Err };

  StoredValue() = default;
  [[nodiscard]] static StoredValue empty() { return {}; }
  // Never NaN or infinite; the readers and edits see to that.
  [[nodiscard]] static StoredValue num(double value) { return StoredValue(Number{value}); }
  [[nodiscard]] static StoredValue shared_string(std::uint32_t index) {
    return StoredValue(PoolIndex{index});
  }
  [[nodiscard]] static StoredValue boolean(bool value) { return StoredValue(Truth{value}); }
  [[nodiscard]] static StoredValue err(std::string text) { return StoredValue(std::move(text)); }
  [[nodiscard]] static StoredValue err(FormulaError error) {
    return StoredValue(std::string(zuzi_dez::error_text(error)));
  }

  [[nodiscard]] Kind kind() const noexcept { return static_cast<Kind>(payload_.index()); }
  [[nodiscard]] bool is_empty() const noexcept { return kind() == Kind::Empty; }

  [[nodiscard]] double number() const;
  [[nodiscard]] std::uint32_t string_index() const;
  [[nodiscard]] bool truth() const;
  [[nodiscard]] const std::string& error_text() const;

  friend bool operator==(const StoredValue& a, const StoredValue& b) = default;

 private:
  struct Number {
    double value = 0;
    friend bool operator==(const Number&, const Number&) = default;
  };
  struct PoolIndex {
    std::uint32_t value = 0;
    friend bool operator==(const PoolIndex&, const PoolIndex&) = default;
  };
  struct Truth {
    bool value = false;
    friend bool operator==(const Truth&, const Truth&) = default;
  };
  template <typename T>
  explicit StoredValue(T payload) : payload_(std::move(payload)) {}

  std::variant<std::monostate, Number, PoolIndex, Truth, std::string> payload_;
};

}  // namespace zuzi_dez
