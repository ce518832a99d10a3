/*
 * Brings up Vulkan from a library opened at run time and looks after the images, buffers and
 * swapchain the viewer draws with. The steps build on one another: instance, surface, adapter,
 * device, then blitter, each leaving its handles in the one State that the next step reads;
 * without a window the surface step is left out. Failures come back as PresentError values, and
 * the State's destructor releases the handles it holds. The source, the doc texture and the
 * swapchain are replaced after a wait, because the GPU may still be reading the old ones.
 */
#include "viewer/present/vulkan_gpu.hpp"

#include "viewer/present/vulkan_state.hpp"
// SDL's Vulkan header must see Vulkan's own handle types first.
#include <SDL.h>
#include <SDL_vulkan.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace viewer::present {

namespace {

// Types without a name of their own, including those a newer driver might report, come out as
// "Other".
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
    // A software device ranks behind even an unknown type, so it is picked only when nothing else
    // can draw. Lower numbers win in pick_adapter.
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
      return 4;
    default:
      return 3;
  }
}

// Vulkan encodes colours when it draws or blits into an sRGB format, which would change values
// that are already encoded. create_device uses this to pass such formats over; a format not listed
// counts as plain.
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
  // A listed code gives its own name, so -4 reads "VK_ERROR_DEVICE_LOST"; one that is not listed
  // keeps its number, so -12 reads "VkResult -12".
  switch (static_cast<VkResult>(result)) {
// The # turns the constant's name into text, so the case label and the returned string cannot
// drift apart.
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
  // The flag is still false when loading the device commands stopped partway. Other command
  // pointers may then be null, and nothing but the device has been made from it yet, so the device
  // alone is destroyed, provided its own destroy command was found.
  if (device != VK_NULL_HANDLE && !device_commands_loaded) {
    if (vkDestroyDevice != nullptr) vkDestroyDevice(device, nullptr);
  } else if (device != VK_NULL_HANDLE) {
    // Vulkan forbids destroying objects that submitted work still uses, so the queue is drained
    // before anything below goes.
    vkDeviceWaitIdle(device);
    drop_swapchain(VK_NULL_HANDLE);
    // The framebuffer refers to the view of the source texture, so it goes before that texture
    // does.
    if (framebuffer != VK_NULL_HANDLE) vkDestroyFramebuffer(device, framebuffer, nullptr);
    drop_texture(source);
    drop_texture(atlas);
    drop_texture(doc);
    drop_texture(shift_scratch);
    drop_buffer(doc_staging);
    drop_buffer(atlas_staging);
    drop_buffer(instances);
    drop_buffer(readback);
    drop_shared_buffer();
    if (pipeline != VK_NULL_HANDLE) vkDestroyPipeline(device, pipeline, nullptr);
    if (pipeline_layout != VK_NULL_HANDLE) vkDestroyPipelineLayout(device, pipeline_layout, nullptr);
    // The descriptor set is not freed by itself: it goes with the pool it came from.
    if (descriptor_pool != VK_NULL_HANDLE) vkDestroyDescriptorPool(device, descriptor_pool, nullptr);
    if (set_layout != VK_NULL_HANDLE) vkDestroyDescriptorSetLayout(device, set_layout, nullptr);
    if (sampler != VK_NULL_HANDLE) vkDestroySampler(device, sampler, nullptr);
    if (doc_sampler != VK_NULL_HANDLE) vkDestroySampler(device, doc_sampler, nullptr);
    if (render_pass != VK_NULL_HANDLE) vkDestroyRenderPass(device, render_pass, nullptr);
    if (render_pass_kept != VK_NULL_HANDLE) vkDestroyRenderPass(device, render_pass_kept, nullptr);
    if (image_ready != VK_NULL_HANDLE) vkDestroySemaphore(device, image_ready, nullptr);
    if (render_done != VK_NULL_HANDLE) vkDestroyFence(device, render_done, nullptr);
    if (blit_done != VK_NULL_HANDLE) vkDestroyFence(device, blit_done, nullptr);
    // Takes render_commands and blit_commands with it, which were allocated from this pool. The
    // device comes last, once all its children are gone.
    if (pool != VK_NULL_HANDLE) vkDestroyCommandPool(device, pool, nullptr);
    vkDestroyDevice(device, nullptr);
  }
  // The surface belongs to the instance and must outlive the swapchain made on it, so it goes
  // between the two. The command pointer is checked because the surface commands are loaded only
  // for a window.
  if (surface != VK_NULL_HANDLE && vkDestroySurfaceKHR != nullptr)
    vkDestroySurfaceKHR(instance, surface, nullptr);
  if (instance != VK_NULL_HANDLE) vkDestroyInstance(instance, nullptr);
  // The loader stays loaded: SDL holds it too, and drivers do not all
  // unload cleanly.
  (void)library;
}

