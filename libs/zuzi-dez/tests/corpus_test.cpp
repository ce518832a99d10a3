// Real workbooks made by other programs: every one loads, and its cells agree
// with an independent reader where one is installed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "support/openpyxl.hpp"
#include "velm_test_support/corpus.hpp"
#include "velm_test_support/files.hpp"
#include "zuzi_dez/xlsx.hpp"

namespace zuzi_dez {
namespace {

namespace fs = std::filesystem;

velm_opc::Bytes read_file(const fs::path& path) {
  const std::string bytes = velm_test_support::read_file(path);
  return velm_opc::Bytes(bytes.begin(), bytes.end());
}

// Every workbook loads; in shards so that they load in parallel.
class EveryWorkbookLoads : public ::testing::TestWithParam<int> {};

// Shard 2 takes files 2, 8, 14 and so on. The step of 6 must match the range in the instantiation
// below, or files would be left out or loaded twice.
TEST_P(EveryWorkbookLoads, Shard) {
  const auto files = velm_test_support::corpus_files("xlsx", {".xlsx"});
  if (files.empty()) GTEST_SKIP() << "no corpus";
  for (std::size_t i = static_cast<std::size_t>(GetParam()); i < files.size(); i += 6) {
    const auto& path = files[i];
    const auto workbook = load_workbook(read_file(path));
    EXPECT_TRUE(workbook.has_value())
        << path.filename() << ": " << (workbook ? "" : display(workbook.error()));
    if (workbook) {
      EXPECT_FALSE(workbook->sheets.empty()) << path.filename();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CorpusLoad, EveryWorkbookLoads, ::testing::Range(0, 6));

// A crash or an escaping exception is what fails here, besides a refusal without text. The printed
// lines record which way each file went.
TEST(CorpusLoad, HostileFilesAreRefusedOrLoadCleanly) {
  const auto files = velm_test_support::corpus_files("hostile", {".xlsx"});
  if (files.empty()) GTEST_SKIP() << "no corpus";
  for (const auto& path : files) {
    const auto workbook = load_workbook(read_file(path));
    // Either outcome is fine as long as it is a value; a refusal has a sentence.
    if (!workbook) {
      EXPECT_FALSE(display(workbook.error()).empty()) << path.filename();
      std::printf("%s: %s\n", path.filename().c_str(), display(workbook.error()).c_str());
    } else {
      std::printf("%s: loads, %zu sheets\n", path.filename().c_str(), workbook->sheets.size());
    }
  }
}

// The set holds views of the entry names, which works because the archive outlives the call.
// insert reports false in second when the name is already there.
bool has_duplicate_entries(const velm_opc::ZipArchive& archive) {
  std::set<std::string_view> names;
  for (const auto& entry : archive.entries) {
    if (!names.insert(entry.name).second) return true;
  }
  return false;
}

// The first cell of a merged area does not count as inside it, since that is the one that shows
// its content. For a merge of B2:C3, C3 gives true, while B2 and D3 give false.
bool inside_merge(const Worksheet& sheet, CellKey key) {
  for (const auto& [first, last] : sheet.merges) {
    if (key != first && key.row >= first.row && key.row <= last.row && key.col >= first.col &&
        key.col <= last.col) {
      return true;
    }
  }
  return false;
}

// The tolerance is relative: at 1e9 a difference of about 1 passes, but 0 against 1e-12 does not.
// The exact comparison comes first because two equal infinities differ by NaN, which would fail
// the second test.
bool same_number(double a, double b) {
  return a == b || std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b));
}

// Compares one cell with the independent reading; returns a complaint or "".
std::string compare_cell(const Workbook& workbook, const StoredCell& cell, const nlohmann::json& theirs) {
  // Texts are compared in place: one long shared string may fill many cells.
  static const std::string kNoText;
  const bool in_pool = cell.value.kind() == StoredValue::Kind::SharedString &&
                       cell.value.string_index() < workbook.pool.texts.size();
  // kNoText is a named static string so that the view has something lasting to point at; a
  // temporary string here would leave it dangling.
  const std::string_view pooled = in_pool ? workbook.pool.texts[cell.value.string_index()] : kNoText;
  // For a pooled text this carries only the kind, with an empty string as content. Read the text
  // through text_of, never from ours directly.
  const CellValue ours =
      in_pool ? CellValue::str({}) : resolve_stored_value(cell.value, workbook.pool).value();
  const auto text_of = [&]() -> std::string_view { return in_pool ? pooled : std::string_view(ours.text()); };
  // The value is checked by the kind the other reader reports, then the formula separately. A new
  // kind in the dump needs its own branch, because an unlisted one goes straight to the formula
  // check.
  const std::string kind = theirs.at("k");
  const auto& value = theirs.at("v");
  if (kind == "none") {
    // An empty text also passes for a cell the other reader reports as holding nothing.
    if (!ours.is_empty() && !(ours.is_str() && text_of().empty())) return "expected empty";
  } else if (kind == "num") {
    if (!ours.is_num() || !same_number(ours.number(), value.get<double>()))
      return "expected number " + value.dump();
  } else if (kind == "str") {
    if (!ours.is_str() || text_of() != value.get<std::string>()) return "expected text " + value.dump();
  } else if (kind == "date") {
    // Dates are compared as serial day numbers with an absolute tolerance: 1e-5 of a day is about
    // 0.86 seconds.
    if (!ours.is_num() || std::fabs(ours.number() - value.get<double>()) > 1e-5)
      return "expected date " + value.dump();
  } else if (kind == "longstr") {
    // Taking each byte as unsigned char keeps values from 0x80 up at two digits, so 64 bytes
    // always give 128 characters.
    const auto hex = [](std::string_view bytes) {
      std::string out;
      for (const unsigned char c : bytes) out += fmt::format("{:02x}", c);
      return out;
    };
    const std::string_view text = ours.is_str() ? std::string_view(text_of()) : std::string_view{};
    // Only the length and the first and last 64 bytes are compared. The length test must come
    // first: with a text under 64 bytes the subtraction for the tail would wrap and substr would
    // throw, so the dump may use this kind only for longer texts.
    if (!ours.is_str() || text.size() != value.at("bytes").get<std::size_t>() ||
        hex(text.substr(0, 64)) != value.at("head").get<std::string>() ||
        hex(text.substr(text.size() - 64)) != value.at("tail").get<std::string>()) {
      return "expected a long text of " + value.at("bytes").dump() + " bytes";
    }
  } else if (kind == "bool") {
    if (!ours.is_bool() || ours.truth() != value.get<bool>()) return "expected bool " + value.dump();
  } else if (kind == "err") {
    if (!ours.is_err() || ours.error().text != value.get<std::string>())
      return "expected error " + value.dump();
  }
  const auto& formula = theirs.at("f");
  if (formula.is_string()) {
    if (!cell.formula) return "expected formula " + formula.dump();
    // Members of a shared group are stored empty; their text is the engine's to derive.
    const bool shared_member =
        cell.formula->kind.tag == FormulaKind::Tag::Shared && cell.formula->text.empty();
    // Our formulas are stored without the equals sign, so "A1+B1" matches "=A1+B1" from the dump.
    if (!shared_member && "=" + cell.formula->text != formula.get<std::string>()) {
      return "formula " + cell.formula->text + " expected " + formula.dump();
    }
  } else if (cell.formula && !cell.formula->text.empty() &&
             cell.formula->kind.tag == FormulaKind::Tag::Normal) {
    // Only a normal formula with text counts as unexpected; the other formula kinds pass when the
    // dump gives no formula string.
    return "unexpected formula " + cell.formula->text;
  }
  return {};
}

// The corpus in shards, so the slow independent reader runs in parallel.
constexpr int kShards = 24;

class CellsAgreeWithOpenpyxl : public ::testing::TestWithParam<int> {};

// Runs the Python reader once for the shard, then compares in both directions: our cells against
// its dump by content, and its cells against ours by presence.
TEST_P(CellsAgreeWithOpenpyxl, Shard) {
  const int shard = GetParam();
  const auto all_files = velm_test_support::corpus_files("xlsx", {".xlsx"});
  if (all_files.empty()) GTEST_SKIP() << "no corpus";
  const std::string python = testing::openpyxl_python();
  if (python.empty()) GTEST_SKIP() << "python3-openpyxl not installed";
  std::vector<fs::path> files;
  for (std::size_t i = 0; i < all_files.size(); ++i) {
    if (static_cast<int>(i % kShards) == shard) files.push_back(all_files[i]);
  }
  // The process id and shard number keep shards running in parallel from writing to the same dump.
  const fs::path out = fs::temp_directory_path() / ("zuzi-dez-openpyxl-" + std::to_string(::getpid()) + "-" +
                                                    std::to_string(shard) + ".json");
  struct RemoveOnExit {
    fs::path path;
    // The destructor also runs when an ASSERT returns early, so the dump is removed then too. The
    // error_code overload keeps a failed removal from throwing here.
    ~RemoveOnExit() {
      std::error_code ignored;
      fs::remove(path, ignored);
    }
  } remove_dump{out};
  const std::string command = python + " '" + std::string(VELM_TEST_DATA_DIR) + "/openpyxl_dump.py' '" +
                              (velm_test_support::corpus_dir() / "xlsx").string() + "' '" + out.string() +
                              "' " + std::to_string(shard) + " " + std::to_string(kShards);
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(out);
  const auto dump = nlohmann::json::parse(in);
  std::size_t compared = 0;
  for (const auto& path : files) {
    const auto name = path.filename().string();
    if (!dump.contains(name)) continue;
    const auto& theirs = dump.at(name);
    if (theirs.contains("error")) continue;  // the other reader could not read it
    const auto workbook = load_workbook(read_file(path));
    ASSERT_TRUE(workbook.has_value()) << name;
    const auto& sheets = theirs.at("sheets");
    // The other reader knows no strict-namespace workbooks, and a package with
    // two entries of one name is read differently by every reader.
    if (sheets.empty() || has_duplicate_entries(workbook->package)) continue;
    // This must stop the test rather than just record a failure, because the loop below uses one
    // index for both sheet lists.
    ASSERT_EQ(sheets.size(), workbook->sheets.size()) << name;
    for (std::size_t s = 0; s < sheets.size(); ++s) {
      const auto& sheet = workbook->sheets[s];
      EXPECT_EQ(sheets[s].at("name").get<std::string>(), sheet.name) << name;
      // The pointers refer into dump, which stays unchanged until the test ends, so no cell is
      // copied.
      std::map<CellKey, const nlohmann::json*> their_cells;
      for (const auto& cell : sheets[s].at("cells")) {
        // Read as signed 64-bit first, so that zero, negative or huge positions are filtered out
        // before the narrowing below. Row 3, column 2 then becomes CellKey{2, 1}, which is B3.
        const auto row = cell.at("r").get<std::int64_t>();
        const auto col = cell.at("c").get<std::int64_t>();
        if (row < 1 || row > kRowCount || col < 1 || col > kColumnCount)
          continue;  // outside the grid: not read here
        their_cells[CellKey{cell.at("r").get<std::uint32_t>() - 1, cell.at("c").get<std::uint32_t>() - 1}] =
            &cell;
      }
      for (const auto& [key, cell] : sheet.cells) {
        const auto found = their_cells.find(key);
        if (found == their_cells.end()) {
          // The other reader drops the hidden cells of merged areas.
          if (inside_merge(sheet, key)) continue;
          // It also drops cells that hold nothing at all.
          EXPECT_TRUE(cell.value.is_empty() && !cell.formula)
              << name << " " << format_a1(key) << " missing there: "
              << kind_name(resolve_stored_value(cell.value, workbook->pool).value().kind());
          continue;
        }
        const std::string complaint = compare_cell(*workbook, cell, *found->second);
        EXPECT_EQ(complaint, "") << name << " sheet " << s << " " << format_a1(key);
        ++compared;
      }
      // Contents were compared in the loop above, so this pass looks only for cells that we lack.
      for (const auto& [key, cell] : their_cells) {
        // The other reader makes empty cells for comments and hyperlinks.
        if (cell->at("k") == "none" && !cell->at("f").is_string()) continue;
        EXPECT_TRUE(sheet.cells.contains(key)) << name << " " << format_a1(key) << " missing here";
      }
    }
  }
  // Skipped files and cells leave no other trace, so this count shows how much the shard really
  // compared.
  std::printf("compared %zu cells\n", compared);
}

// Range excludes its end, giving shards 0 to 23, which together cover each remainder of the file
// index.
INSTANTIATE_TEST_SUITE_P(CorpusLoad, CellsAgreeWithOpenpyxl, ::testing::Range(0, kShards));

}  // namespace
}  // namespace zuzi_dez
