#pragma once
// Opens an archive a test expects to be sound; a refusal fails the test with
// the error's text and gives an empty archive.

#include <gtest/gtest.h>

#include <string>

#include "velm_opc/raw.hpp"
#include "zip_builder.hpp"

namespace velm_opc::testing {

inline ZipArchive open_ok(const std::string& bytes) {
  auto archive = open_zip(to_bytes(bytes));
  if (!archive) ADD_FAILURE() << display(archive.error());
  return archive ? std::move(*archive) : ZipArchive{};
}

}  // namespace velm_opc::testing