// Fills in one pointer per command in the lists and stops at the first that the driver does not
// give. The swapchain commands are asked for only with a surface, since they belong to an
// extension that is enabled only then.
std::expected<void, PresentError> VulkanGpu::State::load_device_commands(bool with_swapchain) {
#define VELM_VK_LOAD_DEVICE(name)                                          \
  name = reinterpret_cast<PFN_##name>(vkGetDeviceProcAddr(device, #name)); \
  if (name == nullptr) return std::unexpected(command_missing(#name, "the Vulkan driver"));
  VELM_VK_DEVICE_COMMANDS(VELM_VK_LOAD_DEVICE)
  if (with_swapchain) {
    VELM_VK_SWAPCHAIN_COMMANDS(VELM_VK_LOAD_DEVICE)
  }
#undef VELM_VK_LOAD_DEVICE
  // Set last, so that it is true only when no pointer from the lists is missing; the destructor
  // relies on this to choose its way of cleaning up.
  device_commands_loaded = true;
  return {};
}

// Takes the first memory type that the resource allows and that has all the asked flags. With
// memoryTypeBits 0b0110, type 0 is passed over; if type 1 is device-local only and host-visible
// memory is wanted, type 2 is next. A failed allocation is returned as it is, without trying a
// later type.
std::expected<VkDeviceMemory, PresentError> VulkanGpu::State::allocate(const VkMemoryRequirements& needs,
                                                                       VkMemoryPropertyFlags flags) const {
  VkPhysicalDeviceMemoryProperties memory{};
  vkGetPhysicalDeviceMemoryProperties(physical, &memory);
  for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
    // Both tests are needed: bit i of the mask says whether the resource may live in type i, and
    // the flags say whether the type suits the caller. Extra flags on the type do no harm.
    if ((needs.memoryTypeBits & (1u << i)) == 0 || (memory.memoryTypes[i].propertyFlags & flags) != flags)
      continue;
    VkMemoryAllocateInfo alloc{};
    alloc.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    alloc.allocationSize = needs.size;
    alloc.memoryTypeIndex = i;
    VkDeviceMemory made = VK_NULL_HANDLE;
    if (const VkResult r = vkAllocateMemory(device, &alloc, nullptr, &made); r != VK_SUCCESS) {
      return std::unexpected(vulkan_failed("vkAllocateMemory", r));
    }
    return made;
  }
  return std::unexpected(present_error(PresentErrorKind::Unsupported, "no suitable memory type"));
}

// Makes an image, its device-local memory and a view of it, in that order. The caller owns the
// result and gives it back through drop_texture.
std::expected<Texture, PresentError> VulkanGpu::State::make_texture(std::uint32_t width, std::uint32_t height,
                                                                    VkFormat format,
                                                                    VkImageUsageFlags usage) {
  // Checked here because going past the limit breaks Vulkan's rules rather than giving an error to
  // handle. With a limit of 16384, a width of 20000 ends as TooLarge, and so does a side of 0.
  const std::uint32_t limit = std::max<std::uint32_t>(properties.limits.maxImageDimension2D, 1);
  if (width == 0 || height == 0 || width > limit || height > limit) {
    return std::unexpected(present_error(
        PresentErrorKind::TooLarge,
        fmt::format("texture {}x{} outside the device's limit of {} pixels a side", width, height, limit)));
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
  // The new image has no defined content and must be moved to a usable layout before its first
  // use.
  info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  if (const VkResult r = vkCreateImage(device, &info, nullptr, &t.image); r != VK_SUCCESS) {
    return std::unexpected(vulkan_failed("vkCreateImage", r));
  }
  VkMemoryRequirements needs{};
  vkGetImageMemoryRequirements(device, t.image, &needs);
  auto memory = allocate(needs, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  if (!memory) {
    // Only the image exists at this point; drop_texture skips the handles that are still null.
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
    return std::unexpected(vulkan_failed("vkCreateImageView", r));
  }
  return t;
}

// Destroys in the order of dependence: the view, the image it looks at, then the memory behind it.
// Resetting the struct makes a second call do nothing. It does not wait, so the GPU must already
// be done with the texture.
void VulkanGpu::State::drop_texture(Texture& t) {
  if (t.view != VK_NULL_HANDLE) vkDestroyImageView(device, t.view, nullptr);
  if (t.image != VK_NULL_HANDLE) vkDestroyImage(device, t.image, nullptr);
  if (t.memory != VK_NULL_HANDLE) vkFreeMemory(device, t.memory, nullptr);
  t = Texture{};
}

// Makes a buffer the CPU writes or reads directly. The coherent flag means that no flush or
// invalidate calls are needed around those accesses, and the memory stays mapped until
// drop_buffer.
std::expected<HostBuffer, PresentError> VulkanGpu::State::make_buffer(VkDeviceSize size,
                                                                      VkBufferUsageFlags usage) {
  HostBuffer b;
  b.size = size;
  VkBufferCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
  info.size = size;
  info.usage = usage;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  if (const VkResult r = vkCreateBuffer(device, &info, nullptr, &b.buffer); r != VK_SUCCESS) {
    return std::unexpected(vulkan_failed("vkCreateBuffer", r));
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
    return std::unexpected(vulkan_failed("vkMapMemory", r));
  }
  return b;
}

// Unmaps first, while the memory still exists, and leaves an empty struct that can be dropped
// again. As with textures, the caller makes sure that no submitted work still uses the buffer.
void VulkanGpu::State::drop_buffer(HostBuffer& b) {
  if (b.mapped != nullptr) vkUnmapMemory(device, b.memory);
  if (b.buffer != VK_NULL_HANDLE) vkDestroyBuffer(device, b.buffer, nullptr);
  if (b.memory != VK_NULL_HANDLE) vkFreeMemory(device, b.memory, nullptr);
  b = HostBuffer{};
}

// Grows but never shrinks, and growing loses the old content and the old mapped address. A first
// request of 100 bytes makes a buffer of 4096, a later one of 3000 is met by it, and one of 5000
// replaces it.
std::expected<void, PresentError> VulkanGpu::State::ensure_buffer(HostBuffer& buffer, VkDeviceSize size,
                                                                  VkBufferUsageFlags usage) {
  // Only the size is compared, so a given buffer has to be asked for with the same usage each
  // time.
  if (buffer.buffer != VK_NULL_HANDLE && buffer.size >= size) return {};
  // The old buffer goes before the new one is made, so a failure leaves this one empty rather than
  // at its old size.
  drop_buffer(buffer);
  auto made = make_buffer(std::max<VkDeviceSize>(size, 4096), usage);
  if (!made) return std::unexpected(made.error());
  buffer = *made;
  return {};
}

// Waits until both the render and the blit work are done. The fences are created signalled, so a
// call before the first submission returns at once; running out of time is an error like any other
// result but success.
std::expected<void, PresentError> VulkanGpu::State::wait_frames() {
  const std::array<VkFence, 2> fences = {render_done, blit_done};
  if (const VkResult r = vkWaitForFences(device, 2, fences.data(), VK_TRUE, kWaitNanos); r != VK_SUCCESS) {
    return std::unexpected(vulkan_failed("vkWaitForFences", r));
  }
  return {};
}

// Points binding 0 at the atlas and binding 1 at the document, each with its own sampler. Both
// views must exist, and no submitted work may still be using the set, because it is rewritten in
// place.
void VulkanGpu::State::write_doc_descriptor() {
  std::array<VkDescriptorImageInfo, 2> images{};
  images[0] = {sampler, atlas.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  images[1] = {doc_sampler, doc.view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
  std::array<VkWriteDescriptorSet, 2> writes{};
  // The loop index is both the binding number and the place in images, so the order of the two
  // entries above has to match the shader's bindings.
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

// Forgets the swapchain and destroys it unless it is the one in keep, which then stays alive for
// the caller to deal with. The images belong to the swapchain, so their handles are only cleared,
// while the semaphores are destroyed one by one.
void VulkanGpu::State::drop_swapchain(VkSwapchainKHR keep) {
  for (VkSemaphore s : present_ready) vkDestroySemaphore(device, s, nullptr);
  present_ready.clear();
  swap_images.clear();
  if (swapchain != VK_NULL_HANDLE && swapchain != keep) vkDestroySwapchainKHR(device, swapchain, nullptr);
  swapchain = VK_NULL_HANDLE;
}

VulkanGpu::VulkanGpu() : state_(std::make_unique<State>()) {}
// Defined here, where State is a complete type, as the unique_ptr needs in order to delete it.
VulkanGpu::~VulkanGpu() = default;

std::expected<std::unique_ptr<VulkanGpu>, PresentError> VulkanGpu::create_instance(SDL_Window* window,
                                                                                   const char* loader) {
  std::unique_ptr<VulkanGpu> gpu(new VulkanGpu());
  State& s = *gpu->state_;
  s.window = window;
  // RTLD_NOW resolves the library's symbols at once, so a broken one fails here and not at a later
  // call; RTLD_LOCAL keeps its symbols from being used to satisfy other libraries.
  s.library = dlopen(loader, RTLD_NOW | RTLD_LOCAL);
  if (s.library == nullptr) {
    const char* why = dlerror();
    return std::unexpected(library_missing(loader, why != nullptr ? why : "?").within("vulkan"));
  }
  s.get_instance_proc =
      reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(s.library, "vkGetInstanceProcAddr"));
  if (s.get_instance_proc == nullptr) {
    return std::unexpected(command_missing("vkGetInstanceProcAddr", loader).within("vulkan"));
  }
  // With no instance yet, only the few global commands can be looked up, through a null handle.
  // The rest are loaded below from the instance itself.
  s.vkCreateInstance =
      reinterpret_cast<PFN_vkCreateInstance>(s.get_instance_proc(VK_NULL_HANDLE, "vkCreateInstance"));
  if (s.vkCreateInstance == nullptr) {
    return std::unexpected(command_missing("vkCreateInstance", loader).within("vulkan"));
  }
  std::vector<const char*> extensions;
  if (window != nullptr) {
    // The first call gives the number of extensions and the second fills in their names. Without a
    // window the list stays empty, and no surface can be made from the instance.
    unsigned count = 0;
    if (SDL_Vulkan_GetInstanceExtensions(window, &count, nullptr) == SDL_FALSE) {
      return std::unexpected(window_failed("SDL_Vulkan_GetInstanceExtensions", SDL_GetError()));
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
    return std::unexpected(vulkan_failed("vkCreateInstance", r));
  }
// Works like the device loader, but looks the commands up through the instance. The surface
// commands follow only with a window, because that is when their extensions were enabled.
#define VELM_VK_LOAD_INSTANCE(name)                                              \
  s.name = reinterpret_cast<PFN_##name>(s.get_instance_proc(s.instance, #name)); \
  if (s.name == nullptr) return std::unexpected(command_missing(#name, loader).within("vulkan"));
  VELM_VK_INSTANCE_COMMANDS(VELM_VK_LOAD_INSTANCE)
  if (window != nullptr) {
    VELM_VK_SURFACE_COMMANDS(VELM_VK_LOAD_INSTANCE)
  }
#undef VELM_VK_LOAD_INSTANCE
  return gpu;
}

// Has to run between create_instance and pick_adapter: it needs the instance, and the adapter is
// then judged by whether it can present to this surface.
std::expected<void, PresentError> VulkanGpu::create_surface() {
  State& s = *state_;
  if (s.window == nullptr) return std::unexpected(window_failed("", "no window").within("surface"));
  if (SDL_Vulkan_CreateSurface(s.window, s.instance, &s.surface) == SDL_FALSE) {
    return std::unexpected(window_failed("", SDL_GetError()).within("surface"));
  }
  return {};
}

// Lowest rank wins, and a tie keeps the device listed first. For a list of software, integrated,
// discrete and discrete the ranks are 4, 1, 0 and 0, so the third is taken. The chosen handle,
// properties and queue family are stored together for create_device.
std::expected<AdapterFacts, PresentError> VulkanGpu::pick_adapter() {
  State& s = *state_;
  std::uint32_t count = 0;
  if (const VkResult r = s.vkEnumeratePhysicalDevices(s.instance, &count, nullptr); r != VK_SUCCESS) {
    return std::unexpected(vulkan_failed("vkEnumeratePhysicalDevices", r).within("adapter"));
  }
  std::vector<VkPhysicalDevice> devices(count);
  s.vkEnumeratePhysicalDevices(s.instance, &count, devices.data());
  // Above every rank, so the first usable device is always taken.
  int best_rank = 99;
  for (VkPhysicalDevice candidate : devices) {
    VkPhysicalDeviceProperties props{};
    s.vkGetPhysicalDeviceProperties(candidate, &props);
    std::uint32_t families = 0;
    s.vkGetPhysicalDeviceQueueFamilyProperties(candidate, &families, nullptr);
    std::vector<VkQueueFamilyProperties> family_props(families);
    s.vkGetPhysicalDeviceQueueFamilyProperties(candidate, &families, family_props.data());
    for (std::uint32_t f = 0; f < families; ++f) {
      // Drawing and presenting share a single queue, so one family has to do both; a family that
      // only draws is passed over when there is a surface.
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
      // The first family that fits is enough, as the rank depends on the device and not on the
      // family.
      break;
    }
  }
  // Also reached when the system lists no devices at all, since the loop then never sets physical.
  if (s.physical == VK_NULL_HANDLE) {
    return std::unexpected(
        present_error(PresentErrorKind::Unsupported,
                      fmt::format("none of the {} Vulkan devices can draw{}", count,
                                  s.surface != VK_NULL_HANDLE ? " and present to this window" : ""))
            .within("adapter"));
  }
  return AdapterFacts{s.properties.deviceName, "Vulkan", device_type_name(s.properties.deviceType)};
}

std::expected<void, PresentError> VulkanGpu::create_device() {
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
    // The second call may write fewer entries than the first one announced, so the list is cut to
    // what was really filled in.
    offered.resize(count);
    s.incremental_present = std::ranges::any_of(offered, [](const VkExtensionProperties& e) {
      return std::string_view(e.extensionName) == VK_KHR_INCREMENTAL_PRESENT_EXTENSION_NAME;
    });
    if (s.incremental_present) extensions.push_back(VK_KHR_INCREMENTAL_PRESENT_EXTENSION_NAME);
    // A software device copies its frames straight into the memory it
    // shares with the X server, where it takes host memory.
    if (s.properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU &&
        std::ranges::any_of(offered, [](const VkExtensionProperties& e) {
          return std::string_view(e.extensionName) == VK_EXT_EXTERNAL_MEMORY_HOST_EXTENSION_NAME;
        })) {
      extensions.push_back(VK_EXT_EXTERNAL_MEMORY_HOST_EXTENSION_NAME);
    }
  }
  // Only optional extensions the device itself offered were added, because asking for an unknown
  // one makes vkCreateDevice fail.
  VkDeviceCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
  info.queueCreateInfoCount = 1;
  info.pQueueCreateInfos = &queue;
  info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
  info.ppEnabledExtensionNames = extensions.empty() ? nullptr : extensions.data();
  if (const VkResult r = s.vkCreateDevice(s.physical, &info, nullptr, &s.device); r != VK_SUCCESS) {
    return std::unexpected(vulkan_failed("vkCreateDevice", r).within("device"));
  }
  if (auto loaded = s.load_device_commands(with_surface); !loaded) {
    return std::unexpected(std::move(loaded.error()).within("device"));
  }
  s.vkGetDeviceQueue(s.device, s.queue_family, 0, &s.queue);
  // Comparing through string_view matches the text of the names rather than their addresses.
  if (std::ranges::find(extensions, std::string_view(VK_EXT_EXTERNAL_MEMORY_HOST_EXTENSION_NAME)) !=
      extensions.end()) {
    // Loaded apart from the lists, so a null pointer here is not an error.
    s.vkGetMemoryHostPointerPropertiesEXT = reinterpret_cast<PFN_vkGetMemoryHostPointerPropertiesEXT>(
        s.vkGetDeviceProcAddr(s.device, "vkGetMemoryHostPointerPropertiesEXT"));
  }
  // With no surface to ask, a fixed format stands in for the one that would be chosen below.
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
    return std::unexpected(
        present_error(PresentErrorKind::Unsupported, "surface không hỗ trợ định dạng nào trên adapter này"));
  // Takes the first format that is not sRGB, and the first of all if there is none: B8G8R8A8_SRGB
  // followed by B8G8R8A8_UNORM gives the second, a list with only the sRGB one gives that.
  const auto plain = std::find_if(formats.begin(), formats.end(),
                                  [](const VkSurfaceFormatKHR& f) { return !is_srgb(f.format); });
  s.surface_format = plain != formats.end() ? *plain : formats.front();
  return {};
}

std::expected<void, PresentError> VulkanGpu::create_blitter() {
  State& s = *state_;
  VkCommandPoolCreateInfo pool{};
  pool.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
  // Lets each command buffer be recorded again by itself; without this flag only the whole pool
  // could be reset.
  pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  pool.queueFamilyIndex = s.queue_family;
  if (const VkResult r = s.vkCreateCommandPool(s.device, &pool, nullptr, &s.pool); r != VK_SUCCESS) {
    return std::unexpected(vulkan_failed("vkCreateCommandPool", r).within("blitter"));
  }
  std::array<VkCommandBuffer, 2> buffers{};
  VkCommandBufferAllocateInfo alloc{};
  alloc.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
  alloc.commandPool = s.pool;
  alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  alloc.commandBufferCount = 2;
  if (const VkResult r = s.vkAllocateCommandBuffers(s.device, &alloc, buffers.data()); r != VK_SUCCESS) {
    return std::unexpected(vulkan_failed("vkAllocateCommandBuffers", r).within("blitter"));
  }
  s.render_commands = buffers[0];
  s.blit_commands = buffers[1];
  VkFenceCreateInfo fence{};
  fence.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
  // Signalled from the start, because the waits come before any work has been submitted and would
  // otherwise run into their time limit.
  fence.flags = VK_FENCE_CREATE_SIGNALED_BIT;
  VkSemaphoreCreateInfo semaphore{};
  semaphore.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
  // The chain stops at the first failure. Fences made before it are already in the State, so they
  // are destroyed with it.
  if (s.vkCreateFence(s.device, &fence, nullptr, &s.render_done) != VK_SUCCESS ||
      s.vkCreateFence(s.device, &fence, nullptr, &s.blit_done) != VK_SUCCESS ||
      s.vkCreateSemaphore(s.device, &semaphore, nullptr, &s.image_ready) != VK_SUCCESS) {
    return std::unexpected(
        present_error(PresentErrorKind::Unsupported, "cannot create its fences").within("blitter"));
  }
  return {};
}

// Like wait_frames, but with the caller's own limit: 16 ms becomes 16,000,000 ns, and 0 only asks
// whether the work is done. VK_TIMEOUT comes back as an error.
std::expected<void, PresentError> VulkanGpu::wait_idle(std::chrono::milliseconds limit) {
  State& s = *state_;
  const std::array<VkFence, 2> fences = {s.render_done, s.blit_done};
  const auto nanos = static_cast<std::uint64_t>(std::chrono::nanoseconds(limit).count());
  if (const VkResult r = s.vkWaitForFences(s.device, 2, fences.data(), VK_TRUE, nanos); r != VK_SUCCESS) {
    return std::unexpected(vulkan_failed("", r));
  }
  return {};
}

// Has a real value only after pick_adapter has stored the chosen device's properties.
std::uint32_t VulkanGpu::max_texture_dim() const { return state_->properties.limits.maxImageDimension2D; }

std::expected<void, PresentError> VulkanGpu::configure_surface(std::uint32_t width, std::uint32_t height,
                                                               bool no_vsync) {
  State& s = *state_;
  if (s.surface == VK_NULL_HANDLE) return {};
  // The old swapchain and its semaphores are destroyed below, so no submitted work may still refer
  // to them.
  s.vkDeviceWaitIdle(s.device);
  VkSurfaceCapabilitiesKHR caps{};
  if (const VkResult r = s.vkGetPhysicalDeviceSurfaceCapabilitiesKHR(s.physical, s.surface, &caps);
      r != VK_SUCCESS) {
    return std::unexpected(vulkan_failed("vkGetPhysicalDeviceSurfaceCapabilitiesKHR", r));
  }
  VkExtent2D extent{width, height};
  // UINT32_MAX means that the surface takes its size from the swapchain, so the asked size counts;
  // otherwise the surface's own size does.
  if (caps.currentExtent.width != UINT32_MAX) extent = caps.currentExtent;
  // An asked width of 5000 with a maximum of 4096 gives 4096. Raising a maximum of 0 to 1 keeps
  // the range valid and still lets a width of 0 through to the check below.
  extent.width = std::clamp(extent.width, caps.minImageExtent.width, std::max(caps.maxImageExtent.width, 1u));
  extent.height =
      std::clamp(extent.height, caps.minImageExtent.height, std::max(caps.maxImageExtent.height, 1u));
  // A minimised window has no size: the old swapchain stays until it has one.
  if (extent.width == 0 || extent.height == 0) return {};
  // The swapchain's images serve only as the target of copies, so no other use is asked for.
  const VkImageUsageFlags usage = VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if ((caps.supportedUsageFlags & usage) != usage) {
    return std::unexpected(
        present_error(PresentErrorKind::Unsupported, "its images cannot be copied into").within("surface"));
  }
  std::uint32_t mode_count = 0;
  s.vkGetPhysicalDeviceSurfacePresentModesKHR(s.physical, s.surface, &mode_count, nullptr);
  std::vector<VkPresentModeKHR> modes(mode_count);
  s.vkGetPhysicalDeviceSurfacePresentModesKHR(s.physical, s.surface, &mode_count, modes.data());
  // FIFO is the one mode every Vulkan surface must offer, so it needs no check. Without vsync,
  // mailbox is tried before immediate because it does not tear.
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
    // Takes the lowest supported bit when opaque is missing: with a mask of 8 the bits 1, 2 and 4
    // fail and 8 is used. The test for 0 ends the loop once the bit has been shifted out at the
    // top.
    for (std::uint32_t bit = 1; bit != 0 && bit <= caps.supportedCompositeAlpha; bit <<= 1) {
      if ((caps.supportedCompositeAlpha & bit) != 0) {
        alpha = static_cast<VkCompositeAlphaFlagBitsKHR>(bit);
        break;
      }
    }
  }
  // A maximum of 0 means no upper bound. A minimum of 1 with maximum 0 gives 2 images, and with
  // maximum 1 it gives 1.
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
  // Handing over the old swapchain lets the driver reuse its resources. It also retires the old
  // one, even when the creation fails.
  info.oldSwapchain = s.swapchain;
  VkSwapchainKHR made = VK_NULL_HANDLE;
  const VkResult r = s.vkCreateSwapchainKHR(s.device, &info, nullptr, &made);
  // Comes before the result is looked at, since the old swapchain is of no more use either way.
  // After a failure there is then no swapchain at all, rather than a retired one.
  s.drop_swapchain(VK_NULL_HANDLE);
  s.acquired = false;
  if (r != VK_SUCCESS) return std::unexpected(vulkan_failed("vkCreateSwapchainKHR", r));
  s.swapchain = made;
  s.swap_extent = extent;
  std::uint32_t count = 0;
  s.vkGetSwapchainImagesKHR(s.device, s.swapchain, &count, nullptr);
  s.swap_images.resize(count);
  s.vkGetSwapchainImagesKHR(s.device, s.swapchain, &count, s.swap_images.data());
  // What was noted about the old images says nothing about the new ones, so each starts with an
  // empty entry and the leftovers are cleared.
  s.swap_stale.assign(count, std::nullopt);
  s.unpresented.reset();
  s.unshown.reset();
  VkSemaphoreCreateInfo semaphore{};
  semaphore.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
  // One semaphore per image, not per frame: a present may still be waiting on its semaphore until
  // that same image is acquired again.
  s.present_ready.assign(count, VK_NULL_HANDLE);
  for (VkSemaphore& ready : s.present_ready) s.vkCreateSemaphore(s.device, &semaphore, nullptr, &ready);
  return {};
}

std::expected<void, PresentError> VulkanGpu::ensure_source(std::uint32_t width, std::uint32_t height) {
  State& s = *state_;
  // The usual case: the size is unchanged, so the texture, its content and the framebuffer all
  // stay.
  if (s.source.image != VK_NULL_HANDLE && s.source.width == width && s.source.height == height) return {};
  if (auto waited = s.wait_frames(); !waited) return waited;
  if (s.framebuffer != VK_NULL_HANDLE) s.vkDestroyFramebuffer(s.device, s.framebuffer, nullptr);
  // Cleared at once, so that a failure further down does not leave a dead handle for the
  // destructor to destroy again.
  s.framebuffer = VK_NULL_HANDLE;
  // The new image starts with undefined content, so nothing of the last picture can be built upon.
  s.source_kept = false;
  s.drop_texture(s.source);
  auto made = s.make_texture(width, height, kSourceFormat,
                             VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
                                 VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT);
  if (!made) return std::unexpected(made.error());
  s.source = *made;
  // Ties the new view to render_pass, which must exist by now. The size has to match the texture,
  // as drawing is limited to the framebuffer.
  VkFramebufferCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
  info.renderPass = s.render_pass;
  info.attachmentCount = 1;
  info.pAttachments = &s.source.view;
  info.width = width;
  info.height = height;
  info.layers = 1;
  if (const VkResult r = s.vkCreateFramebuffer(s.device, &info, nullptr, &s.framebuffer); r != VK_SUCCESS) {
    return std::unexpected(vulkan_failed("vkCreateFramebuffer", r));
  }
  return {};
}

// Makes a new texture on every call, even for the same size, so the caller decides when one is
// needed and must fill it again afterwards.
std::expected<void, PresentError> VulkanGpu::ensure_doc_texture(std::uint32_t width, std::uint32_t height) {
  State& s = *state_;
  if (auto waited = s.wait_frames(); !waited) return waited;
  s.drop_texture(s.doc);
  auto made = s.make_texture(
      width, height, kSourceFormat,
      VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT);
  if (!made) return std::unexpected(made.error());
  s.doc = *made;
  // Reads the flag and clears it in one step, so the lag is settled only once.
  if (std::exchange(s.lagging, false)) {
    // The source lacked what the old picture lacked: it is drawn whole again.
    s.lag_shift.reset();
    s.lag_boxes.clear();
    s.source_kept = false;
  }
  // Changes waiting for the old texture, such as its regions and its shift, mean nothing for the
  // new one.
  s.doc_pending = false;
  s.doc_regions.clear();
  s.doc_shift.reset();
  // The descriptor set still names the view destroyed above, so it must be rewritten before the
  // next draw.
  s.write_doc_descriptor();
  return {};
}

}  // namespace viewer::present
