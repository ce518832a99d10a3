/*
 * Turns numbers, times, counts and failures into text for the user. Most texts end in
 * fill_template, which puts values into a translated template; counts reach it through count_text,
 * which first picks the plural form. The number functions share append_grouped and the two
 * language marks. For errors, err_text maps a failure kind to a translated sentence and
 * format_error_detail sets that sentence, or the failure's own text, into a save message. Nothing
 * is stored between calls.
 */
#include "viewer/i18n/format.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <fmt/format.h>

#include "velm_base/ascii.hpp"
#include "velm_base/civil_date.hpp"
#include "velm_base/number.hpp"

namespace viewer::i18n {
namespace {

// Every language but English takes the Vietnamese style. The two marks swap roles between the
// styles, so a change to one function needs the matching change in the other.
char group_separator(Lang lang) { return lang == Lang::En ? ',' : '.'; }
char decimal_mark(Lang lang) { return lang == Lang::En ? '.' : ','; }

// Appends decimal digits with the separator before every group of three
// counted from the right.
void append_grouped(std::string& out, std::string_view digits, char separator) {
  // `left` counts the digits still to write. For "1234567" a separator goes in at 6 and at 3,
  // giving 1,234,567; the first test keeps "123456" from starting with one.
  for (std::size_t left = digits.size(); left > 0; --left) {
    if (left != digits.size() && left % 3 == 0) out.push_back(separator);
    out.push_back(digits[digits.size() - left]);
  }
}

}  // namespace

std::string fill_template(std::string_view text, std::span<const TemplateArg> args) {
  std::string out;
  out.reserve(text.size() + 16);
  while (true) {
    const std::size_t open = text.find('{');
    if (open == std::string_view::npos) {
      out.append(text);
      return out;
    }
    out.append(text.substr(0, open));
    const std::size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) {
      out.append(text.substr(open));
      return out;
    }
    // The name runs from the first open brace to the next closing one, so "{a{b}" looks up "a{b"
    // and, without a match, is copied whole; the inner {b} is not filled.
    const std::string_view name = text.substr(open + 1, close - open - 1);
    const auto arg =
        std::find_if(args.begin(), args.end(), [&](const TemplateArg& pair) { return pair.name == name; });
    out.append(arg != args.end() ? arg->value : text.substr(open, close - open + 1));
    // Only the template is consumed, never `out`, so a value that itself contains "{n}" is shown
    // as it is.
    text.remove_prefix(close + 1);
  }
}

std::string fill_template(std::string_view text, std::initializer_list<TemplateArg> args) {
  return fill_template(text, std::span<const TemplateArg>(args.begin(), args.size()));
}

std::string format_grouped_int(std::int64_t value, Lang lang) {
  // The magnitude in unsigned arithmetic, so the most negative value has one.
  const std::uint64_t magnitude =
      value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  const std::string digits = fmt::format("{}", magnitude);
  std::string out;
  // Room for the sign, the digits and the separators: 7 digits need (7 - 1) / 3 = 2, while 3
  // digits need none.
  out.reserve((value < 0 ? 1 : 0) + digits.size() + (digits.size() - 1) / 3);
  if (value < 0) out.push_back('-');
  append_grouped(out, digits, group_separator(lang));
  return out;
}

std::string format_grouped_number(double value, int significant, Lang lang) {
  if (!std::isfinite(value)) return {};
  significant = std::clamp(significant, 1, 17);
  // Zero must leave here because log10 of zero is minus infinity, which cannot become an exponent.
  // Negative zero compares equal and also shows as "0".
  if (value == 0.0) return "0";
  // The decimal exponent; log10 rounds up just below a power of ten.
  const double magnitude = std::fabs(value);
  int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
  if (std::pow(10.0, exponent) > magnitude) --exponent;
  if (exponent >= 15 || exponent < -4) {
    // Too many digits to read grouped: the exponent form, with the
    // language's decimal mark.
    std::string out = fmt::format("{:.{}g}", value, significant);
    // This form is not grouped, so the only full stop in it is the decimal mark.
    std::ranges::replace(out, '.', decimal_mark(lang));
    return out;
  }
  // With 3 significant digits, 2.75 has exponent 0 and gets 2 decimals; 0.00012345 has exponent -4
  // and gets 6, giving 0.000123. For large numbers the difference is negative and is held at 0, so
  // the integer part is written out in full.
  const int decimals = std::max(0, significant - 1 - exponent);
  std::string plain = fmt::format("{:.{}f}", magnitude, decimals);
  std::string_view fraction;
  std::string_view whole = plain;
  if (const std::size_t point = plain.find('.'); point != std::string::npos) {
    // `whole` and `fraction` are views into `plain`, which must not change until both have been
    // appended.
    whole = std::string_view(plain).substr(0, point);
    fraction = std::string_view(plain).substr(point + 1);
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  }
  std::string out;
  // A value that rounds to zero at this precision shows no sign.
  if (value < 0 && (whole.find_first_not_of('0') != std::string_view::npos || !fraction.empty())) {
    out.push_back('-');
  }
  append_grouped(out, whole, group_separator(lang));
  if (!fraction.empty()) {
    out.push_back(decimal_mark(lang));
    out.append(fraction);
  }
  return out;
}

