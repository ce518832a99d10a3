#pragma once
// A compact rendering of formula syntax trees for tests, fuzzing and
// messages: Add(Number(1.0), Ref(A1)). Nothing a user sees is built from it.

#include <string>

#include "zuzi_dez/calc/parser.hpp"

namespace zuzi_dez::calc {

std::string expr_debug_text(const Expr& expr);

}  // namespace zuzi_dez::calc
