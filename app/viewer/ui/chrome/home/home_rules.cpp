/*
 * Works out sizes and wording for the home screen, the preferences rows and the update panel
 * without touching a frame. Callers pass in the scale, measured widths and view data and get back
 * plain numbers, strings or a model to paint. Nothing is kept between calls, so the painters can
 * ask again for each frame. The heights computed here repeat the gaps and rows of the start page
 * and have to change together with it.
 */
#include <algorithm>
#include <cmath>

#include <velm_base/text_repair.hpp>
#include <velm_base/utf8.hpp>
#include <velm_base/utf8_boundary.hpp>

#include "viewer/i18n/format.hpp"
#include "viewer/ui/chrome/home/home_view.hpp"
#include "viewer/ui/colour_rows.hpp"

namespace viewer::ui {

namespace {

// The length of the text before its first Unicode white space.
std::size_t first_word_length(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size()) {
    const auto scalar = velm_base::decode_utf8_at(text, end);
    if (scalar && velm_base::is_unicode_white_space(scalar->value)) break;
    // A byte that does not decode counts as part of the word and is stepped over singly, so broken
    // text cannot stall the loop.
    end += scalar ? scalar->length : 1;
  }
  return end;
}

// The first `count` characters of a UTF-8 text.
std::string_view take_chars(std::string_view text, std::size_t count) {
  // Each step takes one byte and the continuation bytes after it, so the cut does not fall inside
  // a sequence; a two-byte letter counts as one.
  std::size_t at = 0;
  for (std::size_t n = 0; at < text.size() && n < count; ++n) {
    ++at;
    while (at < text.size() && velm_base::is_utf8_continuation(text[at])) ++at;
  }
  return text.substr(0, at);
}

}  // namespace

float home_sidebar_width(float window_width, float s) {
  // The page needs 320 beside the bar's 240, so below 560 at scale 1 the bar goes away completely
  // instead of getting narrower.
  if (window_width < 240.0f * s + 320.0f * s) return 0.0f;
  return std::min(240.0f * s, window_width);
}

// Three cases, from roomy to tight: both sections in full, both at their minimum plus a share of
// the rest, or the recent files first and the drafts with what remains.
SectionHeights share_home_height(float available, std::size_t drafts, std::size_t recent, float s) {
  const float f = s * 280.0f / 15.0f;
  const float row = 20.0f * s + f;
  const float title = 24.0f * s + s * 336.0f / 15.0f + 8.0f * s;
  const auto rows = [&](std::size_t n) {
    // One rule of thickness s lies between neighbouring rows, so n rows have n - 1 of them; the
    // zero case keeps n - 1 from wrapping around.
    return n == 0 ? 0.0f : static_cast<float>(n) * row + static_cast<float>(n - 1) * s;
  };
  const auto drafts_of = [&](std::size_t n) { return n == 0 ? 0.0f : rows(n) + title + s * 252.0f / 15.0f; };
  // An empty recent list still needs its title and one row for the message. Otherwise that row is
  // the column header, followed by a rule and the files.
  const auto recent_of = [&](std::size_t n) { return n == 0 ? title + row : title + row + s + rows(n); };
  const float drafts_full = drafts_of(drafts);
  // The minimum is two rows, or fewer when the list is shorter.
  const float drafts_min = drafts_of(std::min<std::size_t>(drafts, 2));
  const float recent_full = recent_of(recent);
  const float recent_min = recent_of(std::min<std::size_t>(recent, 2));
  if (available >= drafts_full + recent_full) return {drafts_full, recent_full};
  if (available >= drafts_min + recent_min) {
    const float rest = available - drafts_min - recent_min;
    const float drafts_lack = drafts_full - drafts_min;
    const float recent_lack = recent_full - recent_min;
    const float lack = drafts_lack + recent_lack;
    if (lack <= 0.0f) return {drafts_min, recent_min};
    // The rest is split by what each section lacks: with 100 and 300 lacking and 200 to give, they
    // get 50 and 150 on top of their minimum.
    return {drafts_min + rest * drafts_lack / lack, recent_min + rest * recent_lack / lack};
  }
  const float recent_height = std::min(available, recent_min);
  // With 200 available at scale 1 and at least two rows in both lists, the recent files take 172.4
  // and the drafts get 27.6. The painter skips drafts with a height of zero.
  return {std::min(drafts_min, std::max(available - recent_height, 0.0f)), recent_height};
}