std::string format_grouped_decimal(float value, Lang lang) {
  if (!std::isfinite(value)) return {};
  const float whole = std::trunc(value);
  const auto integer_part = velm_base::saturating_cast<std::int64_t>(whole);
  // Hundredths of the fraction, all in single precision as the figures on
  // screen were computed.
  const float hundredths = std::round(std::fabs(value - whole) * 100.0f);
  const auto cents = velm_base::saturating_cast<std::uint32_t>(hundredths);
  // Also taken by values such as -0.001, whose hundredths round to 0: they show as "0" without a
  // sign.
  if (cents == 0) return format_grouped_int(integer_part, lang);

  // Rounding can give 100, as for 2.996; the cap shows 2.99 instead of carrying into an integer
  // part that is already fixed.
  const unsigned shown = std::min(cents, 99u);
  std::string fraction{static_cast<char>('0' + shown / 10), static_cast<char>('0' + shown % 10)};
  // One removal is enough, because zero hundredths returned above: 50 becomes "5", while 5 stays
  // "05".
  if (fraction.back() == '0') fraction.pop_back();

  std::string out;
  // The integer part of -0.5 is 0 and has lost its sign, so it is written here; from -1 down
  // format_grouped_int writes it.
  if (value < 0 && integer_part == 0) out.push_back('-');
  out += format_grouped_int(integer_part, lang);
  out.push_back(decimal_mark(lang));
  out += fraction;
  return out;
}

std::string format_time_ago(std::uint64_t then, std::uint64_t now, Lang lang, const TimeMsg& time) {
  // An event stamped in the future, for instance after a clock change, counts as just now;
  // subtracting would wrap to a huge unsigned number.
  const std::uint64_t elapsed = then > now ? 0 : now - then;
  if (elapsed < 60) return time.just_now;
  if (elapsed < 86400) {
    const bool minutes = elapsed < 3600;
    // Division rounds down: 3,599 seconds are 59 minutes and 7,199 seconds are 1 hour.
    const std::uint64_t n = minutes ? elapsed / 60 : elapsed / 3600;
    const Plural& plural = minutes ? time.minutes_ago : time.hours_ago;
    return count_text(plural, lang, n, format_grouped_int(static_cast<std::int64_t>(n), lang));
  }
  const velm_base::CivilDate date = velm_base::civil_from_days(static_cast<std::int64_t>(then / 86400));
  // Template arguments hold views, so the three texts need named strings that live until the
  // template is filled.
  const std::string day = fmt::format("{}", date.day);
  const std::string month = fmt::format("{}", date.month);
  const std::string year = fmt::format("{}", date.year);
  return fill_template(time.date, {{"day", day}, {"month", month}, {"year", year}});
}

std::string colour_dropdown_last_row(const Color& color, std::string_view typed) {
  if (typed.empty()) return color.more;
  return fill_template(color.custom, {{"hex", velm_base::ascii_uppered(typed)}});
}

TabListRows tab_list_rows(std::size_t whole_rows, std::size_t stops) noexcept {
  const std::size_t capacity = std::clamp<std::size_t>(whole_rows, 3, 20);
  if (stops <= capacity) return {stops, 0};
  // One row is given up for the closing line. With 10 rows and 12 stops, 9 are listed and 3
  // hidden; `hidden` is therefore at least 2 whenever it is not 0.
  return {capacity - 1, stops - (capacity - 1)};
}

std::string count_text(const Plural& plural, Lang lang, std::uint64_t count, std::string_view shown) {
  // The form is chosen by the number, not by `shown`, which may already carry group separators.
  return fill_template(plural_form(plural, lang, count), {{"n", shown}});
}

