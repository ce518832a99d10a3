/*
 * Connects the window's frames to the presentation diagnostics. The record made with the window is
 * fed a sample after each redraw, while resize lines are appended on their own, without that
 * record.
 */
#include "viewer/shell/present_diag.hpp"

#include <chrono>

#include "app_state/state_dir.hpp"
#include "viewer/cli.hpp"
#include "viewer/present/gpu_presenter.hpp"

namespace viewer::shell {

void open_present_diag(WindowFrame& frame, Instant now) {
  const bool on = present::diag_switched_on();
  // The record takes presenter_line as it stands now, so that line must be filled in before this
  // call.
  frame.present_diag =
      present::present_diag_new(frame.presenter_line, on, on ? app_state::state_dir() : std::nullopt, now);
}

void diag_after_redraw(WindowFrame& frame, const std::optional<RelayoutTime>& relayout, double frame_ms,
                       Instant now) {
  // Without a writer the sample is never built, so the GPU figures are not queried either.
  if (!frame.present_diag || !frame.present_diag->writer) return;
  present::FrameSample sample{.frame_ms = frame_ms};
  if (relayout) {
    sample.relayout_ms = relayout->ms;
    sample.relayout_reset = relayout->pages_changed;
  }
  if (frame.presenter && frame.presenter->kind == present::PresentKind::Gpu && frame.presenter->gpu) {
    sample.gpu = present::gpu_memory_figures(*frame.presenter->gpu);
  }
  present::diag_frame(*frame.present_diag, sample, kVersion, now, &present::resident_set_mb);
}

void diag_resize_frame(const present::ResizeFrameMark& mark, const present::Presented& presented) {
  // A mark without a kind belongs to a frame outside a resize and writes nothing.
  if (!mark.kind || !present::diag_switched_on()) return;
  present::diag_log_append(mark, presented.gpu_composed, presented.uploaded, true, app_state::state_dir());
}

}  // namespace viewer::shell
