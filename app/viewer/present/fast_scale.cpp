/*
 * Resizes images of four-byte pixels by copying, for each destination pixel, the source pixel
 * nearest its centre. The public functions check or create the images and hand them to scale_into,
 * which works out one column table and one row table, splits the destination rows into bands and
 * runs fast_scale_rows on each. Bands never share a destination row, and the source and tables are
 * only read, so the worker threads need no lock. They are joined before scale_into returns, so its
 * callers see a finished image.
 */
#include "viewer/present/fast_scale.hpp"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>

#include "velm_base/fatal.hpp"

namespace viewer::present {

std::vector<std::uint32_t> nearest_index_table(std::uint32_t source, std::uint32_t destination) {
  std::vector<std::uint32_t> table(destination);
  // Leaving early also keeps `source - 1` from wrapping; for an empty source the table has full
  // length and holds zeros.
  if (source == 0 || destination == 0) return table;
  const std::uint64_t last = source - 1;
  for (std::uint32_t i = 0; i < destination; ++i) {
    // This is (i + 0.5) * source / destination in whole numbers, rounded down. Shrinking 4 to 2
    // gives {1, 3}; growing 2 to 4 gives {0, 0, 1, 1}. The arithmetic is 64-bit because 50000 *
    // 99999 already exceeds 32 bits.
    const std::uint64_t centre =
        std::uint64_t{source} * (2 * std::uint64_t{i} + 1) / (2 * std::uint64_t{destination});
    table[i] = static_cast<std::uint32_t>(std::min(last, centre));
  }
  return table;
}

std::vector<RowBand> scale_bands(std::uint32_t destination_height, unsigned reported_threads) {
  if (destination_height == 0) return {};
  // A reported count of 0, which hardware_concurrency gives when it cannot tell, also ends in a
  // single band.
  if (destination_height < kParallelScaleMinRows || reported_threads < 2) return {{0, destination_height}};
  const std::uint32_t threads = std::min(reported_threads, kMaxScaleThreads);
  // Rounded up, so there are never more bands than threads and the last one takes what is left:
  // 1000 rows over 6 threads make five bands of 167 and one of 165.
  const std::uint32_t band = (destination_height + threads - 1) / threads;
  std::vector<RowBand> bands;
  for (std::uint32_t first = 0; first < destination_height; first += band) {
    bands.push_back({first, std::min(band, destination_height - first)});
  }
  return bands;
}

// `destination` points at the band's first row and y_index starts at that row too, while `source`
// is the start of the whole image. Only the row table's length is checked; its entries, the column
// entries and both buffers must already fit.
void fast_scale_rows(std::uint8_t* destination, std::uint32_t row_count,
                     std::span<const std::uint32_t> y_index, std::span<const std::uint32_t> x_index,
                     const std::uint8_t* source, std::size_t source_stride, std::size_t destination_stride) {
  if (y_index.size() < row_count) velm_base::fatal("fast_scale_rows: row table shorter than the band");
  for (std::uint32_t r = 0; r < row_count; ++r) {
    const std::uint8_t* source_row = source + std::size_t{y_index[r]} * source_stride;
    std::uint8_t* out = destination + std::size_t{r} * destination_stride;
    for (const std::uint32_t x : x_index) {
      // memcpy moves a whole pixel without asking for alignment. Stride bytes beyond the last
      // column stay untouched.
      std::memcpy(out, source_row + std::size_t{x} * 4, 4);
      out += 4;
    }
  }
}

namespace {

// Both images are whole: the caller has checked sizes and strides.
void scale_into(std::uint8_t* destination, std::size_t destination_stride, std::uint32_t destination_width,
                std::uint32_t destination_height, const std::uint8_t* source, std::size_t source_stride,
                std::uint32_t source_width, std::uint32_t source_height, unsigned reported_threads) {
  const std::vector<std::uint32_t> x_index = nearest_index_table(source_width, destination_width);
  const std::vector<std::uint32_t> y_index = nearest_index_table(source_height, destination_height);
  const std::vector<RowBand> bands = scale_bands(destination_height, reported_threads);
  // Captures by reference, so the tables must outlive every thread that runs it.
  const auto run_band = [&](RowBand band) {
    fast_scale_rows(destination + std::size_t{band.first} * destination_stride, band.count,
                    std::span(y_index).subspan(band.first, band.count), x_index, source, source_stride,
                    destination_stride);
  };
  // A single band runs on the calling thread, sparing the cost of starting another.
  if (bands.size() == 1) {
    run_band(bands.front());
    return;
  }
  // Declared after the tables and run_band so that it is destroyed first: the jthread destructors
  // join while the data the threads read still exists.
  std::vector<std::jthread> workers;
  // With room reserved, emplace_back does not reallocate while threads are already running.
  workers.reserve(bands.size());
  for (const RowBand band : bands) {
    try {
      workers.emplace_back(run_band, band);
    } catch (const std::system_error&) {
      // A thread that cannot start leaves its band to this one.
      run_band(band);
    }
  }
  // Every band is written once the workers have joined, on leaving.
}

}  // namespace

std::vector<std::uint8_t> scale_image_nearest(std::span<const std::uint8_t> source,
                                              std::uint32_t source_width, std::uint32_t source_height,
                                              std::uint32_t destination_width,
                                              std::uint32_t destination_height, unsigned reported_threads) {
  // Rows are taken as tightly packed, width * 4 bytes each; a longer source is accepted and its
  // tail ignored. The product starts in size_t so that it is not cut to 32 bits.
  if (source_width == 0 || source_height == 0 || destination_width == 0 || destination_height == 0 ||
      source.size() < std::size_t{source_width} * source_height * 4) {
    velm_base::fatal("scale_image_nearest: empty image or short source");
  }
  const std::size_t destination_stride = std::size_t{destination_width} * 4;
  std::vector<std::uint8_t> destination(destination_stride * destination_height);
  scale_into(destination.data(), destination_stride, destination_width, destination_height, source.data(),
             std::size_t{source_width} * 4, source_width, source_height, reported_threads);
  return destination;
}

std::expected<render::Pixmap, PresentError> scale_pixmap_nearest(const render::Pixmap& source,
                                                                 std::uint32_t destination_width,
                                                                 std::uint32_t destination_height) {
  auto destination = render::Pixmap::create(destination_width, destination_height);
  if (!destination)
    return std::unexpected(present_error(PresentErrorKind::Picture, render::display(destination.error())));
  // Finishes any pending cairo drawing, so the pixels read directly below are current.
  cairo_surface_flush(source.surface());
  const auto stride_of = [](const render::Pixmap& pixmap) {
    return static_cast<std::size_t>(cairo_image_surface_get_stride(pixmap.surface()));
  };
  // Strides come from cairo rather than from the width, since its rows may be padded.
  scale_into(reinterpret_cast<std::uint8_t*>(destination->row(0)), stride_of(*destination), destination_width,
             destination_height, reinterpret_cast<const std::uint8_t*>(source.row(0)), stride_of(source),
             source.width(), source.height(), std::thread::hardware_concurrency());
  // The pixels were written without cairo's knowledge, so it is told once all bands are complete.
  destination->mark_dirty();
  return std::move(*destination);
}

std::vector<std::uint8_t> scale_image_nearest(std::span<const std::uint8_t> source,
                                              std::uint32_t source_width, std::uint32_t source_height,
                                              std::uint32_t destination_width,
                                              std::uint32_t destination_height) {
  return scale_image_nearest(source, source_width, source_height, destination_width, destination_height,
                             std::thread::hardware_concurrency());
}

}  // namespace viewer::present
