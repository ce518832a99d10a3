/*
 * Holds the help text in two languages and a sorted list of flags against which arguments that
 * begin with a dash are checked. The functions only inspect arguments or return text; printing and
 * the exit status are left to the caller. Which arguments are values is decided by
 * is_window_value_flag, the same rule that the launch options use to find the document, so a file
 * name accepted there after `--file` is not refused here as an option.
 */
#include "viewer/cli/usage.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "viewer/cli/launch_options.hpp"

namespace viewer::cli {

namespace {

// Every flag some mode of the program reads (the window, the tools and the
// verification modes with their own options), sorted. Modes look their flags
// up by name and ignore the rest, so without this list a mistyped option
// would silently open a window instead.
constexpr auto kProgramFlags = std::to_array<std::string_view>({
    "--app",
    "--bench-para",
    "--bench-type",
    "--cell-doc",
    "--check",
    "--combo",
    "--context-menu",
    "--count-cuts",
    "--cpu-present",
    "--dark-paper",
    "--defaults-emit",
    "--defaults-oracle",
    "--derive-theme",
    "--dialog",
    "--dpi",
    "--drag",
    "--dump",
    "--edge-tol",
    "--features",
    "--file",
    "--find-doc",
    "--find-oracle",
    "--find-panel",
    "--float-oracle",
    "--fmt-emit",
    "--fmt-oracle",
    "--gate",
    "--gpu-probe-init",
    "--h",
    "--help",
    "--icon-sheet",
    "--incr-oracle",
    "--kind",
    "--lang",
    "--menu",
    "--menu-in-window",
    "--min-pass",
    "--min-text",
    "--min-x",
    "--mode",
    "--n",
    "--num-oracle",
    "--o5",
    "--only",
    "--ops",
    "--page",
    "--panel",
    "--paper",
    "--para-border-oracle",
    "--perf-probe",
    "--png",
    "--recent-menu",
    "--recent-n",
    "--recovered-n",
    "--root",
    "--ruler",
    "--ruler-oracle",
    "--save-emit",
    "--save-oracle",
    "--scale",
    "--screen",
    "--scroller",
    "--seconds",
    "--sel-oracle",
    "--sheet",
    "--sheet-edit-oracle",
    "--sheet-open-oracle",
    "--sheet-save-probe",
    "--sidebar",
    "--strict",
    "--theme",
    "--toast",
    "--tol",
    "--tooltip",
    "--type",
    "--type-para",
    "--ui-oracle",
    "--ui-png",
    "--version",
    "--w",
    "--widget-sheet",
    "--with-checkbox",
    "--with-hf",
    "--with-margins",
    "--with-numbering",
    "--with-table",
    "--with-table-ops",
    "--with-tabs",
    "--workers",
    "--zoom",
    "-V",
    "-h",
});
// The lookup below is a binary search, which can miss entries in an unsorted list, so a flag added
// out of place stops the build. The order is by character code: a name comes before its own
// extensions ("--menu" before "--menu-in-window"), the double-dash names come before "-V", and
// capitals come before small letters, so "-V" precedes "-h".
static_assert(std::ranges::is_sorted(kProgramFlags));

// Compares the whole argument, so a joined value such as `--file=a.docx` is not known although
// `--file` is.
bool known_flag(std::string_view arg) { return std::ranges::binary_search(kProgramFlags, arg); }

// Describes only the options meant for users; the list above holds many more. The Vietnamese text
// below has the same layout and has to be changed together with this one, and the option names
// stay untranslated in both.
constexpr std::string_view kUsageEn =
    "Usage: velm-office [OPTION]... [FILE]\n"
    "Opens FILE, a .docx document or an .xlsx workbook, in a window; without FILE\n"
    "the start screen shows.\n"
    "\n"
    "  --file FILE        the file to open (in place of FILE)\n"
    "  --theme FILE       interface colours from a theme file\n"
    "  --scroller STYLE   scroll bars: overlay or legacy (default: the system's)\n"
    "  --cpu-present      draw the window without the GPU\n"
    "  -V, --version      print the version and exit\n"
    "  -h, --help         print this help and exit\n"
    "\n"
    "Tools that open no window:\n"
    "  --png OUT.png --file FILE [--page N] [--dpi N]\n"
    "                     render one page of a document to a PNG image\n"
    "  --derive-theme '#RRGGBB' OUT.toml\n"
    "                     derive a light and a dark theme from one accent colour\n"
    "\n"
    "A tool that opens its own window:\n"
    "  --perf-probe SCENARIO FILE [--seconds N] [--check]\n"
    "                     measure the window (scroll, type, zoom, menu, home,\n"
    "                     resize, startup, calib-sleep50); --check compares\n"
    "                     every frame with one painted whole\n"
    "\n"
    "A window needs a display: DISPLAY or WAYLAND_DISPLAY must name one.\n"
    "Exit status: 0 on success, 1 on a usage error or when no window can be shown.\n";

// Says the same as the English text, line for line; a new option needs its entry in both.
constexpr std::string_view kUsageVi =
    "Cách dùng: velm-office [TÙY CHỌN]... [FILE]\n"
    "Mở FILE, tài liệu .docx hoặc sổ tính .xlsx, trong một cửa sổ; không có FILE\n"
    "thì hiện màn hình bắt đầu.\n"
    "\n"
    "  --file FILE        file cần mở (thay cho FILE)\n"
    "  --theme FILE       màu giao diện lấy từ file chủ đề\n"
    "  --scroller KIỂU    thanh cuộn: overlay hoặc legacy (mặc định: theo hệ điều hành)\n"
    "  --cpu-present      vẽ cửa sổ không dùng GPU\n"
    "  -V, --version      in phiên bản rồi thoát\n"
    "  -h, --help         in hướng dẫn này rồi thoát\n"
    "\n"
    "Công cụ không mở cửa sổ:\n"
    "  --png OUT.png --file FILE [--page N] [--dpi N]\n"
    "                     vẽ một trang tài liệu ra ảnh PNG\n"
    "  --derive-theme '#RRGGBB' OUT.toml\n"
    "                     dựng chủ đề sáng và tối từ một màu nhấn\n"
    "\n"
    "Công cụ tự mở cửa sổ của mình:\n"
    "  --perf-probe KỊCH-BẢN FILE [--seconds N] [--check]\n"
    "                     đo cửa sổ (scroll, type, zoom, menu, home,\n"
    "                     resize, startup, calib-sleep50); --check so từng\n"
    "                     khung với khung vẽ lại toàn bộ\n"
    "\n"
    "Cửa sổ cần màn hình: DISPLAY hoặc WAYLAND_DISPLAY phải chỉ tới một màn hình.\n"
    "Mã thoát: 0 khi thành công, 1 khi dùng sai hoặc không hiện được cửa sổ.\n";

}  // namespace

// Looks at every argument without asking whether it is the value of another flag, so `--file -h`
// is also a request for help.
bool help_requested(std::span<const std::string> args) {
  return std::ranges::any_of(args, [](const std::string& arg) { return arg == "-h" || arg == "--help"; });
}

// Any language other than English gets the Vietnamese text. The string is a copy, so the caller
// may keep or extend it.
std::string usage_text(i18n::Lang lang) { return std::string(lang == i18n::Lang::En ? kUsageEn : kUsageVi); }

// Stops at the first offender: for `a.docx --x --y` the answer is "--x". Nothing is said about
// whether known flags have their values or fit together; that is left to the mode that reads them.
std::optional<std::string> unknown_option(std::span<const std::string> args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The value of a window option may begin with a dash, as in `--file -odd.docx`. This test has
    // to come before the next one, which would refuse such a name.
    if (i > 0 && is_window_value_flag(args[i - 1])) continue;
    // Arguments without a leading dash, the empty one included, are file names or values and pass.
    // A lone "-" does begin with a dash and is not in the list, so it is refused.
    if (arg.starts_with('-') && !known_flag(arg)) return arg;
  }
  return std::nullopt;
}

// The option is repeated exactly as typed, so the user can spot the slip.
std::string unknown_option_text(std::string_view option, i18n::Lang lang) {
  if (lang == i18n::Lang::En) {
    return fmt::format("velm-office: unknown option {}\nTry 'velm-office --help' for the options.\n", option);
  }
  return fmt::format("velm-office: tùy chọn không rõ {}\nXem 'velm-office --help' để biết các tùy chọn.\n",
                     option);
}

}  // namespace viewer::cli
