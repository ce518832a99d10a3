#pragma once
// The Vulkan layer's own state, shared by its three files: the device and
// its resources (vulkan_gpu.cpp), the renderer and its frames
// (vulkan_renderer.cpp), and the way frames reach the window
// (vulkan_present.cpp). Included only by them.

#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "viewer/present/vulkan_gpu.hpp"
#include "viewer/present/x11_pixels.hpp"

namespace viewer::present {

namespace vulkan_detail {

inline constexpr std::uint64_t kWaitNanos = 10'000'000'000ull;
inline constexpr std::uint64_t kAcquireNanos = 1'000'000'000ull;
inline constexpr std::uint32_t kTile = 16;
// The grid boxes of several frames are laid on before a copy.
inline constexpr std::pair<std::int32_t, std::int32_t> kDamageCell{32, 8};
// The source's format: blue, green, red, alpha bytes, which on a
// little-endian machine are the window's 0xAARRGGBB words as they lie in
// memory and the usual format of a swapchain (then copied, not blitted).
inline constexpr VkFormat kSourceFormat = VK_FORMAT_B8G8R8A8_UNORM;

// Commands of the instance, then those of the device; surface and swapchain
// commands are looked up only when a window is used.
#define VELM_VK_INSTANCE_COMMANDS(X)          \
  X(vkDestroyInstance)                        \
  X(vkEnumeratePhysicalDevices)               \
  X(vkGetPhysicalDeviceProperties)            \
  X(vkGetPhysicalDeviceQueueFamilyProperties) \
  X(vkGetPhysicalDeviceMemoryProperties)      \
  X(vkGetPhysicalDeviceFormatProperties)      \
  X(vkCreateDevice)                           \
  X(vkEnumerateDeviceExtensionProperties)     \
  X(vkGetDeviceProcAddr)
#define VELM_VK_SURFACE_COMMANDS(X)            \
  X(vkDestroySurfaceKHR)                       \
  X(vkGetPhysicalDeviceSurfaceSupportKHR)      \
  X(vkGetPhysicalDeviceSurfaceCapabilitiesKHR) \
  X(vkGetPhysicalDeviceSurfaceFormatsKHR)      \
  X(vkGetPhysicalDeviceSurfacePresentModesKHR)
#define VELM_VK_DEVICE_COMMANDS(X) \
  X(vkDestroyDevice)               \
  X(vkGetDeviceQueue)              \
  X(vkDeviceWaitIdle)              \
  X(vkQueueSubmit)                 \
  X(vkCreateCommandPool)           \
  X(vkDestroyCommandPool)          \
  X(vkAllocateCommandBuffers)      \
  X(vkBeginCommandBuffer)          \
  X(vkEndCommandBuffer)            \
  X(vkResetCommandBuffer)          \
  X(vkCmdPipelineBarrier)          \
  X(vkCmdBlitImage)                \
  X(vkCmdCopyImage)                \
  X(vkCmdCopyBufferToImage)        \
  X(vkCmdCopyImageToBuffer)        \
  X(vkCmdBeginRenderPass)          \
  X(vkCmdEndRenderPass)            \
  X(vkCmdBindPipeline)             \
  X(vkCmdBindDescriptorSets)       \
  X(vkCmdBindVertexBuffers)        \
  X(vkCmdDraw)                     \
  X(vkCmdPushConstants)            \
  X(vkCmdSetViewport)              \
  X(vkCmdSetScissor)               \
  X(vkCmdClearColorImage)          \
  X(vkCmdClearAttachments)         \
  X(vkCreateFence)                 \
  X(vkDestroyFence)                \
  X(vkWaitForFences)               \
  X(vkResetFences)                 \
  X(vkCreateSemaphore)             \
  X(vkDestroySemaphore)            \
  X(vkCreateImage)                 \
  X(vkDestroyImage)                \
  X(vkCreateImageView)             \
  X(vkDestroyImageView)            \
  X(vkGetImageMemoryRequirements)  \
  X(vkBindImageMemory)             \
  X(vkCreateBuffer)                \
  X(vkDestroyBuffer)               \
  X(vkGetBufferMemoryRequirements) \
  X(vkBindBufferMemory)            \
  X(vkAllocateMemory)              \
  X(vkFreeMemory)                  \
  X(vkMapMemory)                   \
  X(vkUnmapMemory)                 \
  X(vkCreateSampler)               \
  X(vkDestroySampler)              \
  X(vkCreateDescriptorSetLayout)   \
  X(vkDestroyDescriptorSetLayout)  \
  X(vkCreateDescriptorPool)        \
  X(vkDestroyDescriptorPool)       \
  X(vkAllocateDescriptorSets)      \
  X(vkUpdateDescriptorSets)        \
  X(vkCreatePipelineLayout)        \
  X(vkDestroyPipelineLayout)       \
  X(vkCreateShaderModule)          \
  X(vkDestroyShaderModule)         \
  X(vkCreateGraphicsPipelines)     \
  X(vkDestroyPipeline)             \
  X(vkCreateRenderPass)            \
  X(vkDestroyRenderPass)           \
  X(vkCreateFramebuffer)           \
  X(vkDestroyFramebuffer)
#define VELM_VK_SWAPCHAIN_COMMANDS(X) \
  X(vkCreateSwapchainKHR)             \
  X(vkDestroySwapchainKHR)            \
  X(vkGetSwapchainImagesKHR)          \
  X(vkAcquireNextImageKHR)            \
  X(vkQueuePresentKHR)

#define VELM_VK_DECLARE(name) PFN_##name name = nullptr;

struct Texture {
  VkImage image = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkImageView view = VK_NULL_HANDLE;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
};

struct HostBuffer {
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceMemory memory = VK_NULL_HANDLE;
  void* mapped = nullptr;
  VkDeviceSize size = 0;
};

// One primitive as the vertex shader reads it.
struct Instance {
  std::array<float, 4> rect;
  std::array<float, 4> colour;
  std::array<float, 4> params;
  std::array<float, 4> uv;
};

struct AtlasCell {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};

}  // namespace vulkan_detail

using namespace vulkan_detail;

struct VulkanGpu::State {
  void* library = nullptr;
  PFN_vkGetInstanceProcAddr get_instance_proc = nullptr;
  PFN_vkCreateInstance vkCreateInstance = nullptr;
  VELM_VK_INSTANCE_COMMANDS(VELM_VK_DECLARE)
  VELM_VK_SURFACE_COMMANDS(VELM_VK_DECLARE)
  VELM_VK_DEVICE_COMMANDS(VELM_VK_DECLARE)
  VELM_VK_SWAPCHAIN_COMMANDS(VELM_VK_DECLARE)

