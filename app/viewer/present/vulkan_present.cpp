/*
 * Brings the rendered source image to the window by one of two routes, and reads pixels back.
 * show_changed_boxes sends boxes straight to the window when a CPU device renders at the window's
 * own size; the other route is acquire, which takes a swapchain image, then blit_and_present,
 * which copies the source into it and queues it. Both work from box lists kept in State, where an
 * empty list means nothing is lacking and no list means everything is. The source may lag behind
 * the picture, so catch_up_now runs before its pixels are read.
 */
#include "viewer/present/vulkan_gpu.hpp"

#include "viewer/present/vulkan_state.hpp"
// SDL's Vulkan header must see Vulkan's own handle types first.
#include <SDL.h>
#include <SDL_vulkan.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "viewer/present/x11_pixels.hpp"

namespace viewer::present {

// The size must match exactly, as boxes go out at their source coordinates with no scaling or grey
// border. The window's pixels are opened last, only once the cheap checks have passed.
bool VulkanGpu::State::shows_straight() {
  return properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU && source.width == swap_extent.width &&
         source.height == swap_extent.height && open_window_pixels();
}

// The two empty optionals differ: none passed in means the window lacks everything, none returned
// means the straight route cannot be used. render calls this ahead of time and show_changed_boxes
// calls it again, and the two results are compared, so equal input has to give equal boxes in
// equal order.
std::optional<std::vector<render::PixelBox>> VulkanGpu::State::boxes_to_show(
    const std::optional<std::vector<render::PixelBox>>& lacking) {
  if (!shows_straight()) return std::nullopt;
  const auto w = static_cast<std::int32_t>(source.width);
  const auto h = static_cast<std::int32_t>(source.height);
  if (!lacking) return std::vector<render::PixelBox>{{0, 0, w, h}};
  return render::disjoint_cover(*lacking, w, h, kDamageCell.first, kDamageCell.second);
}

// The device must be done with the buffer before this runs, since Vulkan forbids destroying one in
// use.
void VulkanGpu::State::drop_shared_buffer() {
  shared_buffer.mapped = nullptr;  // the host's memory, never mapped
  drop_buffer(shared_buffer);
  // Cleared with the buffer, so that take_shared does not take the old address for a live import.
  shared_host = nullptr;
}

// Imports the given host memory as the memory of a transfer buffer, so that the device's copies
// land in it directly. False leaves callers to go on without it: render then copies into its own
// readback buffer.
bool VulkanGpu::State::take_shared(std::span<std::uint32_t> words) {
  if (vkGetMemoryHostPointerPropertiesEXT == nullptr) return false;
  // An import is kept from frame to frame for as long as the memory starts at the same address.
  if (shared_host == words.data() && shared_buffer.buffer != VK_NULL_HANDLE) return true;
  drop_shared_buffer();
  constexpr VkDeviceSize kPiece = VkDeviceSize{1} << 16;
  // Rounded up to whole 64 KiB pieces, as Vulkan wants an imported size to be a multiple of the
  // device's host pointer alignment. A 1920 × 1080 window has 8294400 bytes, a little over 126
  // pieces, so 127 pieces or 8323072 bytes.
  const VkDeviceSize size = (VkDeviceSize{words.size_bytes()} + kPiece - 1) / kPiece * kPiece;
  constexpr auto kHost = VK_EXTERNAL_MEMORY_HANDLE_TYPE_HOST_ALLOCATION_BIT_EXT;
  VkMemoryHostPointerPropertiesEXT host{};
  host.sType = VK_STRUCTURE_TYPE_MEMORY_HOST_POINTER_PROPERTIES_EXT;
  if (vkGetMemoryHostPointerPropertiesEXT(device, kHost, words.data(), &host) != VK_SUCCESS) return false;
  VkExternalMemoryBufferCreateInfo external{};
  external.sType = VK_STRUCTURE_TYPE_EXTERNAL_MEMORY_BUFFER_CREATE_INFO;
  external.handleTypes = kHost;
  VkBufferCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
  // A buffer bound to imported memory has to name the handle type when it is created.
  info.pNext = &external;
  info.size = size;
  info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  HostBuffer b;
  b.size = size;
  if (vkCreateBuffer(device, &info, nullptr, &b.buffer) != VK_SUCCESS) return false;
  VkMemoryRequirements needs{};
  vkGetBufferMemoryRequirements(device, b.buffer, &needs);
  VkPhysicalDeviceMemoryProperties memory{};
  vkGetPhysicalDeviceMemoryProperties(physical, &memory);
  for (std::uint32_t i = 0; i < memory.memoryTypeCount && b.memory == VK_NULL_HANDLE; ++i) {
    // The type must suit both the buffer and the host pointer. With buffer bits 0110 and pointer
    // bits 0100 only type 2 is tried, and only if it is host visible.
    if ((needs.memoryTypeBits & host.memoryTypeBits & (1u << i)) == 0 ||
        (memory.memoryTypes[i].propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) == 0)
      continue;
    VkImportMemoryHostPointerInfoEXT import{};
    import.sType = VK_STRUCTURE_TYPE_IMPORT_MEMORY_HOST_POINTER_INFO_EXT;
    import.handleType = kHost;
    import.pHostPointer = words.data();
    VkMemoryAllocateInfo alloc{};
    alloc.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    alloc.pNext = &import;
    alloc.allocationSize = size;
    alloc.memoryTypeIndex = i;
    // A refused import leaves the handle null, so the loop goes on to the next type that fits.
    if (vkAllocateMemory(device, &alloc, nullptr, &b.memory) != VK_SUCCESS) b.memory = VK_NULL_HANDLE;
  }
  if (b.memory == VK_NULL_HANDLE || vkBindBufferMemory(device, b.buffer, b.memory, 0) != VK_SUCCESS) {
    drop_buffer(b);
    return false;
  }
  // State takes the buffer only once it is bound, so a failure above never leaves a half-made one
  // there.
  shared_buffer = b;
  shared_host = words.data();
  return true;
}

// Only records; the caller submits and waits. The source must already be in the transfer source
// layout, and the target buffer must hold the whole picture, however few boxes are copied.
void VulkanGpu::State::record_readback(VkCommandBuffer cmd, std::span<const VkRect2D> rects, VkBuffer into) {
  const std::uint32_t w = source.width;
  const std::uint32_t h = source.height;
  // The boxes go where the whole picture would put them in the buffer.
  std::vector<VkBufferImageCopy> regions;
  regions.reserve(rects.size());
  for (const VkRect2D& rect : rects) {
    VkBufferImageCopy region{};
    // Four bytes a pixel: in a source 100 pixels wide, a box at x 3, y 2 starts at (2 * 100 + 3) *
    // 4 = byte 812.
    region.bufferOffset = (VkDeviceSize{static_cast<std::uint32_t>(rect.offset.y)} * w +
                           static_cast<std::uint32_t>(rect.offset.x)) *
                          4;
    region.bufferRowLength = w;
    region.bufferImageHeight = h;
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageOffset = {rect.offset.x, rect.offset.y, 0};
    region.imageExtent = {rect.extent.width, rect.extent.height, 1};
    regions.push_back(region);
  }
  // Vulkan does not allow a copy command with no regions.
  if (regions.empty()) return;
  vkCmdCopyImageToBuffer(cmd, source.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, into,
                         static_cast<std::uint32_t>(regions.size()), regions.data());
  // The host reads the buffer once the submission is done.
  VkMemoryBarrier to_host{};
  // Waiting on the fence alone does not make the device's writes visible to the host; this barrier
  // does.
  to_host.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
  to_host.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  to_host.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
  vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &to_host, 0,
                       nullptr, 0, nullptr);
}

