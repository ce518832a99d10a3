/*
 * Formats each draw command as one line of text by visiting the DrawCmd variant, and a whole frame
 * as a list of such lines in push order. Floats print in their shortest form, so 16.0f appears as
 * 16. baseline_in stands apart and computes where a text run should sit.
 */
#pragma once
// Short text forms of draw commands, so that the widget tests can state the
// exact command sequence a widget pushes as a readable table.

#include <fmt/format.h>

#include <string>
#include <vector>

#include "dozu_du/frame.hpp"

namespace dozu_du::testing {

inline std::string rect_short(const Rect& r) { return fmt::format("[{} {} {} {}]", r.x0, r.y0, r.x1, r.y1); }

// Alpha is left out, so colours that differ only in alpha give the same text.
inline std::string colour_short(const std::optional<Rgba>& c) {
  return c ? fmt::format("#{:02X}{:02X}{:02X}", c->r, c->g, c->b) : std::string("none");
}

// std::visit needs an overload for every alternative of the variant, so a new command type fails
// to compile until it gets one here.
inline std::string command_text(const DrawCmd& command) {
  struct Visitor {
    std::string operator()(const cmd::Rect& c) const {
      return fmt::format("Rect {} {} r={}", rect_short(c.r), token_name(c.fill), c.radius);
    }
    std::string operator()(const cmd::Border& c) const {
      return fmt::format("Border {} {} w={} r={}", rect_short(c.r), token_name(c.col), c.w, c.radius);
    }
    std::string operator()(const cmd::Swatch& c) const {
      // The suffix brings its own leading space, so an unselected swatch leaves no trailing blank.
      return fmt::format("Swatch {} {}{}", rect_short(c.r), colour_short(c.rgb),
                         c.selected ? " selected" : "");
    }
    std::string operator()(const cmd::StateLayer& c) const {
      // Indexed by the numeric value of the state, so the names must stay in the order of the
      // enumerators.
      static constexpr const char* kStates[] = {"Hover", "Focus", "Pressed", "Dragged"};
      return fmt::format("StateLayer {} {} {} r={}", rect_short(c.r), token_name(c.on),
                         kStates[static_cast<int>(c.state)], c.radius);
    }
    std::string operator()(const cmd::Text& c) const {
      // The role prints as its number, so renumbering that enum changes the expected strings.
      return fmt::format("Text ({} {}) '{}' {} role={}", c.at.x, c.at.y, c.s, token_name(c.col),
                         static_cast<int>(c.role));
    }
    std::string operator()(const cmd::DottedRule& c) const {
      return fmt::format("DottedRule {} {}", rect_short(c.r), token_name(c.col));
    }
    std::string operator()(const cmd::Icon& c) const {
      return fmt::format("Icon {} {} {}", rect_short(c.r), icon_name(c.icon), token_name(c.col));
    }
    std::string operator()(const cmd::Shadow& c) const {
      return fmt::format("Shadow {} r={}", rect_short(c.r), c.radius);
    }
    std::string operator()(const cmd::FocusRing& c) const {
      return fmt::format("FocusRing {}", rect_short(c.r));
    }
    std::string operator()(const cmd::DocText& c) const {
      return fmt::format("DocText ({} {}) '{}' {}", c.at.x, c.at.y, c.s, colour_short(c.rgb));
    }
    std::string operator()(const cmd::DocRect& c) const {
      return fmt::format("DocRect {} {}", rect_short(c.r), colour_short(c.rgb));
    }
  };
  return std::visit(Visitor{}, command);
}

inline std::vector<std::string> commands_text(const Frame& frame) {
  std::vector<std::string> out;
  for (const DrawCmd& c : frame.commands) out.push_back(command_text(c));
  return out;
}

// The baseline `frame_push_text` gives a run in a rectangle.
inline float baseline_in(const Rect& r, TextStyle style, const TextMeasure& m) {
  // Centres the font height in the rectangle, then goes down by the ascent: height 36, font 16 and
  // ascent 12 put the baseline 10 + 12 = 22 below the top.
  return r.y0 + (r.height() - m.ui_font_px(style)) / 2.0f + m.ui_ascent_px(style);
}

}  // namespace dozu_du::testing
