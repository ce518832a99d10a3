#pragma once
// The options of `--ui-png` read from the command line into the request the
// UI-state renderer takes: a value that does not parse keeps its default.

#include <string>

#include "viewer/lib/flags.hpp"
#include "viewer/lib/run.hpp"
#include "viewer/oracles/ui_oracle/ui_png.hpp"

namespace viewer::lib {

// The UI scale of `--scale`: a finite number above 0, else 1.
float ui_scale_arg(Args args);

// Every option of the request, `out` the output path; `--app` defaults to
// the kind of program run.
ui_oracle::UiPngOptions ui_png_options(Args args, std::string out, AppKind kind);

}  // namespace viewer::lib