std::size_t visible_list_rows(float height, float row, float s) {
  // Written as negated comparisons so that NaN also ends here and does not reach the conversion to
  // an integer.
  if (!(height > 0.0f) || !(row + s > 0.0f)) return 0;
  // The last row has no rule below it, hence the added s: rows of 39 with s = 1 fit three times
  // into 119, as 120 / 40. The 0.001 keeps an exact fit from being rounded down.
  return static_cast<std::size_t>(std::floor((height + s + 0.001f) / (row + s)));
}

// Splits at the last space before the middle byte, or else at the first one after it. "Delete
// report.txt now?" has 22 bytes, so the search runs back from byte 10 to the space at 6 and gives
// "Delete" and "report.txt now?".
std::vector<std::string> confirm_body_lines(std::string_view body, float body_width, float max_width) {
  if (body_width <= max_width || body.find(' ') == std::string_view::npos) return {std::string(body)};
  const std::size_t middle = velm_base::utf8_sequence_start(body, body.size() / 2);
  std::size_t cut = body.size();
  // Without the test for zero, middle - 1 would wrap around and search the whole text.
  const std::size_t before = middle == 0 ? std::string_view::npos : body.rfind(' ', middle - 1);
  if (before != std::string_view::npos) {
    cut = before + 1;
  } else if (const std::size_t after = body.find(' ', middle); after != std::string_view::npos) {
    cut = after + 1;
  }
  return {std::string(velm_base::trim_trailing_unicode_white_space(body.substr(0, cut))),
          std::string(velm_base::trim_leading_unicode_white_space(body.substr(cut)))};
}

std::string update_note_line(std::string_view note) { return "• " + std::string(note); }

UpdatePanelModel update_panel_model(const UpdatePanelView& view, const i18n::Strings& strings,
                                    std::string_view app_version, std::optional<std::size_t> last_first) {
  const auto& u = strings.update;
  const auto bullet = update_note_line;
  UpdatePanelModel model;
  switch (view.kind) {
    case UpdatePanelView::Kind::Ready:
      model.title = i18n::fill_template(u.ready_title, {{"version", view.version}});
      for (std::size_t i = 0; i < std::min<std::size_t>(view.notes.size(), 5); ++i)
        model.body.push_back(bullet(view.notes[i]));
      // The ellipsis is a sixth line after five notes, which is why the capacity is 6. Notes that
      // wrap can use up those lines earlier.
      if (view.notes.size() > 5) model.body.emplace_back("…");
      model.primary = u.install_restart;
      model.secondary = u.later;
      model.capacity = 6;
      break;
    case UpdatePanelView::Kind::Installing:
      // Neither body nor labels are set, and the painter takes the missing primary label to mean
      // no buttons.
      model.title = i18n::fill_template(u.installing, {{"version", view.version}});
      model.capacity = 1;
      break;
    case UpdatePanelView::Kind::WhatsNew: {
      model.title = i18n::fill_template(u.whats_new_title, {{"version", view.version}});
      const std::size_t n = view.notes.size();
      // The wanted first note is limited so that the end of the list stays in view. Without a
      // measured limit each note counts as one line: 14 notes allow at most 4, so a wanted 9
      // becomes 4.
      const std::size_t first =
          std::min<std::size_t>(view.first, std::min(n, last_first.value_or(n > 10 ? n - 10 : 0)));
      for (std::size_t i = first; i < std::min(first + 10, n); ++i)
        model.body.push_back(bullet(view.notes[i]));
      model.primary = u.close;
      model.capacity = 10;
      break;
    }
    case UpdatePanelView::Kind::About:
      model.title = u.about_title;
      model.body.push_back(i18n::fill_template(u.about_version, {{"version", app_version}}));
      model.body.push_back(u.about_copyright);
      model.primary = u.check_now;
      model.secondary = u.close;
      model.capacity = 2;
      break;
  }
  return model;
}