std::string tab_more_rows_text(const TabsDialog& tabs, Lang lang, std::size_t hidden) {
  return count_text(tabs.more_rows, lang, hidden, fmt::format("{}", hidden));
}

std::string tab_field_text(std::string_view label, const std::string* value) {
  // Only a null pointer means no value; an empty string leaves nothing after the colon.
  return fmt::format("{}: {}", label, value != nullptr ? std::string_view(*value) : std::string_view("—"));
}

const std::string& err_text(const ErrMsg& err, velm_opc::PackageErrorKind kind) noexcept {
  using velm_opc::PackageErrorKind;
  // The switches over error kinds name each kind and have no default, so a compiler that warns
  // about missing cases points out a newly added one. The result refers into `err` and must not
  // outlive it.
  switch (kind) {
    case PackageErrorKind::MultiDisk:
    case PackageErrorKind::Zip64:
    case PackageErrorKind::UnsupportedMethod:
      return err.zip_unsupported;
    case PackageErrorKind::PartNotFound:
      return err.part_missing;
    case PackageErrorKind::SaveRefused:
      return err.save_refused;
    case PackageErrorKind::TooLarge:
      return err.too_complex;
    case PackageErrorKind::Truncated:
    case PackageErrorKind::NoEocd:
    case PackageErrorKind::BadSignature:
    case PackageErrorKind::Overlap:
    case PackageErrorKind::Inflate:
    case PackageErrorKind::SizeMismatch:
    case PackageErrorKind::CrcMismatch:
    case PackageErrorKind::Arithmetic:
    case PackageErrorKind::NotAPackage:
      break;
  }
  return err.zip_broken;
}

const std::string& err_text(const ErrMsg& err, velm_xmltree::XmlError::Kind kind) noexcept {
  using XmlErrorKind = velm_xmltree::XmlError::Kind;
  switch (kind) {
    case XmlErrorKind::TooDeep:
      return err.too_complex;
    case XmlErrorKind::Xml:
    case XmlErrorKind::Unclosed:
    case XmlErrorKind::UnmatchedEnd:
      break;
  }
  return err.xml_invalid;
}

const std::string& err_text(const ErrMsg& err, const velm_wml::WmlError& error) noexcept {
  switch (error.kind) {
    case velm_wml::WmlErrorKind::Xml:
      // Passed on to the XML overload, so a document nested too deeply is still called too complex
      // rather than invalid.
      return err_text(err, error.xml.kind);
    case velm_wml::WmlErrorKind::NotWmlDocument:
      return err.zip_broken;
    case velm_wml::WmlErrorKind::Mce:
      break;
  }
  return err.xml_invalid;
}

std::string format_error_detail(const SaveFailure& failure, const Strings& strings) {
  const std::string* template_text = &strings.save.failed;
  // The starting values serve both staging failures unchanged. The other kinds replace one of the
  // two: the detail for package and verify failures, the template for Overwrite, whose own text
  // can say where the full copy is.
  std::string_view detail = failure.own_text;
  switch (failure.kind) {
    case SaveErrorKind::Build:
    case SaveErrorKind::ReadBack:
    case SaveErrorKind::VerifyPartMissing:
      detail = err_text(strings.err, failure.package);
      break;
    case SaveErrorKind::VerifyMismatch:
    case SaveErrorKind::VerifyNamespace:
      detail = strings.err.save_refused;
      break;
    case SaveErrorKind::Staging:
    case SaveErrorKind::StagingNameTaken:
      break;
    case SaveErrorKind::Overwrite:
      template_text = &strings.save.failed_after_overwrite;
      break;
  }
  return fill_template(*template_text, {{"detail", detail}});
}

std::string format_error_detail(const SaveFailure& failure) {
  return format_error_detail(failure, strings_for(current_lang()));
}

std::string sheet_save_error_text(SheetSaveErrorKind kind, std::string_view text) {
  switch (kind) {
    case SheetSaveErrorKind::Rebuild:
      return fmt::format("cannot rebuild the workbook: {}", text);
    case SheetSaveErrorKind::ReadBackWrong:
      return fmt::format("the workbook just built reads back wrong: {}", text);
    case SheetSaveErrorKind::StagedWrite:
      break;
  }
  // A staged-write failure arrives with its complete sentence, so no prefix is added.
  return std::string(text);
}

}  // namespace viewer::i18n