// Purely a head start: each early return just leaves the work to the first frame that needs it, so
// nothing is reported.
void VulkanGpu::prepare_window_pixels() {
  State& s = *state_;
  if (s.properties.deviceType != VK_PHYSICAL_DEVICE_TYPE_CPU ||
      s.vkGetMemoryHostPointerPropertiesEXT == nullptr || s.window == nullptr || !s.open_window_pixels())
    return;
  int width = 0;
  int height = 0;
  // The drawable size is in pixels, which can differ from the window's size in screen units.
  SDL_Vulkan_GetDrawableSize(s.window, &width, &height);
  if (width <= 0 || height <= 0) return;
  const auto words = s.direct->shared(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
  if (!words || !s.take_shared(*words)) return;
  s.direct->warm_shared();
}

// True means the window now has all it lacked. False means nothing was sent and the boxes stay
// listed, so the frame still has to go through the swapchain. An error comes from the device work.
std::expected<bool, PresentError> VulkanGpu::show_changed_boxes(std::optional<FrameView> picture) {
  State& s = *state_;
  // render clears this flag before it changes the source and sets it again after a successful
  // submission, so a failed render is not shown.
  if (!s.source_kept) return false;
  const std::optional<std::vector<render::PixelBox>> boxes = s.boxes_to_show(s.unshown);
  if (!boxes) return false;
  const std::uint32_t w = s.source.width;
  const std::uint32_t h = s.source.height;
  // A few pixels travel inside the requests; more go through memory the X
  // server shares, where it offers that.
  const bool few = render::box_pixels(*boxes) <= kPutSharedAbove;
  // This branch needs neither catch_up_now nor a wait for the device, which is what lets render
  // leave the device lagging. The picture must reach at least as far as the source, since boxes
  // may lie anywhere in it.
  if (s.source_is_picture && picture && picture->words != nullptr && picture->width >= w &&
      picture->height >= h) {
    // The source holds the picture's own pixels: the window takes them from
    // the picture, as the CPU presenter's does, while the device copies them.
    const std::optional<std::span<std::uint32_t>> shared = few ? std::nullopt : s.direct->shared(w, h);
    if (!shared) {
      // Inside the requests, when the server shares no memory.
      s.direct->put(*picture, *boxes);
    } else {
      // The boxes are clipped to the source here, which keeps the row copies inside both memories.
      for (const VkRect2D& rect : surface_rects(*boxes, w, h)) {
        const auto x = static_cast<std::uint32_t>(rect.offset.x);
        for (auto y = static_cast<std::uint32_t>(rect.offset.y); y < rect.offset.y + rect.extent.height;
             ++y) {
          // Rows in the shared memory are w words long, while the picture's rows follow its own
          // stride.
          std::memcpy(shared->data() + std::size_t{y} * w + x, picture->words + y * picture->stride_words + x,
                      std::size_t{rect.extent.width} * 4);
        }
      }
      s.direct->put_shared(*boxes);
    }
    // An empty list, not none: none would make the next call send the whole window again.
    s.unshown = std::vector<render::PixelBox>{};
    return true;
  }
  // The source's pixels are read: it takes what it lacks first.
  if (auto caught_up = s.catch_up_now(); !caught_up) return std::unexpected(caught_up.error());
  std::optional<std::span<std::uint32_t>> shared;
  if (!few) {
    shared = s.direct->shared(w, h);
    // Too many pixels for the requests and no shared memory: the swapchain has to show them.
    if (!shared) return false;
  }
  const std::vector<VkRect2D> rects = surface_rects(*boxes, w, h);
  if (!rects.empty()) {
    // The render's own submission copied the boxes out when it knew them,
    // into the shared memory itself where the device takes it.
    const bool into_shared = std::exchange(s.read_into_shared, false);
    // The copy recorded by render counts only if it took out exactly these boxes. It is forgotten
    // as it is checked, so it serves once.
    if (std::exchange(s.read_ahead, std::nullopt) == boxes && (!into_shared || shared || few)) {
      if (auto waited = s.wait_frames(); !waited) return std::unexpected(waited.error());
      // The device wrote into the shared memory itself, so the loop below reads the words there
      // and has nothing to copy across.
      if (into_shared) shared.reset();
    } else {
      if (auto waited = s.wait_frames(); !waited) return std::unexpected(waited.error());
      // Sized for the whole picture, because record_readback puts each box at its place in the
      // full layout.
      if (auto ready = s.ensure_buffer(s.readback, VkDeviceSize{w} * h * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT);
          !ready) {
        return std::unexpected(ready.error());
      }
      VkCommandBuffer cmd = s.begin_commands(s.blit_commands, s.blit_done);
      s.record_readback(cmd, rects, s.readback.buffer);
      if (const VkResult r = s.submit_and_wait(cmd, s.blit_done); r != VK_SUCCESS)
        return std::unexpected(vulkan_failed("copy of the changed boxes", r));
    }
    auto* words = static_cast<std::uint32_t*>(into_shared && !shared ? const_cast<void*>(s.shared_host)
                                                                     : s.readback.mapped);
    for (const VkRect2D& rect : rects) {
      const auto x = static_cast<std::uint32_t>(rect.offset.x);
      for (auto y = static_cast<std::uint32_t>(rect.offset.y); y < rect.offset.y + rect.extent.height; ++y) {
        std::uint32_t* row = words + std::size_t{y} * w + x;
        // The source's bytes are the window's words on a little-endian
        // machine; elsewhere they are turned round.
        if constexpr (std::endian::native != std::endian::little) {
          for (std::uint32_t i = 0; i < rect.extent.width; ++i) row[i] = std::byteswap(row[i]);
        }
        // The row's offset, y * w + x, is the same on both sides, as both have rows of w words.
        if (shared) std::memcpy(shared->data() + (row - words), row, std::size_t{rect.extent.width} * 4);
      }
    }
    if (few) {
      s.direct->put({words, w, h, w}, *boxes);
    } else {
      s.direct->put_shared(*boxes);
    }
  }
  s.unshown = std::vector<render::PixelBox>{};
  return true;
}

// Success and Suboptimal both hand over an image, which sets `acquired` for blit_and_present; no
// other outcome does.
AcquireOutcome VulkanGpu::acquire() {
  State& s = *state_;
  if (s.window != nullptr &&
      (SDL_GetWindowFlags(s.window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0) {
    // Asked before the swapchain, so that a window nobody can see does not hold the caller up in a
    // wait.
    return AcquireOutcome::Occluded;
  }
  if (s.swapchain == VK_NULL_HANDLE) return AcquireOutcome::Outdated;
  // The last blit's submission waited on image_ready. Only once it is done may the semaphore be
  // given to another acquisition.
  if (s.vkWaitForFences(s.device, 1, &s.blit_done, VK_TRUE, kWaitNanos) != VK_SUCCESS)
    return AcquireOutcome::Timeout;
  const VkResult r = s.vkAcquireNextImageKHR(s.device, s.swapchain, kAcquireNanos, s.image_ready,
                                             VK_NULL_HANDLE, &s.swap_index);
  switch (r) {
    case VK_SUCCESS:
      s.acquired = true;
      return AcquireOutcome::Success;
    case VK_SUBOPTIMAL_KHR:
      // A suboptimal image is still ours and can be presented, so it counts as acquired.
      s.acquired = true;
      return AcquireOutcome::Suboptimal;
    case VK_TIMEOUT:
    case VK_NOT_READY:
      return AcquireOutcome::Timeout;
    case VK_ERROR_OUT_OF_DATE_KHR:
      return AcquireOutcome::Outdated;
    case VK_ERROR_SURFACE_LOST_KHR:
      return AcquireOutcome::Lost;
    default:
      return AcquireOutcome::Validation;
  }
}

// Does nothing, successfully, unless acquire got an image. The submission waits for that image,
// and the present waits for the submission, both by semaphore, so the host does not wait for the
// copy here.
std::expected<void, PresentError> VulkanGpu::blit_and_present() {
  State& s = *state_;
  if (!s.acquired) return {};
  s.acquired = false;
  if (auto caught_up = s.catch_up_now(); !caught_up) return caught_up;
  VkImage target = s.swap_images[s.swap_index];
  VkCommandBuffer cmd = s.begin_commands(s.blit_commands, s.blit_done);
  const std::uint32_t w = std::min(s.swap_extent.width, s.source.width);
  const std::uint32_t h = std::min(s.swap_extent.height, s.source.height);
  const bool same_size = w == s.swap_extent.width && h == s.swap_extent.height;
  // A different number of images means a new set, whose contents are unknown: each starts with no
  // list and so gets the whole picture.
  if (s.swap_stale.size() != s.swap_images.size()) s.swap_stale.assign(s.swap_images.size(), std::nullopt);
  // An image that holds an earlier frame gets only the boxes it lacks; the
  // boxes of several frames are laid out again so that they do not overlap.
  std::optional<std::vector<render::PixelBox>> lacking =
      std::exchange(s.swap_stale[s.swap_index], std::vector<render::PixelBox>{});
  // The grey clear below wipes the image, so the whole shared area has to be copied again.
  if (!same_size) lacking.reset();
  if (lacking) {
    lacking = render::disjoint_cover(*lacking, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h),
                                     kDamageCell.first, kDamageCell.second);
  }
  // Leaving from the undefined layout lets the driver discard the old pixels, which is right only
  // when all are written again; boxes need the present layout to keep the rest. The first stage is
  // the transfer stage because the submission waits for image_ready there, which holds the layout
  // change back until the image is free.
  barrier(s, cmd, target, lacking ? VK_IMAGE_LAYOUT_PRESENT_SRC_KHR : VK_IMAGE_LAYOUT_UNDEFINED,
          VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0, VK_ACCESS_TRANSFER_WRITE_BIT,
          VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
  if (!same_size) {
    // What the source does not reach shows the presenter's grey.
    VkClearColorValue grey{};
    grey.float32[0] = grey.float32[1] = grey.float32[2] = 0x50 / 255.0f;
    grey.float32[3] = 1.0f;
    const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    s.vkCmdClearColorImage(cmd, target, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &grey, 1, &range);
    // Clear and copy both write the image; without this barrier the grey could land over the
    // picture.
    barrier(s, cmd, target, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
            VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
            VK_PIPELINE_STAGE_TRANSFER_BIT);
  }
  const VkRect2D all{{0, 0}, {w, h}};
  const std::vector<VkRect2D> rects = lacking ? surface_rects(*lacking, w, h) : std::vector<VkRect2D>{all};
  if (s.surface_format.format == kSourceFormat) {
    // The same format: the pixels are copied as they are.
    std::vector<VkImageCopy> regions;
    regions.reserve(rects.size());
    for (const VkRect2D& rect : rects) {
      VkImageCopy region{};
      region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
      region.srcOffset = {rect.offset.x, rect.offset.y, 0};
      region.dstSubresource = region.srcSubresource;
      region.dstOffset = region.srcOffset;
      region.extent = {rect.extent.width, rect.extent.height, 1};
      regions.push_back(region);
    }
    // With nothing lacking the copy is left out, but the image still goes through both layout
    // changes and is presented.
    if (!regions.empty()) {
      s.vkCmdCopyImage(cmd, s.source.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, target,
                       VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, static_cast<std::uint32_t>(regions.size()),
                       regions.data());
    }
  } else {
    // A blit converts between formats, which a plain copy does not. Sizes stay equal, so nearest
    // filtering picks exactly one texel for each pixel.
    std::vector<VkImageBlit> regions;
    regions.reserve(rects.size());
    for (const VkRect2D& rect : rects) {
      VkImageBlit region{};
      region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
      region.srcOffsets[0] = {rect.offset.x, rect.offset.y, 0};
      // A blit takes two corners, not a size: a box at x 10 and 20 wide ends at 30.
      region.srcOffsets[1] = {rect.offset.x + static_cast<std::int32_t>(rect.extent.width),
                              rect.offset.y + static_cast<std::int32_t>(rect.extent.height), 1};
      region.dstSubresource = region.srcSubresource;
      region.dstOffsets[0] = region.srcOffsets[0];
      region.dstOffsets[1] = region.srcOffsets[1];
      regions.push_back(region);
    }
    if (!regions.empty()) {
      s.vkCmdBlitImage(cmd, s.source.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, target,
                       VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, static_cast<std::uint32_t>(regions.size()),
                       regions.data(), VK_FILTER_NEAREST);
    }
  }
  barrier(s, cmd, target, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
          VK_ACCESS_TRANSFER_WRITE_BIT, 0, VK_PIPELINE_STAGE_TRANSFER_BIT,
          VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT);
  s.vkEndCommandBuffer(cmd);
  const VkPipelineStageFlags wait_stage = VK_PIPELINE_STAGE_TRANSFER_BIT;
  VkSubmitInfo submit{};
  submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
  submit.waitSemaphoreCount = 1;
  submit.pWaitSemaphores = &s.image_ready;
  submit.pWaitDstStageMask = &wait_stage;
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &cmd;
  submit.signalSemaphoreCount = 1;
  // One semaphore for each swapchain image, as the present of another image may still be waiting
  // on its own.
  submit.pSignalSemaphores = &s.present_ready[s.swap_index];
  if (const VkResult r = s.vkQueueSubmit(s.queue, 1, &submit, s.blit_done); r != VK_SUCCESS) {
    return std::unexpected(vulkan_failed("vkQueueSubmit", r));
  }
  VkPresentInfoKHR present{};
  present.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
  present.waitSemaphoreCount = 1;
  present.pWaitSemaphores = &s.present_ready[s.swap_index];
  present.swapchainCount = 1;
  present.pSwapchains = &s.swapchain;
  present.pImageIndices = &s.swap_index;
  // The boxes changed since the last present, to an engine that takes them.
  std::vector<VkRectLayerKHR> changed;
  // Declared at this level, with `changed`, because `present` points to them until the queue call
  // below.
  VkPresentRegionKHR region{};
  VkPresentRegionsKHR regions_info{};
  // The hint is given only when the changes are known and the picture fills the window; otherwise
  // the engine takes the whole image as changed.
  if (s.incremental_present && s.unpresented && same_size) {
    for (const VkRect2D& rect : surface_rects(*s.unpresented, w, h))
      changed.push_back({rect.offset, rect.extent, 0});
    region.rectangleCount = static_cast<std::uint32_t>(changed.size());
    region.pRectangles = changed.empty() ? nullptr : changed.data();
    regions_info.sType = VK_STRUCTURE_TYPE_PRESENT_REGIONS_KHR;
    regions_info.swapchainCount = 1;
    regions_info.pRegions = &region;
    present.pNext = &regions_info;
  }
  s.unpresented = std::vector<render::PixelBox>{};
  // The window shows the source once this present is done.
  s.unshown = std::vector<render::PixelBox>{};
  const VkResult r = s.vkQueuePresentKHR(s.queue, &present);
  // An out-of-date or lost surface is met again by the next acquisition.
  if (r != VK_SUCCESS && r != VK_SUBOPTIMAL_KHR && r != VK_ERROR_OUT_OF_DATE_KHR &&
      r != VK_ERROR_SURFACE_LOST_KHR) {
    return std::unexpected(vulkan_failed("vkQueuePresentKHR", r));
  }
  return {};
}

// None when the window's pixels cannot be opened, the swapchain has no size, or the wait for the
// device fails.
std::optional<ShownPixels> VulkanGpu::read_window() {
  State& s = *state_;
  if (!s.open_window_pixels() || s.swap_extent.width == 0 || s.swap_extent.height == 0) return std::nullopt;
  // The presents are done (and sent to the window) once the device is.
  if (!s.wait_frames()) return std::nullopt;
  return s.direct->read(s.swap_extent.width, s.swap_extent.height);
}

// Returns the whole source as rows without gaps, its top row first. It waits for the copy, so it
// stalls the caller.
std::expected<std::vector<std::uint32_t>, PresentError> VulkanGpu::read_source() {
  State& s = *state_;
  if (s.source.image == VK_NULL_HANDLE)
    return std::unexpected(present_error(PresentErrorKind::NotReady, "no source texture"));
  // The wait comes first because the render command buffer is recorded anew below and must not be
  // in use.
  if (auto waited = s.wait_frames(); !waited) return std::unexpected(waited.error());
  if (auto caught_up = s.catch_up_now(); !caught_up) return std::unexpected(caught_up.error());
  const VkDeviceSize bytes = VkDeviceSize{s.source.width} * s.source.height * 4;
  auto buffer = s.make_buffer(bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT);
  if (!buffer) return std::unexpected(buffer.error());
  VkCommandBuffer cmd = s.begin_commands(s.render_commands, s.render_done);
  // Row length and height are left at zero, which means rows packed tightly at the image's own
  // width.
  VkBufferImageCopy region{};
  region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  region.imageExtent = {s.source.width, s.source.height, 1};
  s.vkCmdCopyImageToBuffer(cmd, s.source.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer->buffer, 1,
                           &region);
  if (const VkResult r = s.submit_and_wait(cmd, s.render_done); r != VK_SUCCESS) {
    // The buffer belongs to this call alone and is dropped on failure as well as after the words
    // are built.
    s.drop_buffer(*buffer);
    return std::unexpected(vulkan_failed("read back", r));
  }
  std::vector<std::uint32_t> words(std::size_t{s.source.width} * s.source.height);
  const auto* bgra = static_cast<const std::uint8_t*>(buffer->mapped);
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Built byte by byte, so the result does not depend on the machine's byte order: bytes 10 20
    // 30 FF (blue, green, red, alpha) give 0xFF302010.
    words[i] = (std::uint32_t{bgra[i * 4 + 3]} << 24) | (std::uint32_t{bgra[i * 4 + 2]} << 16) |
               (std::uint32_t{bgra[i * 4 + 1]} << 8) | bgra[i * 4];
  }
  s.drop_buffer(*buffer);
  return words;
}

}  // namespace viewer::present
