#pragma once
// Message formatting: named placeholders, numbers written in the style of
// the language, relative times of recent files and the messages of failed
// saves. Every function here is pure (format_error_detail without a record
// also reads the current language) and none fails.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "velm_opc/error.hpp"
#include "velm_wml/error.hpp"
#include "velm_xmltree/tree.hpp"
#include "viewer/files/save_error_kind.hpp"
#include "viewer/i18n/strings.hpp"

namespace viewer::i18n {

// One named value for a template.
struct TemplateArg {
  std::string_view name;
  std::string_view value;
};

// Fills the {name} placeholders of a template in one left-to-right pass. The
// first pair with an equal name (byte for byte) wins; a placeholder without a
// pair stays as written; a brace with no closing brace after it is copied
// with the rest; inserted values are never searched again.
std::string fill_template(std::string_view template_text, std::span<const TemplateArg> args);
std::string fill_template(std::string_view template_text, std::initializer_list<TemplateArg> args);

// Decimal digits grouped by three: "1.234.567" in Vietnamese, "1,234,567"
// in English, with a leading "-" for negative values.
std::string format_grouped_int(std::int64_t value, Lang lang);

// A grouped integer part and at most two decimals, trailing zeros removed,
// with the language's decimal mark ("1.234,5" / "1,234.5"); the fraction
// never carries into the integer part. Empty for infinities and NaN.
std::string format_grouped_decimal(float value, Lang lang);

// A number rounded to `significant` digits (1 to 17), trailing zeros of the
// fraction removed, the integer part grouped: "1.504.064.940.000" and
// "2,75" in Vietnamese, "1,504,064,940,000" and "2.75" in English. From
// 10^15 up and below 10^-4 the exponent form ("1,5e+20"). Empty for
// infinities and NaN.
std::string format_grouped_number(double value, int significant, Lang lang);

// The relative time of an event (both times in Unix seconds): just now,
// minutes, hours, or the UTC calendar date from one day on.
std::string format_time_ago(std::uint64_t then, std::uint64_t now, Lang lang, const TimeMsg& time);

// The last row of the colour drop-down: `custom` filled with the typed text
// in upper case (ASCII letters only, whatever the text is) while something is
// typed, else `more`.
std::string colour_dropdown_last_row(const Color& color, std::string_view typed);

// How the tab-stops dialog fills its list. `whole_rows` is how many rows the
// list's height holds; capacity is that, kept within 3 to 20. When the stops
// do not fit, capacity − 1 are listed and the last row tells how many are
// hidden (`hidden` > 0).
struct TabListRows {
  std::size_t listed = 0;
  std::size_t hidden = 0;
};
TabListRows tab_list_rows(std::size_t whole_rows, std::size_t stops) noexcept;

// A count with its noun: the form of `plural` for `count` in `lang` (`one`
// only for 1 in English), its {n} filled with `shown`, the count as the
// caller writes it.
std::string count_text(const Plural& plural, Lang lang, std::uint64_t count, std::string_view shown);

// The closing row for `hidden` stops, the count in plain digits.
std::string tab_more_rows_text(const TabsDialog& tabs, Lang lang, std::size_t hidden);

// A dialog field line "label: value"; "label: —" when there is no value.
std::string tab_field_text(std::string_view label, const std::string* value);

// The `err` text that tells a failure of each kind.
const std::string& err_text(const ErrMsg& err, velm_opc::PackageErrorKind kind) noexcept;
const std::string& err_text(const ErrMsg& err, velm_xmltree::XmlError::Kind kind) noexcept;
const std::string& err_text(const ErrMsg& err, const velm_wml::WmlError& error) noexcept;

// A failed document save as the message needs it: the variant of the save
// error, the package error kind it holds (for `Build`, `ReadBack` and
// `VerifyPartMissing`) and its own one-line English text.
using files::SaveErrorKind;

struct SaveFailure {
  SaveErrorKind kind = SaveErrorKind::Build;
  velm_opc::PackageErrorKind package = velm_opc::PackageErrorKind::Truncated;
  std::string_view own_text;
};

// The message of a failed save in the language of `strings`, or of the
// current language.
std::string format_error_detail(const SaveFailure& failure, const Strings& strings);
std::string format_error_detail(const SaveFailure& failure);

// A failed spreadsheet save and its one-line English text.
enum class SheetSaveErrorKind : std::uint8_t { StagedWrite, Rebuild, ReadBackWrong };

// `text` is the save error's own text for `StagedWrite`, else the failure's
// detail.
std::string sheet_save_error_text(SheetSaveErrorKind kind, std::string_view text);

}  // namespace viewer::i18n