std::string renderer_row_label(bool gpu, std::string_view label, std::string_view running_info, bool chosen,
                               const i18n::Strings& strings) {
  // Only the chosen renderer is the running one, so other rows, or an empty info text, get the
  // bare label.
  if (!chosen || running_info.empty()) return std::string(label);
  std::string info;
  const std::size_t backend = running_info.find("backend=");
  if (gpu && backend != std::string_view::npos) {
    // Skips the 8 characters of "backend=". From "backend=ABC x" the row shows "abc"; only ASCII
    // capitals are lowered and other bytes pass unchanged.
    std::string_view rest = running_info.substr(backend + 8);
    for (const char c : rest.substr(0, first_word_length(rest)))
      info.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  } else {
    const std::size_t end = running_info.find_first_of(" (");
    // Without a space or bracket `end` is npos and the whole text is taken.
    info = std::string(running_info.substr(0, end));
  }
  return i18n::fill_template(strings.prefs.renderer_selected_with_info,
                             {{"label", label}, {"info", take_chars(info, 12)}});
}

PrefRowText pref_row_text(dozu_du::DocDefaultsKind field, const settings::DocDefaultsPrefs& prefs,
                          i18n::Lang lang) {
  using dozu_du::DocDefaultsKind;
  const i18n::Strings& strings = i18n::strings_for(lang);
  const auto& p = strings.prefs;
  // A twip is 1/1440 inch, so this is 1440 / 2.54. A custom width of 11906 twips comes to about 21
  // cm.
  constexpr double kTwipsPerCm = 566.9291338582677;
  switch (field) {
    case DocDefaultsKind::Paper: {
      if (prefs.paper_custom) {
        const auto cm = [&](std::uint32_t twips) {
          return i18n::format_grouped_decimal(static_cast<float>(static_cast<double>(twips) / kTwipsPerCm),
                                              lang);
        };
        return {p.paper, i18n::fill_template(p.page_custom_dims, {{"w", cm((*prefs.paper_custom)[0])},
                                                                  {"h", cm((*prefs.paper_custom)[1])}})};
      }
      // The order has to follow the numbers parse_paper_choice returns; the limit of 4 keeps a
      // larger one inside the array.
      const std::string* labels[] = {&p.paper_a4, &p.paper_a5, &p.paper_a3, &p.paper_a2, &p.paper_letter};
      return {p.paper, *labels[std::min<std::size_t>(settings::parse_paper_choice(prefs.paper), 4)]};
    }
    case DocDefaultsKind::Orientation:
      return {p.orientation, prefs.landscape ? p.landscape : p.portrait};
    case DocDefaultsKind::Margins: {
      if (prefs.margins_custom) return {p.margins, p.margin_custom};
      const std::string* labels[] = {&p.margin_nd30, &p.margin_normal, &p.margin_narrow, &p.margin_moderate,
                                     &p.margin_wide};
      return {p.margins, *labels[std::min<std::size_t>(settings::parse_margins_choice(prefs.margins), 4)]};
    }
    case DocDefaultsKind::Font:
      return {p.font, prefs.font};
    case DocDefaultsKind::Size: {
      std::string value = i18n::format_grouped_int(static_cast<std::int64_t>(prefs.size_half_pt / 2), lang);
      // The size is stored in half points: 23 gives 11 from the integer division, and the odd half
      // adds ".5" in English or ",5" in the other languages.
      if (prefs.size_half_pt % 2 == 1) value += lang == i18n::Lang::En ? ".5" : ",5";
      return {p.size, value};
    }
    case DocDefaultsKind::LineSpacing: {
      const std::size_t choice = std::min<std::size_t>(settings::parse_line_spacing_choice(prefs.line),
                                                       settings::kLineSpacingPresets.size() - 1);
      return {p.line_spacing, i18n::format_grouped_decimal(
                                  static_cast<float>(settings::kLineSpacingPresets[choice].factor), lang)};
    }
    case DocDefaultsKind::FirstLine:
      return {p.first_line,
              prefs.first_line
                  ? i18n::fill_template(p.first_line_on, {{"cm", i18n::format_grouped_decimal(1.27f, lang)}})
                  : p.first_line_none};
    case DocDefaultsKind::HeadingFont:
      return {p.heading_font, prefs.heading_font.value_or(p.heading_font_word)};
    case DocDefaultsKind::HeadingColor:
      return {p.heading_color,
              prefs.heading_color ? swatch_color_name(strings, *prefs.heading_color) : p.heading_color_word};
    // The per-level kinds have no row text here and get the empty result below.
    case DocDefaultsKind::HeadingSize:
    case DocDefaultsKind::HeadingFontLevel:
    case DocDefaultsKind::HeadingColorLevel:
      break;
  }
  return {};
}

}  // namespace viewer::ui
