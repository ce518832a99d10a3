#include "viewer/present/vulkan_gpu.hpp"

#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>
// SDL's Vulkan header must see Vulkan's own handle types first.
#include <SDL.h>
#include <SDL_vulkan.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "viewer/present/x11_pixels.hpp"

#include "quad_frag.spv.h"
#include "quad_vert.spv.h"

namespace viewer::present {

namespace {

constexpr std::uint64_t kWaitNanos = 10'000'000'000ull;
constexpr std::uint64_t kAcquireNanos = 1'000'000'000ull;
constexpr std::uint32_t kTile = 16;
// The grid boxes of several frames are laid on before a copy.
constexpr std::pair<std::int32_t, std::int32_t> kDamageCell{32, 8};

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

std::string failed_call(std::string_view call, VkResult result) {
  return fmt::format("{}: {}", call, vk_result_name(result));
}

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

}  // namespace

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
  std::vector<std::uint32_t> put_words;

  ~State();
  std::expected<void, std::string> load_device_commands(bool with_swapchain);
  std::expected<VkDeviceMemory, std::string> allocate(const VkMemoryRequirements& needs,
                                                      VkMemoryPropertyFlags flags) const;
  std::expected<Texture, std::string> make_texture(std::uint32_t width, std::uint32_t height, VkFormat format,
                                                   VkImageUsageFlags usage);
  void drop_texture(Texture& texture);
  std::expected<HostBuffer, std::string> make_buffer(VkDeviceSize size, VkBufferUsageFlags usage);
  void drop_buffer(HostBuffer& buffer);
  std::expected<void, std::string> ensure_buffer(HostBuffer& buffer, VkDeviceSize size,
                                                 VkBufferUsageFlags usage);
  std::expected<void, std::string> wait_frames();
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
  // Ends the command buffer, submits it and waits for it.
  VkResult submit_and_wait(VkCommandBuffer cmd, VkFence fence) {
    vkEndCommandBuffer(cmd);
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &cmd;
    VkResult r = vkQueueSubmit(queue, 1, &submit, fence);
    if (r == VK_SUCCESS) r = vkWaitForFences(device, 1, &fence, VK_TRUE, kWaitNanos);
    return r;
  }
  // The window's pixels, opened on first use; false when there are none.
  bool open_window_pixels() {
    if (!direct_tried) {
      direct_tried = true;
      direct = X11Pixels::open(window);
    }
    return direct != nullptr;
  }
};

namespace {

void barrier(const VulkanGpu::State& s, VkCommandBuffer cmd, VkImage image, VkImageLayout from,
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

std::string device_type_name(VkPhysicalDeviceType type) {
  switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
      return "IntegratedGpu";
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
      return "DiscreteGpu";
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
      return "VirtualGpu";
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
      return "Cpu";
    default:
      return "Other";
  }
}

// Hardware first: the order adapters are preferred in.
int adapter_rank(VkPhysicalDeviceType type) {
  switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
      return 0;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
      return 1;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
      return 2;
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
      return 4;
    default:
      return 3;
  }
}

