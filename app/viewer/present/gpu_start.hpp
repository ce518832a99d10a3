#pragma once
// `--gpu-probe-init`: the GPU presenter's start-up steps timed one by one on a
// hidden window, then one frame rendered offscreen; one JSON line per stage
// and a total line on standard output.

#include <cstdint>

struct SDL_Window;

namespace viewer::present {

// The probe over a window; 0 when all six stages succeeded, else 1.
int gpu_probe_init(SDL_Window* window);

// The whole run: SDL's video, a hidden 1 × 1 window, the probe; the exit code.
int run_gpu_probe_init();

// The process's resident memory in bytes; 0 when it cannot be read.
std::uint64_t resident_bytes();

}  // namespace viewer::present

#include <expected>
#include <string>

#include "viewer/present/present_error.hpp"
#include "viewer/present/presenter.hpp"

namespace viewer::present {

// Whether a new window tries the GPU: never with `--cpu-present`; with the
// saved renderer choice "gpu", or VELM_FORCE_GPU exactly "1".
bool gpu_wanted(bool cpu_present_flag, bool renderer_pref_gpu);

// The presenter of a new window: the GPU one when wanted and it starts,
// else the CPU one; the journal's "presenter_init" says which and why. An
// error (already said on standard error) when neither can be built.
std::expected<Presenter, PresentError> choose_presenter(SDL_Window* window, bool cpu_present_flag,
                                                        bool renderer_pref_gpu);

}  // namespace viewer::present
