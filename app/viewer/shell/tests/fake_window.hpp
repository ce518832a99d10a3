/*
 * Stands in for a real window behind WindowPort, so shell code can run without a display. What the
 * code asks for is counted or kept in public fields for the test to read, and what it queries is
 * answered from values the test supplied.
 */
#pragma once
// A window that records what the handlers asked of it.

#include <string>
#include <utility>
#include <vector>

#include "viewer/shell/app_state.hpp"

namespace viewer::shell {

class FakeWindow final : public WindowPort {
 public:
  FakeWindow(std::uint32_t width, std::uint32_t height, float scale)
      : width_(width), height_(height), scale_(scale) {}
  void request_redraw() override { ++redraws; }
  std::pair<std::uint32_t, std::uint32_t> inner_size() const override { return {width_, height_}; }
  float scale_factor() const override { return scale_; }
  void set_title(std::string_view title) override { this->title = std::string(title); }
  void set_cursor(std::uint8_t shape) override { cursors.push_back(shape); }
  // Not part of WindowPort: a test calls it to play the part of a window whose size has changed.
  void set_size(std::uint32_t width, std::uint32_t height) {
    width_ = width;
    height_ = height;
  }
  std::vector<MonitorArea> monitors() const override { return monitor_list; }
  void set_outer_position(std::int32_t x, std::int32_t y) override { moves.emplace_back(x, y); }
  // The request is recorded in both modes. With applies_size_at_once set, inner_size already gives
  // the new size on return; otherwise the result is false and the old size stays until set_size is
  // called.
  bool request_inner_size(std::uint32_t width, std::uint32_t height) override {
    size_requests.emplace_back(width, height);
    if (applies_size_at_once) set_size(width, height);
    return applies_size_at_once;
  }

  int redraws = 0;
  std::vector<std::uint8_t> cursors;
  std::string title;
  std::vector<MonitorArea> monitor_list;
  std::vector<std::pair<std::int32_t, std::int32_t>> moves;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> size_requests;
  bool applies_size_at_once = false;

 private:
  std::uint32_t width_;
  std::uint32_t height_;
  float scale_;
};

}  // namespace viewer::shell
