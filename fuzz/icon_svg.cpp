// deps: dozu-du
// The icon reader on arbitrary text: the SVG element walk, the view-box and
// path-data readers and the outline builder must refuse or accept without
// crashing, and an accepted outline must be finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dozu_du/icon.hpp"
#include "dozu_du/svg_path.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)dozu_du::parse_svg_path(text);
  (void)dozu_du::parse_view_box(text);
  if (const auto svg = dozu_du::read_icon_svg(text)) {
    if (const auto path = dozu_du::icon_path_from_svg(svg->d, svg->view_box)) {
      for (const dozu_du::PathPoint& p : path->points()) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
      }
    }
  }
  if (const auto path = dozu_du::icon_path_from_svg(text, {0, 0, 24, 24})) {
    if (path->verbs().size() < 2) std::abort();
  }
  return 0;
}
