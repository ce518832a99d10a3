#pragma once
// Nearest-neighbour stretching of a 4-byte-per-pixel image through two index
// tables, split into row bands on a few threads for tall images.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "viewer/present/present_error.hpp"
#include "viewer/render/pixmap.hpp"

namespace viewer::present {

// Images shorter than this are scaled on the calling thread.
inline constexpr std::uint32_t kParallelScaleMinRows = 64;
inline constexpr unsigned kMaxScaleThreads = 8;

// For every destination index, the source index under the centre of the
// destination pixel: min(source − 1, floor(source × (2i + 1) / (2 × destination))).
std::vector<std::uint32_t> nearest_index_table(std::uint32_t source, std::uint32_t destination);

struct RowBand {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  bool operator==(const RowBand&) const = default;
};

// How `destination_height` rows are split given the threads the machine
// reports (0: unknown): one band on the calling thread below 64 rows or
// with fewer than 2 threads, else consecutive bands of
// ceil(rows / min(threads, 8)) rows, the last possibly shorter.
std::vector<RowBand> scale_bands(std::uint32_t destination_height, unsigned reported_threads);

// Fills `row_count` whole destination rows starting at `destination` (the
// first row of the band); `y_index` holds the band's own rows.
void fast_scale_rows(std::uint8_t* destination, std::uint32_t row_count,
                     std::span<const std::uint32_t> y_index, std::span<const std::uint32_t> x_index,
                     const std::uint8_t* source, std::size_t source_stride, std::size_t destination_stride);

// The source (source_width × source_height × 4 bytes, no row padding)
// stretched to destination_width × destination_height; both sizes at least 1.
std::vector<std::uint8_t> scale_image_nearest(std::span<const std::uint8_t> source,
                                              std::uint32_t source_width, std::uint32_t source_height,
                                              std::uint32_t destination_width,
                                              std::uint32_t destination_height);

// The same with the thread count given (tests pin it; 0 counts as unknown).
std::vector<std::uint8_t> scale_image_nearest(std::span<const std::uint8_t> source,
                                              std::uint32_t source_width, std::uint32_t source_height,
                                              std::uint32_t destination_width,
                                              std::uint32_t destination_height, unsigned reported_threads);

// A new pixmap of the given size (each side 1 to 16384) holding the source
// stretched by nearest neighbour, in bands on up to 8 threads when tall;
// the error names the size that could not be made.
std::expected<render::Pixmap, PresentError> scale_pixmap_nearest(const render::Pixmap& source,
                                                                 std::uint32_t destination_width,
                                                                 std::uint32_t destination_height);

}  // namespace viewer::present
