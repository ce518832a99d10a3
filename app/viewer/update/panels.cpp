/*
 * Decides which update panel is on screen and what a press or key does to it. One panel is shown
 * and at most one waits in the queue; closing the shown one brings up the waiting one. An offer is
 * built from the Ready status and leads either to confirm_install or to a snooze, while the panel
 * about the running version comes from the notes built in here. All of it works on the shared
 * UpdateState, so a press is judged by both the panel and the current status.
 */
#include <array>

#include <nlohmann/json.hpp>

#include "app_state/journal.hpp"
#include "viewer/settings/settings.hpp"
#include "viewer/update/download.hpp"
#include "viewer/update/update_state.hpp"

namespace viewer::update {

namespace {

// Adjacent literals are joined, and only a comma ends a note. A forgotten comma merges two notes
// and leaves the last element empty without a compile error, because the array size is fixed at 7.
constexpr std::array<std::string_view, 7> kNotesEn = {
    "Fixed a crash when opening certain .xlsx files: a colour tag containing a multi-byte character (an "
    "accented "
    "letter, for example) stopped the app while reading the file. If a file would not open in the previous "
    "build, "
    "try it again.",
    "Saving .xlsx is checked more strictly: before the original file is touched, the freshly built bytes are "
    "read "
    "back and compared CELL BY CELL against what is on screen; a single mismatch aborts the save rather than "
    "overwriting.",
    "Cells containing characters that cannot legally be stored are now refused as you type, instead of "
    "producing a "
    "file Excel refuses to open.",
    "Scrollbars: correct size on Retina displays (they were half-width), and they no longer fade out just "
    "before "
    "you can click — moving the pointer to the edge brings them back, and they stay while the pointer rests "
    "there.",
    "Save As in Velm Sheet now offers the Excel format; on Windows and Linux it previously showed a Word "
    "filter and "
    "could produce names like `bang-luong.docx.xlsx`.",
    "More of the interface is themeable: docked panels and floating panels are now separate properties, and "
    "text "
    "fields and buttons follow the control colours.",
    "The right-hand panel in Velm Sheet uses the docked-panel background colour.",
};

// The same notes in the same order as the English list; an entry added to one needs its
// counterpart here and the new size in both.
constexpr std::array<std::string_view, 7> kNotesVi = {
    "Sửa lỗi khiến ứng dụng thoát đột ngột khi mở một số tệp .xlsx: thẻ màu trong tệp chứa ký tự nhiều byte "
    "(ví dụ "
    "chữ có dấu) làm chương trình dừng ngay lúc đọc. Nếu bạn có tệp mở không được ở bản trước, hãy thử lại.",
    "Lưu .xlsx kiểm kỹ hơn: trước khi chạm vào tệp gốc, bản vừa dựng được đọc lại và so TỪNG Ô với thứ đang "
    "có trên "
    "màn hình; lệch một ô là dừng, không ghi đè.",
    "Ô có ký tự đặc biệt không hợp lệ nay bị từ chối ngay lúc gõ, thay vì lưu ra tệp mà Excel không mở được.",
    "Thanh cuộn: kích thước đúng trên màn hình Retina (trước đây mảnh bằng nửa), và không còn biến mất ngay "
    "trước "
    "khi bạn kịp bấm — đưa chuột tới mép là nó hiện lại, kể cả khi bạn để yên chuột ở đó.",
    "Lưu thành trong Velm Sheet nay hiện đúng định dạng Excel; trước đây trên Windows và Linux nó hiện bộ "
    "lọc Word "
    "và có thể tạo tên tệp kiểu `bang-luong.docx.xlsx`.",
    "Màu giao diện chỉnh được nhiều chỗ hơn: khung bên và bảng nổi tách thành hai thuộc tính riêng, ô nhập "
    "và nút "
    "theo bộ màu điều khiển.",
    "Khung bên phải của Velm Sheet dùng đúng màu nền của khung neo.",
};

// Compares the version text alone, so an offer whose notes have changed still counts as the same
// one.
bool is_offer_for(const std::optional<UpdatePanel>& shown, const std::string& version) {
  const auto* offer = shown ? std::get_if<panel::Offer>(&*shown) : nullptr;
  return offer != nullptr && offer->version == version;
}

// The queued panel, if any, takes the shown one's place.
void close_panel(UpdateState& state, UpdateHost& host) {
  state.update_panel = std::move(state.queued_panel);
  // Moving out of an optional does not empty it; without this the panel would come back at the
  // next close.
  state.queued_panel.reset();
  host.request_redraw();
}

}  // namespace

// The spans refer to constants that last as long as the program. Every language other than English
// gets the Vietnamese list.
std::span<const std::string_view> builtin_release_notes(i18n::Lang lang) {
  return lang == i18n::Lang::En ? std::span<const std::string_view>(kNotesEn)
                                : std::span<const std::string_view>(kNotesVi);
}

// Safe to call repeatedly for one version, since an offer already shown or queued is not added
// again. An offer for another version replaces the queued panel, so only the latest one waits.
void show_update_panel(UpdateState& state, UpdateHost& host) {
  const auto* ready = std::get_if<status::Ready>(&state.status);
  if (ready == nullptr) return;
  // English needs a non-empty English list; otherwise the Vietnamese notes are shown even to an
  // English user. There is no fallback the other way.
  const bool english = host.lang() == i18n::Lang::En && !ready->info.notes_en.empty();
  panel::Offer offer{version_text(ready->info.version),
                     english ? ready->info.notes_en : ready->info.notes_vi};
  if (is_offer_for(state.update_panel, offer.version) || is_offer_for(state.queued_panel, offer.version))
    return;
  if (!state.update_panel) {
    // Needed only when the panel appears now; a queued one is not prepared here.
    host.prepare_panel();
    state.update_panel = std::move(offer);
    host.request_redraw();
  } else {
    state.queued_panel = std::move(offer);
  }
}

// Dismisses whatever panel is shown, and only an offer with a Ready status turns into a snooze. An
// About or What's New panel is simply closed.
void snooze_update(UpdateState& state, UpdateHost& host) {
  // An installation under way cannot be dismissed; its panel is closed by the install flow.
  if (state.update_panel && std::holds_alternative<panel::Installing>(*state.update_panel)) return;
  if (state.update_panel && std::holds_alternative<panel::Offer>(*state.update_panel)) {
    if (const auto* ready = std::get_if<status::Ready>(&state.status)) {
      // Copied before the next line replaces the status that `ready` points into.
      const Version version = ready->info.version;
      state.status = status::Snoozed{version};
      settings::Settings saved = settings::load_ui_settings();
      const std::uint64_t now = host.unix_now();
      // The snooze names its version along with its end, counted in seconds from the host's clock.
      saved.update_snooze = settings::Snooze{version_text(version), now + kSnoozeSeconds};
      settings::settings_json(saved);
    }
  }
  close_panel(state, host);
}

// A press on the secondary button and one outside the panel mean the same. The primary button
// depends on the panel: it starts the installation for a ready offer, does nothing while
// installing and closes any other panel.
void update_panel_press(UpdateState& state, UpdateHost& host, PanelPress press) {
  if (!state.update_panel) return;
  switch (press) {
    case PanelPress::Inside:
      return;
    case PanelPress::Secondary:
    case PanelPress::Outside:
      snooze_update(state, host);
      return;
    case PanelPress::Primary:
      break;
  }
  if (std::holds_alternative<panel::Installing>(*state.update_panel)) return;
  // The status is asked too, because it may have moved on while the offer stayed visible; such an
  // offer is just closed, without a snooze.
  if (std::holds_alternative<panel::Offer>(*state.update_panel) &&
      std::holds_alternative<status::Ready>(state.status)) {
    confirm_install(state, host);
    return;
  }
  // Read before closing, which puts the queued panel or none in this one's place.
  const bool about = std::holds_alternative<panel::About>(*state.update_panel);
  close_panel(state, host);
  if (about) check_for_updates_now(state, host);
}

// Gives true for every key while a panel is up, whether or not the key did anything, so a caller
// can keep it from the document behind. Escape during an installation is taken as well, without
// effect.
bool update_panel_key(UpdateState& state, UpdateHost& host, bool escape) {
  if (!state.update_panel) return false;
  if (escape) snooze_update(state, host);
  return true;
}

// Takes the place of a shown panel without queueing it; a panel already waiting stays in the
// queue.
void whats_new_notes(UpdateState& state, UpdateHost& host) {
  panel::WhatsNew shown{std::string(running_version_text()), {}, 0};
  for (const auto note : builtin_release_notes(host.lang())) shown.notes.emplace_back(note);
  host.prepare_panel();
  state.update_panel = std::move(shown);
  host.request_redraw();
}

void check_whats_new(UpdateState& state, UpdateHost& host) {
  // Returns before anything is marked, so a later call still does the work once the probe is over.
  if (state.probe_running) return;
  if (!state.first_frame_at) state.first_frame_at = host.monotonic_now();
  if (state.whats_new_done) return;
  // Set before the work, so later frames return early whatever the outcome.
  state.whats_new_done = true;

  const Version running = running_version();
  // The test is true only for names that parse as a version above the running one. With 1.4.0
  // running, "1.5.0" passes, while "1.4.0" and a name that is no version do not.
  tidy_updates_folder([&](std::string_view name) {
    const auto version = parse_version(name);
    return version && *version > running;
  });

  if (settings::load_ui_settings().last_seen_version == running_version_text()) return;
  settings::Settings saved = settings::load_ui_settings();
  // Taken before the field is overwritten, since the journal event needs the old value.
  const std::optional<std::string> previous = saved.last_seen_version;
  saved.last_seen_version = std::string(running_version_text());
  settings::settings_json(saved);
  // With no earlier version there is nothing to compare with, as on a first start, so neither the
  // event nor the panel follows. A step back to an older version does count as a change.
  if (!previous) return;
  app_state::log_event("update_whats_new_shown",
                       nlohmann::json{{"from", *previous}, {"to", std::string(running_version_text())}});
  whats_new_notes(state, host);
}

}  // namespace viewer::update