bool is_srgb(VkFormat format) {
  switch (format) {
    case VK_FORMAT_R8_SRGB:
    case VK_FORMAT_R8G8_SRGB:
    case VK_FORMAT_R8G8B8_SRGB:
    case VK_FORMAT_B8G8R8_SRGB:
    case VK_FORMAT_R8G8B8A8_SRGB:
    case VK_FORMAT_B8G8R8A8_SRGB:
    case VK_FORMAT_A8B8G8R8_SRGB_PACK32:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string vk_result_name(int result) {
  switch (static_cast<VkResult>(result)) {
#define VELM_VK_RESULT(name) \
  case name:                 \
    return #name;
    VELM_VK_RESULT(VK_SUCCESS)
    VELM_VK_RESULT(VK_NOT_READY)
    VELM_VK_RESULT(VK_TIMEOUT)
    VELM_VK_RESULT(VK_INCOMPLETE)
    VELM_VK_RESULT(VK_SUBOPTIMAL_KHR)
    VELM_VK_RESULT(VK_ERROR_OUT_OF_HOST_MEMORY)
    VELM_VK_RESULT(VK_ERROR_OUT_OF_DEVICE_MEMORY)
    VELM_VK_RESULT(VK_ERROR_INITIALIZATION_FAILED)
    VELM_VK_RESULT(VK_ERROR_DEVICE_LOST)
    VELM_VK_RESULT(VK_ERROR_MEMORY_MAP_FAILED)
    VELM_VK_RESULT(VK_ERROR_LAYER_NOT_PRESENT)
    VELM_VK_RESULT(VK_ERROR_EXTENSION_NOT_PRESENT)
    VELM_VK_RESULT(VK_ERROR_FEATURE_NOT_PRESENT)
    VELM_VK_RESULT(VK_ERROR_INCOMPATIBLE_DRIVER)
    VELM_VK_RESULT(VK_ERROR_TOO_MANY_OBJECTS)
    VELM_VK_RESULT(VK_ERROR_FORMAT_NOT_SUPPORTED)
    VELM_VK_RESULT(VK_ERROR_SURFACE_LOST_KHR)
    VELM_VK_RESULT(VK_ERROR_NATIVE_WINDOW_IN_USE_KHR)
    VELM_VK_RESULT(VK_ERROR_OUT_OF_DATE_KHR)
#undef VELM_VK_RESULT
    default:
      return fmt::format("VkResult {}", result);
  }
}

VulkanGpu::State::~State() {
  if (device != VK_NULL_HANDLE && !device_commands_loaded) {
    if (vkDestroyDevice != nullptr) vkDestroyDevice(device, nullptr);
  } else if (device != VK_NULL_HANDLE) {
    vkDeviceWaitIdle(device);
    drop_swapchain(VK_NULL_HANDLE);
    if (framebuffer != VK_NULL_HANDLE) vkDestroyFramebuffer(device, framebuffer, nullptr);
    drop_texture(source);
    drop_texture(atlas);
    drop_texture(doc);
    drop_texture(shift_scratch);
    drop_buffer(doc_staging);
    drop_buffer(atlas_staging);
    drop_buffer(instances);
    drop_buffer(readback);
    if (pipeline != VK_NULL_HANDLE) vkDestroyPipeline(device, pipeline, nullptr);
    if (pipeline_layout != VK_NULL_HANDLE) vkDestroyPipelineLayout(device, pipeline_layout, nullptr);
    if (descriptor_pool != VK_NULL_HANDLE) vkDestroyDescriptorPool(device, descriptor_pool, nullptr);
    if (set_layout != VK_NULL_HANDLE) vkDestroyDescriptorSetLayout(device, set_layout, nullptr);
    if (sampler != VK_NULL_HANDLE) vkDestroySampler(device, sampler, nullptr);
    if (render_pass != VK_NULL_HANDLE) vkDestroyRenderPass(device, render_pass, nullptr);
    if (render_pass_kept != VK_NULL_HANDLE) vkDestroyRenderPass(device, render_pass_kept, nullptr);
    if (image_ready != VK_NULL_HANDLE) vkDestroySemaphore(device, image_ready, nullptr);
    if (render_done != VK_NULL_HANDLE) vkDestroyFence(device, render_done, nullptr);
    if (blit_done != VK_NULL_HANDLE) vkDestroyFence(device, blit_done, nullptr);
    if (pool != VK_NULL_HANDLE) vkDestroyCommandPool(device, pool, nullptr);
    vkDestroyDevice(device, nullptr);
  }
  if (surface != VK_NULL_HANDLE && vkDestroySurfaceKHR != nullptr)
    vkDestroySurfaceKHR(instance, surface, nullptr);
  if (instance != VK_NULL_HANDLE) vkDestroyInstance(instance, nullptr);
  // The loader stays loaded: SDL holds it too, and drivers do not all
  // unload cleanly.
  (void)library;
}

std::expected<void, std::string> VulkanGpu::State::load_device_commands(bool with_swapchain) {
#define VELM_VK_LOAD_DEVICE(name)                                          \
  name = reinterpret_cast<PFN_##name>(vkGetDeviceProcAddr(device, #name)); \
  if (name == nullptr) return std::unexpected(std::string("the Vulkan driver has no command " #name));
  VELM_VK_DEVICE_COMMANDS(VELM_VK_LOAD_DEVICE)
  if (with_swapchain) {
    VELM_VK_SWAPCHAIN_COMMANDS(VELM_VK_LOAD_DEVICE)
  }
#undef VELM_VK_LOAD_DEVICE
  device_commands_loaded = true;
  return {};
}

std::expected<VkDeviceMemory, std::string> VulkanGpu::State::allocate(const VkMemoryRequirements& needs,
                                                                      VkMemoryPropertyFlags flags) const {
  VkPhysicalDeviceMemoryProperties memory{};
  vkGetPhysicalDeviceMemoryProperties(physical, &memory);
  for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
    if ((needs.memoryTypeBits & (1u << i)) == 0 || (memory.memoryTypes[i].propertyFlags & flags) != flags)
      continue;
    VkMemoryAllocateInfo alloc{};
    alloc.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    alloc.allocationSize = needs.size;
    alloc.memoryTypeIndex = i;
    VkDeviceMemory made = VK_NULL_HANDLE;
    if (const VkResult r = vkAllocateMemory(device, &alloc, nullptr, &made); r != VK_SUCCESS) {
      return std::unexpected(failed_call("vkAllocateMemory", r));
    }
    return made;
  }
  return std::unexpected(std::string("no suitable memory type"));
}

std::expected<Texture, std::string> VulkanGpu::State::make_texture(std::uint32_t width, std::uint32_t height,
                                                                   VkFormat format, VkImageUsageFlags usage) {
  const std::uint32_t limit = std::max<std::uint32_t>(properties.limits.maxImageDimension2D, 1);
  if (width == 0 || height == 0 || width > limit || height > limit) {
    return std::unexpected(
        fmt::format("texture {}x{} outside the device's limit of {} pixels a side", width, height, limit));
  }
  Texture t;
  t.width = width;
  t.height = height;
  VkImageCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
  info.imageType = VK_IMAGE_TYPE_2D;
  info.format = format;
  info.extent = {width, height, 1};
  info.mipLevels = 1;
  info.arrayLayers = 1;
  info.samples = VK_SAMPLE_COUNT_1_BIT;
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  info.usage = usage;
  info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  if (const VkResult r = vkCreateImage(device, &info, nullptr, &t.image); r != VK_SUCCESS) {
    return std::unexpected(failed_call("vkCreateImage", r));
  }
  VkMemoryRequirements needs{};
  vkGetImageMemoryRequirements(device, t.image, &needs);
  auto memory = allocate(needs, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  if (!memory) {
    drop_texture(t);
    return std::unexpected(memory.error());
  }
  t.memory = *memory;
  vkBindImageMemory(device, t.image, t.memory, 0);
  VkImageViewCreateInfo view{};
  view.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
  view.image = t.image;
  view.viewType = VK_IMAGE_VIEW_TYPE_2D;
  view.format = format;
  view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  if (const VkResult r = vkCreateImageView(device, &view, nullptr, &t.view); r != VK_SUCCESS) {
    drop_texture(t);
    return std::unexpected(failed_call("vkCreateImageView", r));
  }
  return t;
}

void VulkanGpu::State::drop_texture(Texture& t) {
  if (t.view != VK_NULL_HANDLE) vkDestroyImageView(device, t.view, nullptr);
  if (t.image != VK_NULL_HANDLE) vkDestroyImage(device, t.image, nullptr);
  if (t.memory != VK_NULL_HANDLE) vkFreeMemory(device, t.memory, nullptr);
  t = Texture{};
}

std::expected<HostBuffer, std::string> VulkanGpu::State::make_buffer(VkDeviceSize size,
                                                                     VkBufferUsageFlags usage) {
  HostBuffer b;
  b.size = size;
  VkBufferCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
  info.size = size;
  info.usage = usage;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  if (const VkResult r = vkCreateBuffer(device, &info, nullptr, &b.buffer); r != VK_SUCCESS) {
    return std::unexpected(failed_call("vkCreateBuffer", r));
  }
  VkMemoryRequirements needs{};
  vkGetBufferMemoryRequirements(device, b.buffer, &needs);
  auto memory = allocate(needs, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
  if (!memory) {
    drop_buffer(b);
    return std::unexpected(memory.error());
  }
  b.memory = *memory;
  vkBindBufferMemory(device, b.buffer, b.memory, 0);
  if (const VkResult r = vkMapMemory(device, b.memory, 0, size, 0, &b.mapped); r != VK_SUCCESS) {
    drop_buffer(b);
    return std::unexpected(failed_call("vkMapMemory", r));
  }
  return b;
}

void VulkanGpu::State::drop_buffer(HostBuffer& b) {
  if (b.mapped != nullptr) vkUnmapMemory(device, b.memory);
  if (b.buffer != VK_NULL_HANDLE) vkDestroyBuffer(device, b.buffer, nullptr);
  if (b.memory != VK_NULL_HANDLE) vkFreeMemory(device, b.memory, nullptr);
  b = HostBuffer{};
}

std::expected<void, std::string> VulkanGpu::State::ensure_buffer(HostBuffer& buffer, VkDeviceSize size,
                                                                 VkBufferUsageFlags usage) {
  if (buffer.buffer != VK_NULL_HANDLE && buffer.size >= size) return {};
  drop_buffer(buffer);
  auto made = make_buffer(std::max<VkDeviceSize>(size, 4096), usage);
  if (!made) return std::unexpected(made.error());
  buffer = *made;
  return {};
}

std::expected<void, std::string> VulkanGpu::State::wait_frames() {
  const std::array<VkFence, 2> fences = {render_done, blit_done};
  if (const VkResult r = vkWaitForFences(device, 2, fences.data(), VK_TRUE, kWaitNanos); r != VK_SUCCESS) {
    return std::unexpected(failed_call("vkWaitForFences", r));
  }
  return {};
}

void VulkanGpu::State::write_doc_descriptor() {
  std::array<VkDescriptorImageInfo, 2> images{};
  images[0] = {sampler, atlas.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  images[1] = {sampler, doc.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  std::array<VkWriteDescriptorSet, 2> writes{};
  for (std::uint32_t i = 0; i < 2; ++i) {
    writes[i].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    writes[i].dstSet = descriptor_set;
    writes[i].dstBinding = i;
    writes[i].descriptorCount = 1;
    writes[i].descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    writes[i].pImageInfo = &images[i];
  }
  vkUpdateDescriptorSets(device, 2, writes.data(), 0, nullptr);
}

void VulkanGpu::State::drop_swapchain(VkSwapchainKHR keep) {
  for (VkSemaphore s : present_ready) vkDestroySemaphore(device, s, nullptr);
  present_ready.clear();
  swap_images.clear();
  if (swapchain != VK_NULL_HANDLE && swapchain != keep) vkDestroySwapchainKHR(device, swapchain, nullptr);
  swapchain = VK_NULL_HANDLE;
}

VulkanGpu::VulkanGpu() : state_(std::make_unique<State>()) {}
VulkanGpu::~VulkanGpu() = default;

std::expected<std::unique_ptr<VulkanGpu>, std::string> VulkanGpu::create_instance(SDL_Window* window,
                                                                                  const char* loader) {
  std::unique_ptr<VulkanGpu> gpu(new VulkanGpu());
  State& s = *gpu->state_;
  s.window = window;
  s.library = dlopen(loader, RTLD_NOW | RTLD_LOCAL);
  if (s.library == nullptr) {
    const char* why = dlerror();
    return std::unexpected(fmt::format("vulkan: cannot open {} ({})", loader, why != nullptr ? why : "?"));
  }
  s.get_instance_proc =
      reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(s.library, "vkGetInstanceProcAddr"));
  if (s.get_instance_proc == nullptr) {
    return std::unexpected(fmt::format("vulkan: {} has no command vkGetInstanceProcAddr", loader));
  }
  s.vkCreateInstance =
      reinterpret_cast<PFN_vkCreateInstance>(s.get_instance_proc(VK_NULL_HANDLE, "vkCreateInstance"));
  if (s.vkCreateInstance == nullptr) {
    return std::unexpected(fmt::format("vulkan: {} has no command vkCreateInstance", loader));
  }
  std::vector<const char*> extensions;
  if (window != nullptr) {
    unsigned count = 0;
    if (SDL_Vulkan_GetInstanceExtensions(window, &count, nullptr) == SDL_FALSE) {
      return std::unexpected(fmt::format("SDL_Vulkan_GetInstanceExtensions: {}", SDL_GetError()));
    }
    extensions.resize(count);
    SDL_Vulkan_GetInstanceExtensions(window, &count, extensions.data());
  }
  VkApplicationInfo app{};
  app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
  app.pApplicationName = "velm-office";
  app.apiVersion = VK_API_VERSION_1_1;
  VkInstanceCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
  info.pApplicationInfo = &app;
  info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.data();
  if (const VkResult r = s.vkCreateInstance(&info, nullptr, &s.instance); r != VK_SUCCESS) {
    return std::unexpected(failed_call("vkCreateInstance", r));
  }
#define VELM_VK_LOAD_INSTANCE(name)                                              \
  s.name = reinterpret_cast<PFN_##name>(s.get_instance_proc(s.instance, #name)); \
  if (s.name == nullptr) return std::unexpected(fmt::format("vulkan: {} has no command " #name, loader));
  VELM_VK_INSTANCE_COMMANDS(VELM_VK_LOAD_INSTANCE)
  if (window != nullptr) {
    VELM_VK_SURFACE_COMMANDS(VELM_VK_LOAD_INSTANCE)
  }
#undef VELM_VK_LOAD_INSTANCE
  return gpu;
}

std::expected<void, std::string> VulkanGpu::create_surface() {
  State& s = *state_;
  if (s.window == nullptr) return std::unexpected(std::string("surface: no window"));
  if (SDL_Vulkan_CreateSurface(s.window, s.instance, &s.surface) == SDL_FALSE) {
    return std::unexpected(fmt::format("surface: {}", SDL_GetError()));
  }
  return {};
}

std::expected<AdapterFacts, std::string> VulkanGpu::pick_adapter() {
  State& s = *state_;
  std::uint32_t count = 0;
  if (const VkResult r = s.vkEnumeratePhysicalDevices(s.instance, &count, nullptr); r != VK_SUCCESS) {
    return std::unexpected("adapter: " + failed_call("vkEnumeratePhysicalDevices", r));
  }
  std::vector<VkPhysicalDevice> devices(count);
  s.vkEnumeratePhysicalDevices(s.instance, &count, devices.data());
  int best_rank = 99;
  for (VkPhysicalDevice candidate : devices) {
    VkPhysicalDeviceProperties props{};
    s.vkGetPhysicalDeviceProperties(candidate, &props);
    std::uint32_t families = 0;
    s.vkGetPhysicalDeviceQueueFamilyProperties(candidate, &families, nullptr);
    std::vector<VkQueueFamilyProperties> family_props(families);
    s.vkGetPhysicalDeviceQueueFamilyProperties(candidate, &families, family_props.data());
    for (std::uint32_t f = 0; f < families; ++f) {
      if ((family_props[f].queueFlags & VK_QUEUE_GRAPHICS_BIT) == 0) continue;
      if (s.surface != VK_NULL_HANDLE) {
        VkBool32 presents = VK_FALSE;
        s.vkGetPhysicalDeviceSurfaceSupportKHR(candidate, f, s.surface, &presents);
        if (presents == VK_FALSE) continue;
      }
      const int rank = adapter_rank(props.deviceType);
      if (rank < best_rank) {
        best_rank = rank;
        s.physical = candidate;
        s.properties = props;
        s.queue_family = f;
      }
      break;
    }
  }
  if (s.physical == VK_NULL_HANDLE) {
    return std::unexpected(fmt::format("adapter: none of the {} Vulkan devices can draw{}", count,
                                       s.surface != VK_NULL_HANDLE ? " and present to this window" : ""));
  }
  return AdapterFacts{s.properties.deviceName, "Vulkan", device_type_name(s.properties.deviceType)};
}

std::expected<void, std::string> VulkanGpu::create_device() {
  State& s = *state_;
  const float priority = 1.0f;
  VkDeviceQueueCreateInfo queue{};
  queue.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
  queue.queueFamilyIndex = s.queue_family;
  queue.queueCount = 1;
  queue.pQueuePriorities = &priority;
  const bool with_surface = s.surface != VK_NULL_HANDLE;
  std::vector<const char*> extensions;
  if (with_surface) {
    extensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
    // Presents that name the changed boxes, where the device offers it.
    std::uint32_t count = 0;
    s.vkEnumerateDeviceExtensionProperties(s.physical, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> offered(count);
    s.vkEnumerateDeviceExtensionProperties(s.physical, nullptr, &count, offered.data());
    offered.resize(count);
    s.incremental_present = std::ranges::any_of(offered, [](const VkExtensionProperties& e) {
      return std::string_view(e.extensionName) == VK_KHR_INCREMENTAL_PRESENT_EXTENSION_NAME;
    });
    if (s.incremental_present) extensions.push_back(VK_KHR_INCREMENTAL_PRESENT_EXTENSION_NAME);
  }
  VkDeviceCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
  info.queueCreateInfoCount = 1;
  info.pQueueCreateInfos = &queue;
  info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.empty() ? nullptr : extensions.data();
  if (const VkResult r = s.vkCreateDevice(s.physical, &info, nullptr, &s.device); r != VK_SUCCESS) {
    return std::unexpected("device: " + failed_call("vkCreateDevice", r));
  }
  if (auto loaded = s.load_device_commands(with_surface); !loaded) {
    return std::unexpected("device: " + loaded.error());
  }
  s.vkGetDeviceQueue(s.device, s.queue_family, 0, &s.queue);
  if (!with_surface) {
    s.surface_format = {VK_FORMAT_B8G8R8A8_UNORM, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    return {};
  }
  std::uint32_t count = 0;
  s.vkGetPhysicalDeviceSurfaceFormatsKHR(s.physical, s.surface, &count, nullptr);
  std::vector<VkSurfaceFormatKHR> formats(count);
  s.vkGetPhysicalDeviceSurfaceFormatsKHR(s.physical, s.surface, &count, formats.data());
  formats.resize(count);
  if (formats.empty())
    return std::unexpected(std::string("surface không hỗ trợ định dạng nào trên adapter này"));
  const auto plain = std::find_if(formats.begin(), formats.end(),
                                  [](const VkSurfaceFormatKHR& f) { return !is_srgb(f.format); });
  s.surface_format = plain != formats.end() ? *plain : formats.front();
  return {};
}

std::expected<void, std::string> VulkanGpu::create_blitter() {
  State& s = *state_;
  VkCommandPoolCreateInfo pool{};
  pool.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
  pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  pool.queueFamilyIndex = s.queue_family;
  if (const VkResult r = s.vkCreateCommandPool(s.device, &pool, nullptr, &s.pool); r != VK_SUCCESS) {
    return std::unexpected("blitter: " + failed_call("vkCreateCommandPool", r));
  }
  std::array<VkCommandBuffer, 2> buffers{};
  VkCommandBufferAllocateInfo alloc{};
  alloc.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
  alloc.commandPool = s.pool;
  alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  alloc.commandBufferCount = 2;
  if (const VkResult r = s.vkAllocateCommandBuffers(s.device, &alloc, buffers.data()); r != VK_SUCCESS) {
    return std::unexpected("blitter: " + failed_call("vkAllocateCommandBuffers", r));
  }
  s.render_commands = buffers[0];
  s.blit_commands = buffers[1];
  VkFenceCreateInfo fence{};
  fence.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
  fence.flags = VK_FENCE_CREATE_SIGNALED_BIT;
  VkSemaphoreCreateInfo semaphore{};
  semaphore.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
  if (s.vkCreateFence(s.device, &fence, nullptr, &s.render_done) != VK_SUCCESS ||
      s.vkCreateFence(s.device, &fence, nullptr, &s.blit_done) != VK_SUCCESS ||
      s.vkCreateSemaphore(s.device, &semaphore, nullptr, &s.image_ready) != VK_SUCCESS) {
    return std::unexpected(std::string("blitter: cannot create its fences"));
  }
  return {};
}

std::expected<void, std::string> VulkanGpu::create_renderer() {
  State& s = *state_;
  const auto fail = [](std::string why) {
    return std::unexpected(fmt::format("{} renderer: {}", kRendererName, why));
  };

  VkAttachmentDescription colour{};
  colour.format = VK_FORMAT_R8G8B8A8_UNORM;
  colour.samples = VK_SAMPLE_COUNT_1_BIT;
  colour.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
  colour.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  colour.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
  colour.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
  colour.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  colour.finalLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
  VkAttachmentReference ref{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
  VkSubpassDescription subpass{};
  subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
  subpass.colorAttachmentCount = 1;
  subpass.pColorAttachments = &ref;
  VkSubpassDependency after{};
  after.srcSubpass = 0;
  after.dstSubpass = VK_SUBPASS_EXTERNAL;
  after.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  after.dstStageMask = VK_PIPELINE_STAGE_TRANSFER_BIT;
  after.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
  after.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
  VkRenderPassCreateInfo pass{};
  pass.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
  pass.attachmentCount = 1;
  pass.pAttachments = &colour;
  pass.subpassCount = 1;
  pass.pSubpasses = &subpass;
  pass.dependencyCount = 1;
  pass.pDependencies = &after;
  if (const VkResult r = s.vkCreateRenderPass(s.device, &pass, nullptr, &s.render_pass); r != VK_SUCCESS) {
    return fail(failed_call("vkCreateRenderPass", r));
  }
  // The pass of a frame of damaged boxes keeps the source's pixels, which
  // the last frame left ready to be copied from (and may be copying).
  colour.loadOp = VK_ATTACHMENT_LOAD_OP_LOAD;
  colour.initialLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
  VkSubpassDependency before{};
  before.srcSubpass = VK_SUBPASS_EXTERNAL;
  before.dstSubpass = 0;
  before.srcStageMask = VK_PIPELINE_STAGE_TRANSFER_BIT;
  before.dstStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  before.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
  const std::array<VkSubpassDependency, 2> kept_dependencies{before, after};
  pass.dependencyCount = static_cast<std::uint32_t>(kept_dependencies.size());
  pass.pDependencies = kept_dependencies.data();
  if (const VkResult r = s.vkCreateRenderPass(s.device, &pass, nullptr, &s.render_pass_kept);
      r != VK_SUCCESS) {
    return fail(failed_call("vkCreateRenderPass", r));
  }

  VkSamplerCreateInfo sampler{};
  sampler.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
  sampler.magFilter = VK_FILTER_LINEAR;
  sampler.minFilter = VK_FILTER_LINEAR;
  sampler.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
  sampler.addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  sampler.addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  sampler.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  if (const VkResult r = s.vkCreateSampler(s.device, &sampler, nullptr, &s.sampler); r != VK_SUCCESS) {
    return fail(failed_call("vkCreateSampler", r));
  }

  std::array<VkDescriptorSetLayoutBinding, 2> bindings{};
  for (std::uint32_t i = 0; i < 2; ++i) {
    bindings[i].binding = i;
    bindings[i].descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    bindings[i].descriptorCount = 1;
    bindings[i].stageFlags = VK_SHADER_STAGE_FRAGMENT_BIT;
  }
  VkDescriptorSetLayoutCreateInfo set_layout{};
  set_layout.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
  set_layout.bindingCount = 2;
  set_layout.pBindings = bindings.data();
  if (const VkResult r = s.vkCreateDescriptorSetLayout(s.device, &set_layout, nullptr, &s.set_layout);
      r != VK_SUCCESS) {
    return fail(failed_call("vkCreateDescriptorSetLayout", r));
  }
  VkDescriptorPoolSize pool_size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 2};
  VkDescriptorPoolCreateInfo pool{};
  pool.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
  pool.maxSets = 1;
  pool.poolSizeCount = 1;
  pool.pPoolSizes = &pool_size;
  if (const VkResult r = s.vkCreateDescriptorPool(s.device, &pool, nullptr, &s.descriptor_pool);
      r != VK_SUCCESS) {
    return fail(failed_call("vkCreateDescriptorPool", r));
  }
  VkDescriptorSetAllocateInfo set_alloc{};
  set_alloc.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
  set_alloc.descriptorPool = s.descriptor_pool;
  set_alloc.descriptorSetCount = 1;
  set_alloc.pSetLayouts = &s.set_layout;
  if (const VkResult r = s.vkAllocateDescriptorSets(s.device, &set_alloc, &s.descriptor_set);
      r != VK_SUCCESS) {
    return fail(failed_call("vkAllocateDescriptorSets", r));
  }

  VkPushConstantRange push{VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(float) * 2};
  VkPipelineLayoutCreateInfo layout{};
  layout.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
  layout.setLayoutCount = 1;
  layout.pSetLayouts = &s.set_layout;
  layout.pushConstantRangeCount = 1;
  layout.pPushConstantRanges = &push;
  if (const VkResult r = s.vkCreatePipelineLayout(s.device, &layout, nullptr, &s.pipeline_layout);
      r != VK_SUCCESS) {
    return fail(failed_call("vkCreatePipelineLayout", r));
  }

  const auto module_of = [&](const std::uint32_t* code, std::size_t bytes) {
    VkShaderModuleCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    info.codeSize = bytes;
    info.pCode = code;
    VkShaderModule module = VK_NULL_HANDLE;
    s.vkCreateShaderModule(s.device, &info, nullptr, &module);
    return module;
  };
  VkShaderModule vert = module_of(kQuadVert, sizeof(kQuadVert));
  VkShaderModule frag = module_of(kQuadFrag, sizeof(kQuadFrag));
  if (vert == VK_NULL_HANDLE || frag == VK_NULL_HANDLE) {
    if (vert != VK_NULL_HANDLE) s.vkDestroyShaderModule(s.device, vert, nullptr);
    if (frag != VK_NULL_HANDLE) s.vkDestroyShaderModule(s.device, frag, nullptr);
    return fail("vkCreateShaderModule failed");
  }
  std::array<VkPipelineShaderStageCreateInfo, 2> stages{};
  stages[0].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
  stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
  stages[0].module = vert;
  stages[0].pName = "main";
  stages[1] = stages[0];
  stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
  stages[1].module = frag;

  VkVertexInputBindingDescription binding{0, sizeof(Instance), VK_VERTEX_INPUT_RATE_INSTANCE};
  std::array<VkVertexInputAttributeDescription, 4> attributes{};
  for (std::uint32_t i = 0; i < 4; ++i) {
    attributes[i] = {i, 0, VK_FORMAT_R32G32B32A32_SFLOAT, static_cast<std::uint32_t>(i * sizeof(float) * 4)};
  }
  VkPipelineVertexInputStateCreateInfo input{};
  input.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
  input.vertexBindingDescriptionCount = 1;
  input.pVertexBindingDescriptions = &binding;
  input.vertexAttributeDescriptionCount = 4;
  input.pVertexAttributeDescriptions = attributes.data();
  VkPipelineInputAssemblyStateCreateInfo assembly{};
  assembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
  assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  VkPipelineViewportStateCreateInfo viewport{};
  viewport.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
  viewport.viewportCount = 1;
  viewport.scissorCount = 1;
  VkPipelineRasterizationStateCreateInfo raster{};
  raster.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
  raster.polygonMode = VK_POLYGON_MODE_FILL;
  raster.cullMode = VK_CULL_MODE_NONE;
  raster.lineWidth = 1.0f;
  VkPipelineMultisampleStateCreateInfo multisample{};
  multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
  multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
  // Premultiplied source over.
  VkPipelineColorBlendAttachmentState blend{};
  blend.blendEnable = VK_TRUE;
  blend.srcColorBlendFactor = VK_BLEND_FACTOR_ONE;
  blend.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
  blend.colorBlendOp = VK_BLEND_OP_ADD;
  blend.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
  blend.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
  blend.alphaBlendOp = VK_BLEND_OP_ADD;
  blend.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT |
                         VK_COLOR_COMPONENT_A_BIT;
  VkPipelineColorBlendStateCreateInfo blending{};
  blending.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
  blending.attachmentCount = 1;
  blending.pAttachments = &blend;
  const std::array<VkDynamicState, 2> dynamic_states = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
  VkPipelineDynamicStateCreateInfo dynamic{};
  dynamic.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
  dynamic.dynamicStateCount = 2;
  dynamic.pDynamicStates = dynamic_states.data();
  VkGraphicsPipelineCreateInfo pipeline{};
  pipeline.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
  pipeline.stageCount = 2;
  pipeline.pStages = stages.data();
  pipeline.pVertexInputState = &input;
  pipeline.pInputAssemblyState = &assembly;
  pipeline.pViewportState = &viewport;
  pipeline.pRasterizationState = &raster;
  pipeline.pMultisampleState = &multisample;
  pipeline.pColorBlendState = &blending;
  pipeline.pDynamicState = &dynamic;
  pipeline.layout = s.pipeline_layout;
  pipeline.renderPass = s.render_pass;
  const VkResult made =
      s.vkCreateGraphicsPipelines(s.device, VK_NULL_HANDLE, 1, &pipeline, nullptr, &s.pipeline);
  s.vkDestroyShaderModule(s.device, vert, nullptr);
  s.vkDestroyShaderModule(s.device, frag, nullptr);
  if (made != VK_SUCCESS) return fail(failed_call("vkCreateGraphicsPipelines", made));

  const std::uint32_t atlas_side =
      std::min(kAtlasSide, std::max<std::uint32_t>(s.properties.limits.maxImageDimension2D, 1));
  auto atlas = s.make_texture(atlas_side, atlas_side, VK_FORMAT_B8G8R8A8_UNORM,
                              VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT);
  if (!atlas) return fail(atlas.error());
  s.atlas = *atlas;
  auto doc = s.make_texture(1, 1, VK_FORMAT_B8G8R8A8_UNORM,
                            VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT);
  if (!doc) return fail(doc.error());
  s.doc = *doc;
  // Both textures start cleared and ready to sample.
  VkCommandBuffer cmd = s.render_commands;
  VkCommandBufferBeginInfo begin{};
  begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  s.vkWaitForFences(s.device, 1, &s.render_done, VK_TRUE, kWaitNanos);
  s.vkResetFences(s.device, 1, &s.render_done);
  s.vkResetCommandBuffer(cmd, 0);
  s.vkBeginCommandBuffer(cmd, &begin);
  const VkClearColorValue clear{};
  const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  for (Texture* t : {&s.atlas, &s.doc}) {
    with_texture_written(s, cmd, *t, [&] {
      s.vkCmdClearColorImage(cmd, t->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &clear, 1, &range);
    });
  }
  s.vkEndCommandBuffer(cmd);
  VkSubmitInfo submit{};
  submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &cmd;
  if (const VkResult r = s.vkQueueSubmit(s.queue, 1, &submit, s.render_done); r != VK_SUCCESS) {
    return fail(failed_call("vkQueueSubmit", r));
  }
  s.atlas_clear_pending = false;
  s.write_doc_descriptor();
  return {};
}

std::expected<void, std::string> VulkanGpu::wait_idle(std::chrono::milliseconds limit) {
  State& s = *state_;
  const std::array<VkFence, 2> fences = {s.render_done, s.blit_done};
  const auto nanos = static_cast<std::uint64_t>(std::chrono::nanoseconds(limit).count());
  if (const VkResult r = s.vkWaitForFences(s.device, 2, fences.data(), VK_TRUE, nanos); r != VK_SUCCESS) {
    return std::unexpected(vk_result_name(r));
  }
  return {};
}

std::uint32_t VulkanGpu::max_texture_dim() const { return state_->properties.limits.maxImageDimension2D; }

std::expected<void, std::string> VulkanGpu::configure_surface(std::uint32_t width, std::uint32_t height,
                                                              bool no_vsync) {
  State& s = *state_;
  if (s.surface == VK_NULL_HANDLE) return {};
  s.vkDeviceWaitIdle(s.device);
  VkSurfaceCapabilitiesKHR caps{};
  if (const VkResult r = s.vkGetPhysicalDeviceSurfaceCapabilitiesKHR(s.physical, s.surface, &caps);
      r != VK_SUCCESS) {
    return std::unexpected(failed_call("vkGetPhysicalDeviceSurfaceCapabilitiesKHR", r));
  }
  VkExtent2D extent{width, height};
  if (caps.currentExtent.width != UINT32_MAX) extent = caps.currentExtent;
  extent.width = std::clamp(extent.width, caps.minImageExtent.width, std::max(caps.maxImageExtent.width, 1u));
  extent.height =
      std::clamp(extent.height, caps.minImageExtent.height, std::max(caps.maxImageExtent.height, 1u));
  // A minimised window has no size: the old swapchain stays until it has one.
  if (extent.width == 0 || extent.height == 0) return {};
  const VkImageUsageFlags usage = VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if ((caps.supportedUsageFlags & usage) != usage) {
    return std::unexpected(std::string("surface: its images cannot be copied into"));
  }
  std::uint32_t mode_count = 0;
  s.vkGetPhysicalDeviceSurfacePresentModesKHR(s.physical, s.surface, &mode_count, nullptr);
  std::vector<VkPresentModeKHR> modes(mode_count);
  s.vkGetPhysicalDeviceSurfacePresentModesKHR(s.physical, s.surface, &mode_count, modes.data());
  VkPresentModeKHR mode = VK_PRESENT_MODE_FIFO_KHR;
  if (no_vsync) {
    for (VkPresentModeKHR wanted : {VK_PRESENT_MODE_MAILBOX_KHR, VK_PRESENT_MODE_IMMEDIATE_KHR}) {
      if (std::find(modes.begin(), modes.end(), wanted) != modes.end()) {
        mode = wanted;
        break;
      }
    }
  }
  VkCompositeAlphaFlagBitsKHR alpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
  if ((caps.supportedCompositeAlpha & alpha) == 0) {
    for (std::uint32_t bit = 1; bit != 0 && bit <= caps.supportedCompositeAlpha; bit <<= 1) {
      if ((caps.supportedCompositeAlpha & bit) != 0) {
        alpha = static_cast<VkCompositeAlphaFlagBitsKHR>(bit);
        break;
      }
    }
  }
  std::uint32_t images = std::max<std::uint32_t>(caps.minImageCount, 2);
  if (caps.maxImageCount != 0) images = std::min(images, caps.maxImageCount);
  VkSwapchainCreateInfoKHR info{};
  info.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
  info.surface = s.surface;
  info.minImageCount = images;
  info.imageFormat = s.surface_format.format;
  info.imageColorSpace = s.surface_format.colorSpace;
  info.imageExtent = extent;
  info.imageArrayLayers = 1;
  info.imageUsage = usage;
  info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
  info.preTransform = caps.currentTransform;
  info.compositeAlpha = alpha;
  info.presentMode = mode;
  info.clipped = VK_TRUE;
  info.oldSwapchain = s.swapchain;
  VkSwapchainKHR made = VK_NULL_HANDLE;
  const VkResult r = s.vkCreateSwapchainKHR(s.device, &info, nullptr, &made);
  s.drop_swapchain(VK_NULL_HANDLE);
  s.acquired = false;
  if (r != VK_SUCCESS) return std::unexpected(failed_call("vkCreateSwapchainKHR", r));
  s.swapchain = made;
  s.swap_extent = extent;
  std::uint32_t count = 0;
  s.vkGetSwapchainImagesKHR(s.device, s.swapchain, &count, nullptr);
  s.swap_images.resize(count);
  s.vkGetSwapchainImagesKHR(s.device, s.swapchain, &count, s.swap_images.data());
  s.swap_stale.assign(count, std::nullopt);
  s.unpresented.reset();
  s.unshown.reset();
  VkSemaphoreCreateInfo semaphore{};
  semaphore.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
  s.present_ready.assign(count, VK_NULL_HANDLE);
  for (VkSemaphore& ready : s.present_ready) s.vkCreateSemaphore(s.device, &semaphore, nullptr, &ready);
  return {};
}

std::expected<void, std::string> VulkanGpu::ensure_source(std::uint32_t width, std::uint32_t height) {
  State& s = *state_;
  if (s.source.image != VK_NULL_HANDLE && s.source.width == width && s.source.height == height) return {};
  if (auto waited = s.wait_frames(); !waited) return waited;
  if (s.framebuffer != VK_NULL_HANDLE) s.vkDestroyFramebuffer(s.device, s.framebuffer, nullptr);
  s.framebuffer = VK_NULL_HANDLE;
  s.source_kept = false;
  s.drop_texture(s.source);
  auto made = s.make_texture(width, height, VK_FORMAT_R8G8B8A8_UNORM,
                             VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
                                 VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT);
  if (!made) return std::unexpected(made.error());
  s.source = *made;
  VkFramebufferCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
  info.renderPass = s.render_pass;
  info.attachmentCount = 1;
  info.pAttachments = &s.source.view;
  info.width = width;
  info.height = height;
  info.layers = 1;
  if (const VkResult r = s.vkCreateFramebuffer(s.device, &info, nullptr, &s.framebuffer); r != VK_SUCCESS) {
    return std::unexpected(failed_call("vkCreateFramebuffer", r));
  }
  return {};
}

std::expected<void, std::string> VulkanGpu::ensure_doc_texture(std::uint32_t width, std::uint32_t height) {
  State& s = *state_;
  if (auto waited = s.wait_frames(); !waited) return waited;
  s.drop_texture(s.doc);
  auto made = s.make_texture(
      width, height, VK_FORMAT_B8G8R8A8_UNORM,
      VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT);
  if (!made) return std::unexpected(made.error());
  s.doc = *made;
  s.doc_pending = false;
  s.doc_regions.clear();
  s.doc_shift.reset();
  s.write_doc_descriptor();
  return {};
}

namespace {

// Before the staging buffer is written: the picture fits the texture and
// the frames that read the buffer are done.
std::expected<void, std::string> doc_staging_free(VulkanGpu::State& s, FrameView image, std::uint32_t width,
                                                  std::uint32_t height) {
  if (image.words == nullptr || width > image.width || height > image.height || width != s.doc.width ||
      height != s.doc.height) {
    return std::unexpected(std::string("document image does not match its texture"));
  }
  return s.wait_frames();
}

// The boxes cut to a width × height surface, empty ones left out.
std::vector<VkRect2D> surface_rects(std::span<const render::PixelBox> boxes, std::uint32_t width,
                                    std::uint32_t height) {
  std::vector<VkRect2D> rects;
  rects.reserve(boxes.size());
  for (const render::PixelBox& box : boxes) {
    const auto x0 = static_cast<std::uint32_t>(std::clamp<std::int64_t>(box.x0, 0, width));
    const auto x1 = static_cast<std::uint32_t>(std::clamp<std::int64_t>(box.x1, 0, width));
    const auto y0 = static_cast<std::uint32_t>(std::clamp<std::int64_t>(box.y0, 0, height));
    const auto y1 = static_cast<std::uint32_t>(std::clamp<std::int64_t>(box.y1, 0, height));
    if (x0 >= x1 || y0 >= y1) continue;
    rects.push_back({{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0)}, {x1 - x0, y1 - y0}});
  }
  return rects;
}

// The part of a scrolled area that keeps pixels, where they go (the source
// is `dx`, `dy` away); none when the area does not lie in a width × height
// image or nothing of it stays.
std::optional<VkRect2D> moved_part(const render::ScrolledArea& a, std::uint32_t width, std::uint32_t height) {
  const auto w = static_cast<std::int64_t>(width);
  const auto h = static_cast<std::int64_t>(height);
  if (a.x0 < 0 || a.y0 < 0 || a.x1 > w || a.y1 > h || a.x0 >= a.x1 || a.y0 >= a.y1) return std::nullopt;
  const std::int32_t x0 = std::max(a.x0, a.x0 - a.dx);
  const std::int32_t x1 = std::min(a.x1, a.x1 - a.dx);
  const std::int32_t y0 = std::max(a.y0, a.y0 - a.dy);
  const std::int32_t y1 = std::min(a.y1, a.y1 - a.dy);
  if (x0 >= x1 || y0 >= y1) return std::nullopt;
  return VkRect2D{{x0, y0}, {static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0)}};
}

// Adds a frame's changed boxes to what a copy lacks (none: all, and stays so).
void add_damage(std::optional<std::vector<render::PixelBox>>& lacking,
                const std::optional<std::vector<render::PixelBox>>& changed) {
  if (!changed) {
    lacking.reset();
  } else if (lacking) {
    lacking->insert(lacking->end(), changed->begin(), changed->end());
  }
}

// Makes the scratch image at least width × height.
std::expected<void, std::string> ensure_shift_scratch(VulkanGpu::State& s, std::uint32_t width,
                                                      std::uint32_t height) {
  if (s.shift_scratch.image != VK_NULL_HANDLE && s.shift_scratch.width >= width &&
      s.shift_scratch.height >= height)
    return {};
  s.drop_texture(s.shift_scratch);
  auto made = s.make_texture(std::max(width, s.shift_scratch.width), std::max(height, s.shift_scratch.height),
                             VK_FORMAT_R8G8B8A8_UNORM,
                             VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT);
  if (!made) return std::unexpected(made.error());
  s.shift_scratch = *made;
  return {};
}

// Records the move of the texture's area (in `layout` before and after):
// the pixels that stay go to the scratch image and back `dx`, `dy` away, as
// a copy inside one image must not overlap itself.
void record_move(const VulkanGpu::State& s, VkCommandBuffer cmd, const Texture& texture, VkImageLayout layout,
                 const VkRect2D& to, const render::ScrolledArea& area) {
  constexpr VkAccessFlags kAny = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
  constexpr VkPipelineStageFlags kAll = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
  barrier(s, cmd, texture.image, layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, kAny,
          VK_ACCESS_TRANSFER_READ_BIT, kAll, VK_PIPELINE_STAGE_TRANSFER_BIT);
  barrier(s, cmd, s.shift_scratch.image, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
          kAny, VK_ACCESS_TRANSFER_WRITE_BIT, kAll, VK_PIPELINE_STAGE_TRANSFER_BIT);
  VkImageCopy out{};
  out.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  out.srcOffset = {to.offset.x + area.dx, to.offset.y + area.dy, 0};
  out.dstSubresource = out.srcSubresource;
  out.dstOffset = {0, 0, 0};
  out.extent = {to.extent.width, to.extent.height, 1};
  s.vkCmdCopyImage(cmd, texture.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, s.shift_scratch.image,
                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &out);
  barrier(s, cmd, texture.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
          VK_ACCESS_TRANSFER_READ_BIT, VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
          VK_PIPELINE_STAGE_TRANSFER_BIT);
  barrier(s, cmd, s.shift_scratch.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
          VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT,
          VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
  VkImageCopy back = out;
  back.srcOffset = {0, 0, 0};
  back.dstOffset = {to.offset.x, to.offset.y, 0};
  s.vkCmdCopyImage(cmd, s.shift_scratch.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, texture.image,
                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &back);
  barrier(s, cmd, texture.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, layout, VK_ACCESS_TRANSFER_WRITE_BIT,
          kAny, VK_PIPELINE_STAGE_TRANSFER_BIT, kAll);
}

}  // namespace

void VulkanGpu::next_frame_damage(std::optional<std::vector<render::PixelBox>> boxes) {
  state_->frame_damage = std::move(boxes);
}

void VulkanGpu::next_frame_shift(std::optional<render::ScrolledArea> area) { state_->frame_shift = area; }

bool VulkanGpu::shift_doc(const render::ScrolledArea& area) {
  State& s = *state_;
  // Boxes waiting to be copied in belong before the move: the picture goes whole.
  if (s.doc.image == VK_NULL_HANDLE || s.doc_pending || s.doc_shift) return false;
  if (!moved_part(area, s.doc.width, s.doc.height)) return false;
  s.doc_shift = area;
  return true;
}

std::expected<void, std::string> VulkanGpu::upload_doc(FrameView image, std::uint32_t width,
                                                       std::uint32_t height) {
  State& s = *state_;
  if (auto free = doc_staging_free(s, image, width, height); !free) return free;
  const VkDeviceSize bytes = VkDeviceSize{width} * height * 4;
  if (auto ready = s.ensure_buffer(s.doc_staging, bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT); !ready)
    return ready;
  auto* out = static_cast<std::uint32_t*>(s.doc_staging.mapped);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::memcpy(out + std::size_t{y} * width, image.words + y * image.stride_words, std::size_t{width} * 4);
  }
  s.doc_pending = true;
  s.doc_regions.clear();
  s.doc_shift.reset();
  return {};
}

std::expected<void, std::string> VulkanGpu::upload_doc_boxes(FrameView image, std::uint32_t width,
                                                             std::uint32_t height,
                                                             std::span<const render::PixelBox> boxes) {
  State& s = *state_;
  if (auto free = doc_staging_free(s, image, width, height); !free) return free;
  const VkDeviceSize bytes = VkDeviceSize{width} * height * 4;
  if (s.doc_staging.size < bytes) return upload_doc(image, width, height);
  // The staging buffer keeps the picture's layout: each box goes where the
  // whole picture would put it, and is copied from there.
  auto* out = static_cast<std::uint32_t*>(s.doc_staging.mapped);
  const bool whole_pending = s.doc_pending && s.doc_regions.empty();
  for (const VkRect2D& rect : surface_rects(boxes, width, height)) {
    const auto x0 = static_cast<std::uint32_t>(rect.offset.x);
    const auto y0 = static_cast<std::uint32_t>(rect.offset.y);
    const std::uint32_t x1 = x0 + rect.extent.width;
    const std::uint32_t y1 = y0 + rect.extent.height;
    for (std::uint32_t y = y0; y < y1; ++y) {
      std::memcpy(out + std::size_t{y} * width + x0, image.words + y * image.stride_words + x0,
                  std::size_t{x1 - x0} * 4);
    }
    if (whole_pending) continue;
    VkBufferImageCopy region{};
    region.bufferOffset = (VkDeviceSize{y0} * width + x0) * 4;
    region.bufferRowLength = width;
    region.bufferImageHeight = height;
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageOffset = {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), 0};
    region.imageExtent = {x1 - x0, y1 - y0, 1};
    s.doc_regions.push_back(region);
  }
  if (!whole_pending && !s.doc_regions.empty()) s.doc_pending = true;
  return {};
}

std::expected<std::optional<ScratchReport>, std::string> VulkanGpu::render(const render::GpuScene& scene,
                                                                           const ScratchBudgets& budgets,
                                                                           render::SceneColour base,
                                                                           bool with_report) {
  State& s = *state_;
  if (s.framebuffer == VK_NULL_HANDLE) return std::unexpected(std::string("no source texture"));
  if (auto waited = s.wait_frames(); !waited) return std::unexpected(waited.error());
  // Only the damaged boxes are rendered when the source still holds the
  // last render; the source holds no whole render again until this one is
  // submitted.
  std::optional<std::vector<render::PixelBox>> damage = std::exchange(s.frame_damage, std::nullopt);
  std::optional<render::ScrolledArea> shift = std::exchange(s.frame_shift, std::nullopt);
  if (!s.source_kept) damage.reset();
  s.source_kept = false;
  const bool in_boxes = damage.has_value();
  // The moves this frame makes before it copies and draws, the scratch
  // image made for them before anything is recorded.
  const std::optional<render::ScrolledArea> doc_shift = std::exchange(s.doc_shift, std::nullopt);
  const std::optional<VkRect2D> doc_moved =
      doc_shift ? moved_part(*doc_shift, s.doc.width, s.doc.height) : std::nullopt;
  if (!in_boxes) shift.reset();
  const std::optional<VkRect2D> source_moved =
      shift ? moved_part(*shift, s.source.width, s.source.height) : std::nullopt;
  for (const std::optional<VkRect2D>& moved : {doc_moved, source_moved}) {
    if (!moved) continue;
    if (auto ready = ensure_shift_scratch(s, moved->extent.width, moved->extent.height); !ready)
      return std::unexpected(ready.error());
  }
  const std::vector<VkRect2D> kept_rects =
      in_boxes ? surface_rects(*damage, s.source.width, s.source.height) : std::vector<VkRect2D>{};

  // The instance buffer holds as many primitives as the `segments` budget.
  const std::uint32_t capacity = std::max<std::uint32_t>(budgets[4], 1);
  if (s.instance_capacity != capacity) {
    s.drop_buffer(s.instances);
    auto made = s.make_buffer(VkDeviceSize{capacity} * sizeof(Instance), VK_BUFFER_USAGE_VERTEX_BUFFER_BIT);
    if (!made) return std::unexpected(made.error());
    s.instances = *made;
    s.instance_capacity = capacity;
  }

  ScratchReport report;
  std::vector<Instance> list;
  list.reserve(scene.items.size());
  struct Upload {
    const ui::painter::SpritePixels* pixels;
    AtlasCell cell;
  };
  std::vector<Upload> uploads;
  const float atlas_w = static_cast<float>(s.atlas.width);
  const float atlas_h = static_cast<float>(s.atlas.height);
  const auto place = [&](std::uint32_t w, std::uint32_t h) -> std::optional<AtlasCell> {
    const std::uint32_t cw = w + 2;
    const std::uint32_t ch = h + 2;
    if (cw > s.atlas.width || ch > s.atlas.height) return std::nullopt;
    if (s.shelf_x + cw > s.atlas.width) {
      s.shelf_y += s.shelf_h;
      s.shelf_x = 0;
      s.shelf_h = 0;
    }
    if (s.shelf_y + ch > s.atlas.height) return std::nullopt;
    const AtlasCell cell{s.shelf_x + 1, s.shelf_y + 1};
    s.shelf_x += cw;
    s.shelf_h = std::max(s.shelf_h, ch);
    return cell;
  };
  std::uint64_t tiles = 0;
  const auto count_tiles = [&](float x0, float y0, float x1, float y1) {
    const auto span = [](float a, float b) {
      return static_cast<std::uint64_t>(std::max(0.0f, std::ceil(b / kTile) - std::floor(a / kTile)));
    };
    tiles += span(x0, x1) * span(y0, y1);
  };
  for (int pass = 0; pass < 2; ++pass) {
    list.clear();
    uploads.clear();
    tiles = 0;
    bool overflow = false;
    for (const render::SceneItem& item : scene.items) {
      if (const auto* shape = std::get_if<render::SceneRoundedRect>(&item)) {
        const float a = shape->colour.a;
        list.push_back({{shape->r.x0, shape->r.y0, shape->r.x1, shape->r.y1},
                        {shape->colour.r * a, shape->colour.g * a, shape->colour.b * a, a},
                        {shape->radius, shape->stroke, shape->stroke > 0.0f ? 1.0f : 0.0f, 0.0f},
                        {}});
        const float grow = shape->stroke / 2.0f + 1.0f;
        count_tiles(shape->r.x0 - grow, shape->r.y0 - grow, shape->r.x1 + grow, shape->r.y1 + grow);
      } else if (const auto* picture = std::get_if<render::SceneImage>(&item)) {
        const ui::painter::SpritePixels* pixels = picture->image.pixels.get();
        if (pixels == nullptr || pixels->width == 0 || pixels->height == 0) continue;
        AtlasCell cell;
        if (const auto hit = s.atlas_cells.find(picture->image.id); hit != s.atlas_cells.end()) {
          cell = hit->second;
        } else if (const auto placed = place(pixels->width, pixels->height)) {
          cell = *placed;
          s.atlas_cells.emplace(picture->image.id, cell);
          uploads.push_back({pixels, cell});
        } else {
          overflow = true;
          continue;
        }
        const float w = static_cast<float>(pixels->width);
        const float h = static_cast<float>(pixels->height);
        list.push_back(
            {{picture->x, picture->y, picture->x + w, picture->y + h},
             {},
             {0.0f, 0.0f, 2.0f, 0.0f},
             {static_cast<float>(cell.x) / atlas_w, static_cast<float>(cell.y) / atlas_h,
              (static_cast<float>(cell.x) + w) / atlas_w, (static_cast<float>(cell.y) + h) / atlas_h}});
        count_tiles(picture->x, picture->y, picture->x + w, picture->y + h);
      } else if (const auto* doc = std::get_if<render::SceneDocImage>(&item)) {
        const auto x = static_cast<float>(doc->x);
        const auto y = static_cast<float>(doc->y);
        const auto w = static_cast<float>(s.doc.width);
        const auto h = static_cast<float>(s.doc.height);
        list.push_back({{x, y, x + w, y + h}, {}, {0.0f, 0.0f, 3.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 1.0f}});
        count_tiles(x, y, x + w, y + h);
      }
    }
    if (!overflow || pass == 1) {
      if (overflow) report.failed |= 1;
      break;
    }
    // The atlas is full: start it again with only this frame's images.
    s.atlas_cells.clear();
    s.shelf_x = s.shelf_y = s.shelf_h = 0;
    s.atlas_clear_pending = true;
  }
  const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(list.size(), UINT32_MAX));
  const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(tiles, UINT32_MAX));
  report.used = {n,
                 count,
                 n,
                 n,
                 n,
                 0,
                 static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{count} * 2, UINT32_MAX))};
  const std::uint32_t drawn = std::min(n, s.instance_capacity);
  std::memcpy(s.instances.mapped, list.data(), std::size_t{drawn} * sizeof(Instance));

  VkDeviceSize upload_bytes = 0;
  for (const Upload& u : uploads) upload_bytes += VkDeviceSize{u.pixels->width} * u.pixels->height * 4;
  if (upload_bytes > 0) {
    if (auto ready = s.ensure_buffer(s.atlas_staging, upload_bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT);
        !ready) {
      return std::unexpected(ready.error());
    }
  }
  std::vector<VkBufferImageCopy> regions;
  VkDeviceSize offset = 0;
  for (const Upload& u : uploads) {
    std::memcpy(static_cast<std::byte*>(s.atlas_staging.mapped) + offset, u.pixels->words.data(),
                u.pixels->byte_size());
    VkBufferImageCopy region{};
    region.bufferOffset = offset;
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageOffset = {static_cast<std::int32_t>(u.cell.x), static_cast<std::int32_t>(u.cell.y), 0};
    region.imageExtent = {u.pixels->width, u.pixels->height, 1};
    regions.push_back(region);
    offset += u.pixels->byte_size();
  }

  VkCommandBuffer cmd = s.begin_commands(s.render_commands, s.render_done);
  if (doc_moved) record_move(s, cmd, s.doc, s.doc.layout, *doc_moved, *doc_shift);
  if (s.doc_pending) {
    with_texture_written(s, cmd, s.doc, [&] {
      VkBufferImageCopy region{};
      region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
      region.imageExtent = {s.doc.width, s.doc.height, 1};
      const bool whole = s.doc_regions.empty();
      s.vkCmdCopyBufferToImage(cmd, s.doc_staging.buffer, s.doc.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                               whole ? 1 : static_cast<std::uint32_t>(s.doc_regions.size()),
                               whole ? &region : s.doc_regions.data());
    });
    s.doc_pending = false;
    s.doc_regions.clear();
  }
  if (s.atlas_clear_pending || !regions.empty()) {
    with_texture_written(s, cmd, s.atlas, [&] {
      if (s.atlas_clear_pending) {
        const VkClearColorValue clear{};
        const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        s.vkCmdClearColorImage(cmd, s.atlas.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &clear, 1, &range);
        // Copies after the clear must see it done.
        barrier(s, cmd, s.atlas.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_ACCESS_TRANSFER_WRITE_BIT,
                VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
      }
      if (!regions.empty()) {
        s.vkCmdCopyBufferToImage(cmd, s.atlas_staging.buffer, s.atlas.image,
                                 VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                 static_cast<std::uint32_t>(regions.size()), regions.data());
      }
    });
    s.atlas_clear_pending = false;
  }
  if (source_moved)
    record_move(s, cmd, s.source, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, *source_moved, *shift);
  VkClearValue clear{};
  clear.color.float32[0] = base.r * base.a;
  clear.color.float32[1] = base.g * base.a;
  clear.color.float32[2] = base.b * base.a;
  clear.color.float32[3] = base.a;
  const VkRect2D whole{{0, 0}, {s.source.width, s.source.height}};
  // A whole frame clears the source and draws once; a frame of damaged
  // boxes clears and draws each box alone, the rest kept.
  const std::span<const VkRect2D> areas =
      in_boxes ? std::span<const VkRect2D>(kept_rects) : std::span<const VkRect2D>(&whole, 1);
  if (!areas.empty()) {
    VkRenderPassBeginInfo pass{};
    pass.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    pass.renderPass = in_boxes ? s.render_pass_kept : s.render_pass;
    pass.framebuffer = s.framebuffer;
    pass.renderArea = whole;
    if (in_boxes) {
      std::int32_t x0 = areas[0].offset.x;
      std::int32_t y0 = areas[0].offset.y;
      std::int32_t x1 = x0;
      std::int32_t y1 = y0;
      for (const VkRect2D& area : areas) {
        x0 = std::min(x0, area.offset.x);
        y0 = std::min(y0, area.offset.y);
        x1 = std::max(x1, area.offset.x + static_cast<std::int32_t>(area.extent.width));
        y1 = std::max(y1, area.offset.y + static_cast<std::int32_t>(area.extent.height));
      }
      pass.renderArea = {{x0, y0},
                         {static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0)}};
    } else {
      pass.clearValueCount = 1;
      pass.pClearValues = &clear;
    }
    s.vkCmdBeginRenderPass(cmd, &pass, VK_SUBPASS_CONTENTS_INLINE);
    if (in_boxes) {
      const VkClearAttachment base_colour{VK_IMAGE_ASPECT_COLOR_BIT, 0, clear};
      std::vector<VkClearRect> clears;
      clears.reserve(areas.size());
      for (const VkRect2D& area : areas) clears.push_back({area, 0, 1});
      s.vkCmdClearAttachments(cmd, 1, &base_colour, static_cast<std::uint32_t>(clears.size()), clears.data());
    }
    if (drawn > 0) {
      const VkViewport viewport{
          0.0f, 0.0f, static_cast<float>(s.source.width), static_cast<float>(s.source.height), 0.0f, 1.0f};
      s.vkCmdSetViewport(cmd, 0, 1, &viewport);
      s.vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, s.pipeline);
      s.vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, s.pipeline_layout, 0, 1,
                                &s.descriptor_set, 0, nullptr);
      const VkDeviceSize zero = 0;
      s.vkCmdBindVertexBuffers(cmd, 0, 1, &s.instances.buffer, &zero);
      const std::array<float, 2> size = {static_cast<float>(s.source.width),
                                         static_cast<float>(s.source.height)};
      s.vkCmdPushConstants(cmd, s.pipeline_layout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(size), size.data());
      for (const VkRect2D& area : areas) {
        s.vkCmdSetScissor(cmd, 0, 1, &area);
        s.vkCmdDraw(cmd, 6, drawn, 0, 0);
      }
    }
    s.vkCmdEndRenderPass(cmd);
  }
  s.vkEndCommandBuffer(cmd);
  VkSubmitInfo submit{};
  submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &cmd;
  if (const VkResult r = s.vkQueueSubmit(s.queue, 1, &submit, s.render_done); r != VK_SUCCESS) {
    return std::unexpected(failed_call("vkQueueSubmit", r));
  }
  s.source_kept = true;
  // What moved changed too, for every copy that holds the last frame.
  if (shift) damage->push_back({shift->x0, shift->y0, shift->x1, shift->y1});
  for (std::optional<std::vector<render::PixelBox>>& lacking : s.swap_stale) add_damage(lacking, damage);
  add_damage(s.unpresented, damage);
  add_damage(s.unshown, damage);
  if (!with_report) return std::optional<ScratchReport>{};
  if (const VkResult r = s.vkWaitForFences(s.device, 1, &s.render_done, VK_TRUE, kWaitNanos);
      r != VK_SUCCESS) {
    return std::unexpected(failed_call("vkWaitForFences", r));
  }
  return std::optional<ScratchReport>{report};
}

std::expected<bool, std::string> VulkanGpu::show_changed_boxes() {
  State& s = *state_;
  if (s.properties.deviceType != VK_PHYSICAL_DEVICE_TYPE_CPU || !s.unshown || !s.source_kept ||
      s.source.width != s.swap_extent.width || s.source.height != s.swap_extent.height)
    return false;
  const std::vector<render::PixelBox> boxes = render::disjoint_cover(
      *s.unshown, static_cast<std::int32_t>(s.source.width), static_cast<std::int32_t>(s.source.height),
      kDamageCell.first, kDamageCell.second);
  if (render::box_pixels(boxes) > kPutPixelsAtMost) return false;
  if (!s.open_window_pixels()) return false;
  const std::uint32_t w = s.source.width;
  const std::uint32_t h = s.source.height;
  const std::vector<VkRect2D> rects = surface_rects(boxes, w, h);
  if (!rects.empty()) {
    if (auto waited = s.wait_frames(); !waited) return std::unexpected(waited.error());
    if (auto ready = s.ensure_buffer(s.readback, VkDeviceSize{w} * h * 4, VK_BUFFER_USAGE_TRANSFER_DST_BIT);
        !ready) {
      return std::unexpected(ready.error());
    }
    // The boxes go where the whole picture would put them in the buffer.
    std::vector<VkBufferImageCopy> regions;
    regions.reserve(rects.size());
    for (const VkRect2D& rect : rects) {
      VkBufferImageCopy region{};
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
    VkCommandBuffer cmd = s.begin_commands(s.blit_commands, s.blit_done);
    s.vkCmdCopyImageToBuffer(cmd, s.source.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, s.readback.buffer,
                             static_cast<std::uint32_t>(regions.size()), regions.data());
    if (const VkResult r = s.submit_and_wait(cmd, s.blit_done); r != VK_SUCCESS)
      return std::unexpected(failed_call("copy of the changed boxes", r));
    // Red, green, blue bytes become the window's 0x00RRGGBB words.
    s.put_words.resize(std::size_t{w} * h);
    const auto* rgba = static_cast<const std::uint8_t*>(s.readback.mapped);
    for (const VkRect2D& rect : rects) {
      for (std::uint32_t y = 0; y < rect.extent.height; ++y) {
        const std::size_t row = (std::size_t{static_cast<std::uint32_t>(rect.offset.y)} + y) * w +
                                static_cast<std::uint32_t>(rect.offset.x);
        for (std::size_t i = row; i < row + rect.extent.width; ++i) {
          s.put_words[i] =
              (std::uint32_t{rgba[i * 4]} << 16) | (std::uint32_t{rgba[i * 4 + 1]} << 8) | rgba[i * 4 + 2];
        }
      }
    }
    s.direct->put({s.put_words.data(), w, h, w}, boxes);
  }
  s.unshown = std::vector<render::PixelBox>{};
  return true;
}

AcquireOutcome VulkanGpu::acquire() {
  State& s = *state_;
  if (s.window != nullptr &&
      (SDL_GetWindowFlags(s.window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0) {
    return AcquireOutcome::Occluded;
  }
  if (s.swapchain == VK_NULL_HANDLE) return AcquireOutcome::Outdated;
  if (s.vkWaitForFences(s.device, 1, &s.blit_done, VK_TRUE, kWaitNanos) != VK_SUCCESS)
    return AcquireOutcome::Timeout;
  const VkResult r = s.vkAcquireNextImageKHR(s.device, s.swapchain, kAcquireNanos, s.image_ready,
                                             VK_NULL_HANDLE, &s.swap_index);
  switch (r) {
    case VK_SUCCESS:
      s.acquired = true;
      return AcquireOutcome::Success;
    case VK_SUBOPTIMAL_KHR:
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

std::expected<void, std::string> VulkanGpu::blit_and_present() {
  State& s = *state_;
  if (!s.acquired) return {};
  s.acquired = false;
  VkImage target = s.swap_images[s.swap_index];
  VkCommandBuffer cmd = s.begin_commands(s.blit_commands, s.blit_done);
  const std::uint32_t w = std::min(s.swap_extent.width, s.source.width);
  const std::uint32_t h = std::min(s.swap_extent.height, s.source.height);
  const bool same_size = w == s.swap_extent.width && h == s.swap_extent.height;
  if (s.swap_stale.size() != s.swap_images.size()) s.swap_stale.assign(s.swap_images.size(), std::nullopt);
  // An image that holds an earlier frame gets only the boxes it lacks; the
  // boxes of several frames are laid out again so that they do not overlap.
  std::optional<std::vector<render::PixelBox>> lacking =
      std::exchange(s.swap_stale[s.swap_index], std::vector<render::PixelBox>{});
  if (!same_size) lacking.reset();
  if (lacking) {
    lacking = render::disjoint_cover(*lacking, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h),
                                     kDamageCell.first, kDamageCell.second);
  }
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
    barrier(s, cmd, target, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
            VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
            VK_PIPELINE_STAGE_TRANSFER_BIT);
  }
  const VkRect2D all{{0, 0}, {w, h}};
  const std::vector<VkRect2D> rects = lacking ? surface_rects(*lacking, w, h) : std::vector<VkRect2D>{all};
  std::vector<VkImageBlit> regions;
  regions.reserve(rects.size());
  for (const VkRect2D& rect : rects) {
    VkImageBlit region{};
    region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.srcOffsets[0] = {rect.offset.x, rect.offset.y, 0};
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
  submit.pSignalSemaphores = &s.present_ready[s.swap_index];
  if (const VkResult r = s.vkQueueSubmit(s.queue, 1, &submit, s.blit_done); r != VK_SUCCESS) {
    return std::unexpected(failed_call("vkQueueSubmit", r));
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
  VkPresentRegionKHR region{};
  VkPresentRegionsKHR regions_info{};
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
    return std::unexpected(failed_call("vkQueuePresentKHR", r));
  }
  return {};
}

std::optional<ShownPixels> VulkanGpu::read_window() {
  State& s = *state_;
  if (!s.open_window_pixels() || s.swap_extent.width == 0 || s.swap_extent.height == 0) return std::nullopt;
  // The presents are done (and sent to the window) once the device is.
  if (!s.wait_frames()) return std::nullopt;
  return s.direct->read(s.swap_extent.width, s.swap_extent.height);
}

std::expected<std::vector<std::uint32_t>, std::string> VulkanGpu::read_source() {
  State& s = *state_;
  if (s.source.image == VK_NULL_HANDLE) return std::unexpected(std::string("no source texture"));
  if (auto waited = s.wait_frames(); !waited) return std::unexpected(waited.error());
  const VkDeviceSize bytes = VkDeviceSize{s.source.width} * s.source.height * 4;
  auto buffer = s.make_buffer(bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT);
  if (!buffer) return std::unexpected(buffer.error());
  VkCommandBuffer cmd = s.begin_commands(s.render_commands, s.render_done);
  VkBufferImageCopy region{};
  region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  region.imageExtent = {s.source.width, s.source.height, 1};
  s.vkCmdCopyImageToBuffer(cmd, s.source.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer->buffer, 1,
                           &region);
  if (const VkResult r = s.submit_and_wait(cmd, s.render_done); r != VK_SUCCESS) {
    s.drop_buffer(*buffer);
    return std::unexpected(failed_call("read back", r));
  }
  std::vector<std::uint32_t> words(std::size_t{s.source.width} * s.source.height);
  const auto* rgba = static_cast<const std::uint8_t*>(buffer->mapped);
  for (std::size_t i = 0; i < words.size(); ++i) {
    words[i] = (std::uint32_t{rgba[i * 4 + 3]} << 24) | (std::uint32_t{rgba[i * 4]} << 16) |
               (std::uint32_t{rgba[i * 4 + 1]} << 8) | rgba[i * 4 + 2];
  }
  s.drop_buffer(*buffer);
  return words;
}

}  // namespace viewer::present