  SDL_Window* window = nullptr;
  VkInstance instance = VK_NULL_HANDLE;
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  VkPhysicalDeviceProperties properties{};
  std::uint32_t queue_family = 0;
  VkDevice device = VK_NULL_HANDLE;
  VkQueue queue = VK_NULL_HANDLE;
  VkSurfaceFormatKHR surface_format{};

  VkSwapchainKHR swapchain = VK_NULL_HANDLE;
  std::vector<VkImage> swap_images;
  std::vector<VkSemaphore> present_ready;  // one per swapchain image
  VkExtent2D swap_extent{};
  std::uint32_t swap_index = 0;
  bool acquired = false;

  VkCommandPool pool = VK_NULL_HANDLE;
  VkCommandBuffer render_commands = VK_NULL_HANDLE;
  VkCommandBuffer blit_commands = VK_NULL_HANDLE;
  VkFence render_done = VK_NULL_HANDLE;
  VkFence blit_done = VK_NULL_HANDLE;
  VkSemaphore image_ready = VK_NULL_HANDLE;

  VkRenderPass render_pass = VK_NULL_HANDLE;
  // The same pass over the source's kept pixels (a frame of damaged boxes).
  VkRenderPass render_pass_kept = VK_NULL_HANDLE;
  VkDescriptorSetLayout set_layout = VK_NULL_HANDLE;
  VkDescriptorPool descriptor_pool = VK_NULL_HANDLE;
  VkDescriptorSet descriptor_set = VK_NULL_HANDLE;
  VkPipelineLayout pipeline_layout = VK_NULL_HANDLE;
  VkPipeline pipeline = VK_NULL_HANDLE;
  VkSampler sampler = VK_NULL_HANDLE;
  VkSampler doc_sampler = VK_NULL_HANDLE;

