/*
 * Runs the workbook check over a whole corpus, prints one line per file and then judges the run as
 * a whole. The listing comes first and ends the run with status 2 if it yields nothing to check.
 * Each path then goes through run_isolated, which turns an exception into a failed report, and
 * add_report folds the result into Totals. After the loop the summed counts are tested too,
 * because a check that measured nothing would otherwise finish with no failures. Per-file failures
 * and failed totals go into one counter, which decides between status 0 and 1.
 */
#include <algorithm>
#include <chrono>
#include <exception>

#include <fmt/format.h>

#include "viewer/oracles/sheet_open_oracle/sheet_corpus.hpp"
#include "viewer/oracles/sheet_open_oracle/sheet_open.hpp"

namespace viewer::oracles {

namespace {

// Only the counters and hidden totals of sum are filled. Its times, name, failure and frame stay
// at their defaults: load times are added into load_ms, and frame counts into the separate frame
// member, which needs no optional.
struct Totals {
  SheetOpenReport sum;
  SheetFrameCounts frame;
  std::uint64_t load_ms = 0;  // parse + calc + geom
  std::string slowest_name;
  std::uint64_t slowest_geom = 0;
  std::uint64_t slowest_cells = 0;
  // Lets the first report be taken even when its geom_ms is 0, so that slowest_name is filled once
  // one file has been added.
  bool slowest_set = false;
};

// Called for failed and refused reports as well, so whatever they counted before stopping is part
// of the totals. A "PANIC" report adds only zeros.
void add_report(Totals& totals, const SheetOpenReport& report) {
  SheetOpenReport& sum = totals.sum;
  sum.text_draws += report.text_draws;
  sum.non_normal_draws += report.non_normal_draws;
  sum.bordered_cells += report.bordered_cells;
  sum.xfs_compared += report.xfs_compared;
  sum.cells += report.cells;
  sum.shown += report.shown;
  sum.merges += report.merges;
  sum.row_headers_x2 += report.row_headers_x2;
  sum.hidden_rows += report.hidden_rows;
  sum.hidden_cols += report.hidden_cols;
  if (report.frame) {
    totals.frame.col_headers += report.frame->col_headers;
    totals.frame.row_headers += report.frame->row_headers;
    totals.frame.merges_visible += report.frame->merges_visible;
    totals.frame.swallowed_checked += report.frame->swallowed_checked;
  }
  totals.load_ms += report.parse_ms + report.calc_ms + report.geom_ms;
  // The comparison is strict, so a tie keeps the earlier file: times of 0, 12 and 12 ms leave the
  // second file as the slowest.
  if (!totals.slowest_set || report.geom_ms > totals.slowest_geom) {
    totals.slowest_set = true;
    totals.slowest_name = report.file_name;
    totals.slowest_geom = report.geom_ms;
    totals.slowest_cells = report.cells;
  }
}

// A check that stops on a broken invariant becomes the file's "PANIC" line.
SheetOpenReport run_isolated(const std::filesystem::path& path, const SheetOpenPainters& painters) {
  try {
    return sheet_open_oracle_run(path, painters);
  } catch (const std::exception& error) {
    fmt::print(stderr, "sheet-open-oracle: {}: {}\n", file_name_text(path), error.what());
  } catch (...) {
    fmt::print(stderr, "sheet-open-oracle: {}: dừng giữa chừng\n", file_name_text(path));
  }
  // The report under construction is lost with the exception, so a new one is made. The name has
  // to be set here because the caller prints it in the FAIL line.
  SheetOpenReport panic;
  panic.file_name = file_name_text(path);
  panic.failure = "PANIC";
  return panic;
}

}  // namespace

std::uint8_t run_sheet_open_oracle(const std::string& root) {
  const auto files = list_corpus_workbooks(root);
  if (!files) {
    fmt::print(stderr, "{}", files.error().message);
    return 2;
  }
  const SheetOpenPainters painters;
  // Started after the painters are built, so their font scan does not lower the cells-per-second
  // figure. The checks and the printing in the loop do count.
  const auto start = std::chrono::steady_clock::now();
  Totals totals;
  std::uint64_t failures = 0;
  std::uint64_t refused = 0;
  for (const std::filesystem::path& path : *files) {
    const SheetOpenReport report = run_isolated(path, painters);
    add_report(totals, report);
    // A failure outranks a refusal when a report has both. A refusal is tolerated only for a name
    // on the known list; under any other name it counts as a failure.
    if (report.failure) {
      ++failures;
      fmt::print("FAIL {} — {}\n", report.file_name, *report.failure);
    } else if (report.refusal) {
      if (known_refused_workbook(report.file_name)) {
        ++refused;
        fmt::print("REFUSED {} — {}\n", report.file_name, *report.refusal);
      } else {
        ++failures;
        fmt::print("FAIL {} — bị từ chối NGOÀI danh sách đã biết {}: {}\n", report.file_name,
                   known_refused_text(), *report.refusal);
      }
    } else {
      const SheetFrameCounts frame = report.frame.value_or(SheetFrameCounts{});
      fmt::print(
          "ok   {:<14} ô {:>7} hiện {:>7} gộp {:>3} · khung {:>2}c/{:>2}h/{:>2}g · parse {:>5} ms · calc "
          "{:>5} ms · "
          "geom {:>4} ms · quét {:>5} ms\n",
          report.file_name, report.cells, report.shown, report.merges, frame.col_headers, frame.row_headers,
          frame.merges_visible, report.parse_ms, report.calc_ms, report.geom_ms, report.scan_ms);
    }
  }
  // The floor of 1e-9 seconds keeps the division by elapsed below from being a division by zero.
  const double elapsed =
      std::max(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1e-9);
  const SheetOpenReport& sum = totals.sum;
  const SheetFrameCounts& frame = totals.frame;
  fmt::print("--- sheet-open-oracle ---\n");
  fmt::print("files {} · FAIL {} · từ chối {} (trần {}, gói hỏng đã chứng thực qua OPC)\n", files->size(),
             failures, refused, kRefusalCeiling);
  if (refused > kRefusalCeiling) {
    fmt::print("FAIL: {} file bị từ chối > trần {}\n", refused, kRefusalCeiling);
    ++failures;
  }
  // The two rates have different bases: cells per second uses the wall time of the whole loop,
  // while ms per file uses load_ms, which leaves out scan_ms. A load_ms of 300 over 4 files prints
  // 75.0.
  fmt::print(
      "ô {} · vùng gộp {} · {:.0f} ô/s · {:.1f} ms/file (parse+calc+geom — chưa tính quét của thước)\n",
      sum.cells, sum.merges, static_cast<double>(sum.cells) / elapsed,
      static_cast<double>(totals.load_ms) / static_cast<double>(files->size()));
  fmt::print("geom lâu nhất: {} {} ms ({} ô; ngưỡng {} ms)\n", totals.slowest_name, totals.slowest_geom,
             totals.slowest_cells, kGeometryThresholdMs);
  // Testing the slowest file is enough to cover the rest, and it adds one failure however many
  // files are over. Exactly 200 ms passes, 201 fails.
  if (totals.slowest_geom > kGeometryThresholdMs) {
    fmt::print("FAIL: dựng geom vượt ngưỡng {} ms\n", kGeometryThresholdMs);
    ++failures;
  }
  fmt::print(
      "khung hình 1024×700: {} header cột · {} header hàng · {} vùng gộp nhìn thấy (mọi header đều nằm trong "
      "tập "
      "model khai) · {} ô-bị-nuốt-CÓ-CHỮ xét được\n",
      frame.col_headers, frame.row_headers, frame.merges_visible, frame.swallowed_checked);
  fmt::print(
      "khung hình 1024×700 @hệ số 2 (Retina): {} header hàng — hình học lưới ×2 nên ít hàng hơn hệ số 1 "
      "({}); 0 là "
      "thước hỏng\n",
      sum.row_headers_x2, frame.row_headers);
  if (sum.row_headers_x2 == 0) {
    fmt::print("FAIL: 0 header hàng ở hệ số 2 — lưới HiDPI không được đo\n");
    ++failures;
  }
  // Doubled row heights fit fewer rows into the same frame, so an equal count fails too. If both
  // counts are 0, this test and the previous one each add a failure.
  if (sum.row_headers_x2 >= frame.row_headers) {
    fmt::print("FAIL: hệ số 2 đếm {} header hàng ≥ hệ số 1 ({}) — hình học lưới KHÔNG nhân hệ số màn hình\n",
               sum.row_headers_x2, frame.row_headers);
    ++failures;
  }
  // A zero here prints a note and leaves failures alone, unlike the zero counts around it.
  if (frame.swallowed_checked == 0) {
    fmt::print(
        "ghi chú: 0 ca cho nhánh 'chữ ô bị nuốt' — Excel xoá giá trị ô bị gộp nuốt, nên nhánh ấy KHÔNG phải "
        "lưới "
        "trên corpus này (lưới thật: dozu-du test a_merged_span_draws_one_cell…)\n");
  }
  fmt::print(
      "hidden-rows: {} hàng · {} cột khai hidden=\"1\" (đọc từ XML THÔ, độc lập với Axis) — mọi chỉ số ấy có "
      "bề dày "
      "0 px và KHÔNG header nào đăng ký; 0 là thước hỏng\n",
      sum.hidden_rows, sum.hidden_cols);
  if (sum.hidden_rows == 0 || sum.hidden_cols == 0) {
    fmt::print(
        "FAIL: corpus không có hàng/cột ẩn nào để đo (đo 04/09: 3410 hàng ở 7 file · 151 cột ở 7 file) — bất "
        "biến "
        "hidden-rows không chạy\n");
    ++failures;
  }
  fmt::print(
      "cell-style: {} lượt vẽ chữ ô đối chiếu styles.xml ({} mang font KHÁC Normal) · {} ô khai viền đều "
      "được kẻ "
      "cạnh · {} xf đối chiếu HỌ FONT với styles.xml THÔ\n",
      sum.text_draws, sum.non_normal_draws, sum.bordered_cells, sum.xfs_compared);
  // Captures failures by reference, so a zero count both prints its line and changes the exit
  // status.
  const auto guard = [&](std::uint64_t count, std::string_view line) {
    if (count != 0) return;
    fmt::print("{}", line);
    ++failures;
  };
  guard(sum.text_draws, "FAIL: 0 lượt vẽ chữ ô — bất biến cell-style không đo được gì\n");
  guard(sum.non_normal_draws,
        "FAIL: 0 lượt vẽ mang font KHÁC Normal — font của file không tới được chỗ vẽ\n");
  guard(sum.bordered_cells, "FAIL: 0 ô khai viền được kiểm — thước viền hỏng\n");
  guard(sum.xfs_compared, "FAIL: 0 xf đối chiếu được với styles.xml THÔ — vế mong đợi độc lập không chạy\n");
  if (frame.col_headers == 0 || frame.row_headers == 0 || frame.merges_visible == 0) {
    fmt::print("FAIL: khung hình đếm được 0 header/vùng gộp — thước hỏng\n");
    ++failures;
  }
  if (sum.merges == 0) {
    fmt::print("FAIL: 0 vùng gộp trên toàn corpus — thước T6d hỏng\n");
    ++failures;
  }
  // Reduced to 0 or 1 because the raw count would wrap in eight bits: 256 failures would come out
  // as 0.
  return failures == 0 ? 0 : 1;
}

}  // namespace viewer::oracles
