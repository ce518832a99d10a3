#pragma once
// Failures of loading, editing and saving a workbook, and of the calculation
// engine. Each is a plain owned value with one display sentence.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace zuzi_dez {

// The kinds of workbook failures, one for each variant of `WorkbookError`,
// for callers that choose a message by kind.
enum class WorkbookErrorKind : std::uint8_t {
  Opc,
  Xml,
  NotAWorkbook,
  TooLarge,
  NoSuchSheet,
  OutsideGrid,
  SaveRefused,
  BadXmlChar,
  Internal,
};

struct WorkbookError {
  // The package layer's own message.
  struct Opc {
    std::string message;
    bool encrypted = false;  // a password-protected document, not a package
  };
  // A part that is not well-formed XML (or a worksheet without a root).
  struct Xml {
    std::string part;
    std::string message;
  };
  struct NotAWorkbook {};
  // `what` is always a fixed text of the raising code.
  struct TooLarge {
    std::string_view what;
    std::uint64_t limit = 0;
    std::uint64_t saw = 0;
  };
  struct NoSuchSheet {
    std::string sheet;
  };
  struct OutsideGrid {
    std::string address;
  };
  struct SaveRefused {
    std::string reason;
  };
  struct BadXmlChar {
    std::string_view what;
    char32_t character = 0;
  };
  // A fault of this program, not of the file or the request (a cell naming a
  // text the pool does not hold): the work is stopped rather than writing
  // something made up.
  struct Internal {
    std::string what;
  };

  // In the order of `WorkbookErrorKind`.
  using Value = std::variant<Opc, Xml, NotAWorkbook, TooLarge, NoSuchSheet, OutsideGrid, SaveRefused,
                             BadXmlChar, Internal>;
  Value value;

  [[nodiscard]] WorkbookErrorKind kind() const noexcept {
    return static_cast<WorkbookErrorKind>(value.index());
  }

  template <typename Variant>
  WorkbookError(Variant v)  // NOLINT(google-explicit-constructor): errors are built from their variants
      requires std::is_constructible_v<Value, Variant&&> : value(std::move(v)) {}

  template <typename Variant>
  [[nodiscard]] bool is() const noexcept {
    return std::holds_alternative<Variant>(value);
  }
  template <typename Variant>
  [[nodiscard]] const Variant* get_if() const noexcept {
    return std::get_if<Variant>(&value);
  }
};

struct EngineError {
  struct Serialize {
    std::string message;
  };
  struct Load {
    std::string message;
  };
  struct Engine {
    std::string message;
  };
  struct TooLarge {
    std::string_view what;
    std::uint64_t limit = 0;
    std::uint64_t saw = 0;
  };

  using Value = std::variant<Serialize, Load, Engine, TooLarge>;
  Value value;

  template <typename Variant>
  EngineError(Variant v)  // NOLINT(google-explicit-constructor)
      requires std::is_constructible_v<Value, Variant&&> : value(std::move(v)) {}

  template <typename Variant>
  [[nodiscard]] bool is() const noexcept {
    return std::holds_alternative<Variant>(value);
  }
  template <typename Variant>
  [[nodiscard]] const Variant* get_if() const noexcept {
    return std::get_if<Variant>(&value);
  }
};

// Appends the one-line display text to `out`.
void write_display(const WorkbookError& error, std::string& out);
void write_display(const EngineError& error, std::string& out);

[[nodiscard]] std::string display(const WorkbookError& error);
[[nodiscard]] std::string display(const EngineError& error);

// The error of a package failure, holding the package error's display text.
[[nodiscard]] WorkbookError opc_error(std::string package_message, bool encrypted = false);

}  // namespace zuzi_dez