  Texture source;
  VkFramebuffer framebuffer = VK_NULL_HANDLE;
  Texture atlas;
  Texture doc;
  HostBuffer doc_staging;
  bool doc_pending = false;
  // The parts of the staging buffer to copy; empty for all of it.
  std::vector<VkBufferImageCopy> doc_regions;
  HostBuffer atlas_staging;
  HostBuffer instances;
  std::uint32_t instance_capacity = 0;

  std::unordered_map<std::uint64_t, AtlasCell> atlas_cells;
  std::uint32_t shelf_x = 0;
  std::uint32_t shelf_y = 0;
  std::uint32_t shelf_h = 0;
  bool atlas_clear_pending = true;
  bool device_commands_loaded = false;

  // The source holds the last render's pixels.
  bool source_kept = false;
  // Those pixels are the document picture's and nothing else's, the
  // picture at the source's origin covering it.
  bool source_is_picture = false;
  // What the next render changes in the source (none: all of it), and
  // the area it moves first.
  std::optional<std::vector<render::PixelBox>> frame_damage;
  std::optional<render::ScrolledArea> frame_shift;
  // The area of the document texture the next render moves before it
  // copies the pending boxes in.
  std::optional<render::ScrolledArea> doc_shift;
  // Where a moved area's pixels wait between the two copies.
  Texture shift_scratch;
  // Per swapchain image, the source boxes it does not hold yet (none: any
  // pixel may differ).
  std::vector<std::optional<std::vector<render::PixelBox>>> swap_stale;
  // The source boxes changed since the last present, for a presentation
  // engine that takes them (none: all).
  std::optional<std::vector<render::PixelBox>> unpresented;
  bool incremental_present = false;
  // The source boxes the window does not show yet (none: unknown), and
  // what sends boxes to it straight from the source on a software device.
  std::optional<std::vector<render::PixelBox>> unshown;
  std::unique_ptr<X11Pixels> direct;
  bool direct_tried = false;
  HostBuffer readback;
  // The boxes the last render's own submission copied into `readback`, or
  // into the window's shared memory when `read_into_shared`.
  std::optional<std::vector<render::PixelBox>> read_ahead;
  bool read_into_shared = false;
  // The window's shared memory taken as a buffer the device copies into
  // (a software device that takes host memory), and where it lies.
  PFN_vkGetMemoryHostPointerPropertiesEXT vkGetMemoryHostPointerPropertiesEXT = nullptr;
  HostBuffer shared_buffer;
  const void* shared_host = nullptr;
  // While the window takes each frame's boxes straight from the picture,
  // the device is left alone: with `lagging`, the document texture and the
  // source (the picture alone) lack what the picture changed since, first
  // `lag_shift` (the moves of one area made one move) and then `lag_boxes`
  // (picture pixels), brought in only when a frame needs them.
  bool lagging = false;
  std::optional<render::ScrolledArea> lag_shift;
  std::vector<render::PixelBox> lag_boxes;
  // The picture the latest upload was given, which its owner keeps (as the
  // window's frame is kept) until the next: the lacking boxes come from it.
  FrameView latest_picture{};

  ~State();
  std::expected<void, PresentError> load_device_commands(bool with_swapchain);
  std::expected<VkDeviceMemory, PresentError> allocate(const VkMemoryRequirements& needs,
                                                       VkMemoryPropertyFlags flags) const;
  std::expected<Texture, PresentError> make_texture(std::uint32_t width, std::uint32_t height,
                                                    VkFormat format, VkImageUsageFlags usage);
  void drop_texture(Texture& texture);
  std::expected<HostBuffer, PresentError> make_buffer(VkDeviceSize size, VkBufferUsageFlags usage);
  void drop_buffer(HostBuffer& buffer);
  std::expected<void, PresentError> ensure_buffer(HostBuffer& buffer, VkDeviceSize size,
                                                  VkBufferUsageFlags usage);
  std::expected<void, PresentError> wait_frames();
  void write_doc_descriptor();
  void drop_swapchain(VkSwapchainKHR keep);
  // The command buffer emptied and begun for one submission, its fence unsignalled.
  VkCommandBuffer begin_commands(VkCommandBuffer cmd, VkFence fence) {
    vkResetFences(device, 1, &fence);
    vkResetCommandBuffer(cmd, 0);
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(cmd, &begin);
    return cmd;
  }
  // Ends the command buffer and submits it, the fence signalled when it is done.
  VkResult submit(VkCommandBuffer cmd, VkFence fence) {
    vkEndCommandBuffer(cmd);
    VkSubmitInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    info.commandBufferCount = 1;
    info.pCommandBuffers = &cmd;
    return vkQueueSubmit(queue, 1, &info, fence);
  }
  // The same, then waits for it.
  VkResult submit_and_wait(VkCommandBuffer cmd, VkFence fence) {
    VkResult r = submit(cmd, fence);
    if (r == VK_SUCCESS) r = vkWaitForFences(device, 1, &fence, VK_TRUE, kWaitNanos);
    return r;
  }
  // The boxes a frame lacking these (none: all) would send to the window
  // straight from the source, on a software device whose window takes
  // them; none when frames go through the swapchain.
  std::optional<std::vector<render::PixelBox>> boxes_to_show(
      const std::optional<std::vector<render::PixelBox>>& lacking);
  // A software device whose window takes boxes straight from the source
  // (or the picture it holds).
  bool shows_straight();
  // Notes a move of the picture's area the device's images lack.
  void lag_move(const render::ScrolledArea& area);
  // Stages what the device's images lack for the next submission: the
  // picture's boxes in the staging buffer, the move as `doc_shift`; the
  // source's part (picture pixels, none: all of it) is returned for the
  // caller to bring in. Nothing lags after it.
  std::expected<std::optional<std::vector<render::PixelBox>>, PresentError> stage_lag();
  // Brings the device's images up to date in a submission of their own,
  // waited for (a present or a read of the source needs them).
  std::expected<void, PresentError> catch_up_now();
  // Records the copy of the source's boxes into `readback`, where the whole
  // picture would put them, for the host to read.
  void record_readback(VkCommandBuffer cmd, std::span<const VkRect2D> rects, VkBuffer into);
  // The window's shared memory (`words`, from a page on to a whole 64 KiB)
  // as `shared_buffer`; false when the device cannot take it.
  bool take_shared(std::span<std::uint32_t> words);
  void drop_shared_buffer();
  // The window's pixels, opened on first use; false when there are none.
  bool open_window_pixels() {
    if (!direct_tried) {
      direct_tried = true;
      direct = X11Pixels::open(window);
    }
    return direct != nullptr;
  }
};

namespace vulkan_detail {

inline void barrier(const VulkanGpu::State& s, VkCommandBuffer cmd, VkImage image, VkImageLayout from,
                    VkImageLayout to, VkAccessFlags src_access, VkAccessFlags dst_access,
                    VkPipelineStageFlags src_stage, VkPipelineStageFlags dst_stage) {
  VkImageMemoryBarrier b{};
  b.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
  b.srcAccessMask = src_access;
  b.dstAccessMask = dst_access;
  b.oldLayout = from;
  b.newLayout = to;
  b.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  b.image = image;
  b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  s.vkCmdPipelineBarrier(cmd, src_stage, dst_stage, 0, 0, nullptr, 0, nullptr, 1, &b);
}

// Moves a sampled texture to a copy destination and back around `record`.
template <typename Record>
void with_texture_written(const VulkanGpu::State& s, VkCommandBuffer cmd, Texture& texture, Record record) {
  barrier(s, cmd, texture.image, texture.layout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
          VK_ACCESS_SHADER_READ_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
          VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
          VK_PIPELINE_STAGE_TRANSFER_BIT);
  record();
  barrier(s, cmd, texture.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
          VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT,
          VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT);
  texture.layout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
}

// The boxes cut to a width × height surface, empty ones left out.
std::vector<VkRect2D> surface_rects(std::span<const render::PixelBox> boxes, std::uint32_t width,
                                    std::uint32_t height);

}  // namespace vulkan_detail

}  // namespace viewer::present
