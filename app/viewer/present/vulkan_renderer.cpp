#include "viewer/present/vulkan_gpu.hpp"

#include "viewer/present/vulkan_state.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "quad_frag.spv.h"
#include "quad_vert.spv.h"

namespace viewer::present {

std::vector<VkRect2D> vulkan_detail::surface_rects(std::span<const render::PixelBox> boxes,
                                                   std::uint32_t width, std::uint32_t height) {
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

namespace {

// The picture fits the texture.
std::expected<void, PresentError> doc_fits(const VulkanGpu::State& s, FrameView image, std::uint32_t width,
                                           std::uint32_t height) {
  if (image.words == nullptr || width > image.width || height > image.height || width != s.doc.width ||
      height != s.doc.height) {
    return std::unexpected(
        present_error(PresentErrorKind::NotReady, "document image does not match its texture"));
  }
  return {};
}

// Before the staging buffer is written: the picture fits the texture and
// the frames that read the buffer are done.
std::expected<void, PresentError> doc_staging_free(VulkanGpu::State& s, FrameView image, std::uint32_t width,
                                                   std::uint32_t height) {
  if (auto fits = doc_fits(s, image, width, height); !fits) return fits;
  return s.wait_frames();
}

// The top-left width × height pixels of the image in the staging buffer,
// all copied in by the next submission.
std::expected<void, PresentError> stage_doc(VulkanGpu::State& s, FrameView image, std::uint32_t width,
                                            std::uint32_t height) {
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

// The boxes of the image in the staging buffer, which keeps the picture's
// layout: each box goes where the whole picture would put it, and is
// copied in from there by the next submission (all of it, where the
// buffer is smaller than the picture).
std::expected<void, PresentError> stage_doc_boxes(VulkanGpu::State& s, FrameView image, std::uint32_t width,
                                                  std::uint32_t height,
                                                  std::span<const render::PixelBox> boxes) {
  if (s.doc_staging.size < VkDeviceSize{width} * height * 4) return stage_doc(s, image, width, height);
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

// The boxes of a width × height picture a lagging device lacks, laid on the
// grid again once there are more than this many.
constexpr std::size_t kLagBoxesAtMost = 64;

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
std::expected<void, PresentError> ensure_shift_scratch(VulkanGpu::State& s, std::uint32_t width,
                                                       std::uint32_t height) {
  if (s.shift_scratch.image != VK_NULL_HANDLE && s.shift_scratch.width >= width &&
      s.shift_scratch.height >= height)
    return {};
  s.drop_texture(s.shift_scratch);
  auto made =
      s.make_texture(std::max(width, s.shift_scratch.width), std::max(height, s.shift_scratch.height),
                     kSourceFormat, VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT);
  if (!made) return std::unexpected(made.error());
  s.shift_scratch = *made;
  return {};
}

// A vertical move by a step no shorter than this share of the kept part
// goes in bands inside the image; any other through the scratch image.
constexpr std::uint32_t kMoveBandsAtMost = 32;

bool moves_in_bands(const VkRect2D& to, const render::ScrolledArea& area) {
  if (area.dx != 0 || area.dy == 0) return false;
  const auto step = static_cast<std::uint32_t>(area.dy < 0 ? -std::int64_t{area.dy} : area.dy);
  return (to.extent.height + step - 1) / step <= kMoveBandsAtMost;
}

// Records a vertical move inside the image, in `layout` before and after:
// bands as tall as the step, each copied from just below (or above) it in a
// copy of its own, in the order that reads every band before it is written.
void record_move_in_bands(const VulkanGpu::State& s, VkCommandBuffer cmd, const Texture& texture,
                          VkImageLayout layout, const VkRect2D& to, const render::ScrolledArea& area) {
  constexpr VkAccessFlags kAny = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
  constexpr VkPipelineStageFlags kAll = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
  barrier(s, cmd, texture.image, layout, VK_IMAGE_LAYOUT_GENERAL, kAny,
          VK_ACCESS_TRANSFER_READ_BIT | VK_ACCESS_TRANSFER_WRITE_BIT, kAll, VK_PIPELINE_STAGE_TRANSFER_BIT);
  const std::int64_t step = area.dy < 0 ? -std::int64_t{area.dy} : area.dy;
  const std::int64_t top = to.offset.y;
  const std::int64_t bottom = top + to.extent.height;
  for (std::int64_t done = 0; done < bottom - top; done += step) {
    // Moving up (dy > 0) goes from the top down; moving down, from the bottom up.
    const std::int64_t y0 = area.dy > 0 ? top + done : std::max(top, bottom - done - step);
    const std::int64_t y1 = area.dy > 0 ? std::min(bottom, top + done + step) : bottom - done;
    if (done > 0) {
      barrier(s, cmd, texture.image, VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_GENERAL,
              VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT | VK_ACCESS_TRANSFER_WRITE_BIT,
              VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
    }
    VkImageCopy band{};
    band.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    band.srcOffset = {to.offset.x, static_cast<std::int32_t>(y0 + area.dy), 0};
    band.dstSubresource = band.srcSubresource;
    band.dstOffset = {to.offset.x, static_cast<std::int32_t>(y0), 0};
    band.extent = {to.extent.width, static_cast<std::uint32_t>(y1 - y0), 1};
    s.vkCmdCopyImage(cmd, texture.image, VK_IMAGE_LAYOUT_GENERAL, texture.image, VK_IMAGE_LAYOUT_GENERAL, 1,
                     &band);
  }
  barrier(s, cmd, texture.image, VK_IMAGE_LAYOUT_GENERAL, layout, VK_ACCESS_TRANSFER_WRITE_BIT, kAny,
          VK_PIPELINE_STAGE_TRANSFER_BIT, kAll);
}

// Records the move of the texture's area (in `layout` before and after):
// in bands inside the image where it can, else the pixels that stay go to
// the scratch image and back `dx`, `dy` away, as a copy inside one image
// must not overlap itself.
void record_move(const VulkanGpu::State& s, VkCommandBuffer cmd, const Texture& texture, VkImageLayout layout,
                 const VkRect2D& to, const render::ScrolledArea& area) {
  if (moves_in_bands(to, area)) {
    record_move_in_bands(s, cmd, texture, layout, to, area);
    return;
  }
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

namespace {

// The pass of a whole frame, which clears the source, and the pass of a
// frame of damaged boxes, which keeps it.
std::expected<void, PresentError> create_render_passes(VulkanGpu::State& s) {
  VkAttachmentDescription colour{};
  colour.format = kSourceFormat;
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
    return std::unexpected(vulkan_failed("vkCreateRenderPass", r));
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
    return std::unexpected(vulkan_failed("vkCreateRenderPass", r));
  }
  return {};
}

// The samplers, the descriptor set of the atlas and the document picture,
// and the pipeline layout.
std::expected<void, PresentError> create_bindings(VulkanGpu::State& s) {
  VkSamplerCreateInfo sampler{};
  sampler.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
  sampler.magFilter = VK_FILTER_LINEAR;
  sampler.minFilter = VK_FILTER_LINEAR;
  sampler.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
  sampler.addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  sampler.addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  sampler.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
  if (const VkResult r = s.vkCreateSampler(s.device, &sampler, nullptr, &s.sampler); r != VK_SUCCESS) {
    return std::unexpected(vulkan_failed("vkCreateSampler", r));
  }
  // The document picture lies on the pixel grid at its own size: each
  // pixel takes its texel, which the nearest one gives at less cost.
  sampler.magFilter = VK_FILTER_NEAREST;
  sampler.minFilter = VK_FILTER_NEAREST;
  if (const VkResult r = s.vkCreateSampler(s.device, &sampler, nullptr, &s.doc_sampler); r != VK_SUCCESS) {
    return std::unexpected(vulkan_failed("vkCreateSampler", r));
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
    return std::unexpected(vulkan_failed("vkCreateDescriptorSetLayout", r));
  }
  VkDescriptorPoolSize pool_size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 2};
  VkDescriptorPoolCreateInfo pool{};
  pool.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
  pool.maxSets = 1;
  pool.poolSizeCount = 1;
  pool.pPoolSizes = &pool_size;
  if (const VkResult r = s.vkCreateDescriptorPool(s.device, &pool, nullptr, &s.descriptor_pool);
      r != VK_SUCCESS) {
    return std::unexpected(vulkan_failed("vkCreateDescriptorPool", r));
  }
  VkDescriptorSetAllocateInfo set_alloc{};
  set_alloc.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
  set_alloc.descriptorPool = s.descriptor_pool;
  set_alloc.descriptorSetCount = 1;
  set_alloc.pSetLayouts = &s.set_layout;
  if (const VkResult r = s.vkAllocateDescriptorSets(s.device, &set_alloc, &s.descriptor_set);
      r != VK_SUCCESS) {
    return std::unexpected(vulkan_failed("vkAllocateDescriptorSets", r));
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
    return std::unexpected(vulkan_failed("vkCreatePipelineLayout", r));
  }
  return {};
}

// The one pipeline: the quad shaders over instances, premultiplied blending.
std::expected<void, PresentError> create_pipeline(VulkanGpu::State& s) {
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
    return std::unexpected(present_error(PresentErrorKind::Unsupported, "vkCreateShaderModule failed"));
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
  if (made != VK_SUCCESS) return std::unexpected(vulkan_failed("vkCreateGraphicsPipelines", made));
  return {};
}

// The atlas and a first document texture, cleared and ready to sample.
std::expected<void, PresentError> create_textures(VulkanGpu::State& s) {
  const std::uint32_t atlas_side =
      std::min(kAtlasSide, std::max<std::uint32_t>(s.properties.limits.maxImageDimension2D, 1));
  auto atlas = s.make_texture(atlas_side, atlas_side, VK_FORMAT_B8G8R8A8_UNORM,
                              VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT);
  if (!atlas) return std::unexpected(atlas.error());
  s.atlas = *atlas;
  // The picture has the source's format: its boxes are copied into it as they are.
  auto doc =
      s.make_texture(1, 1, kSourceFormat, VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT);
  if (!doc) return std::unexpected(doc.error());
  s.doc = *doc;
  // Both textures start cleared and ready to sample.
  s.vkWaitForFences(s.device, 1, &s.render_done, VK_TRUE, kWaitNanos);
  VkCommandBuffer cmd = s.begin_commands(s.render_commands, s.render_done);
  const VkClearColorValue clear{};
  const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  for (Texture* t : {&s.atlas, &s.doc}) {
    with_texture_written(s, cmd, *t, [&] {
      s.vkCmdClearColorImage(cmd, t->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &clear, 1, &range);
    });
  }
  if (const VkResult r = s.submit(cmd, s.render_done); r != VK_SUCCESS) {
    return std::unexpected(vulkan_failed("vkQueueSubmit", r));
  }
  s.atlas_clear_pending = false;
  s.write_doc_descriptor();
  return {};
}

}  // namespace

std::expected<void, PresentError> VulkanGpu::create_renderer() {
  State& s = *state_;
  const auto fail = [](PresentError why) {
    return std::unexpected(std::move(why).within(fmt::format("{} renderer", kRendererName)));
  };

  for (const auto step : {create_render_passes, create_bindings, create_pipeline, create_textures}) {
    if (auto made = step(s); !made) return fail(made.error());
  }
  return {};
}

void VulkanGpu::next_frame_damage(std::optional<std::vector<render::PixelBox>> boxes) {
  state_->frame_damage = std::move(boxes);
}

void VulkanGpu::next_frame_shift(std::optional<render::ScrolledArea> area) { state_->frame_shift = area; }

bool VulkanGpu::shift_doc(const render::ScrolledArea& area) {
  State& s = *state_;
  if (s.doc.image == VK_NULL_HANDLE || !moved_part(area, s.doc.width, s.doc.height)) return false;
  if (s.lagging) {
    s.lag_move(area);
    return true;
  }
  // Boxes waiting to be copied in belong before the move: the picture goes whole.
  if (s.doc_pending || s.doc_shift) return false;
  s.doc_shift = area;
  return true;
}

std::expected<void, PresentError> VulkanGpu::upload_doc(FrameView image, std::uint32_t width,
                                                        std::uint32_t height) {
  State& s = *state_;
  if (auto free = doc_staging_free(s, image, width, height); !free) return free;
  s.latest_picture = image;
  if (std::exchange(s.lagging, false)) {
    // The source lacks what the picture lacked: it is drawn whole again.
    s.lag_shift.reset();
    s.lag_boxes.clear();
    s.source_kept = false;
  }
  return stage_doc(s, image, width, height);
}

std::expected<void, PresentError> VulkanGpu::upload_doc_boxes(FrameView image, std::uint32_t width,
                                                              std::uint32_t height,
                                                              std::span<const render::PixelBox> boxes) {
  State& s = *state_;
  if (s.lagging) {
    // Nothing is copied until a frame needs the device's images.
    if (auto fits = doc_fits(s, image, width, height); !fits) return fits;
    s.latest_picture = image;
    s.lag_boxes.insert(s.lag_boxes.end(), boxes.begin(), boxes.end());
    if (s.lag_boxes.size() > kLagBoxesAtMost) {
      s.lag_boxes =
          render::disjoint_cover(s.lag_boxes, static_cast<std::int32_t>(width),
                                 static_cast<std::int32_t>(height), kDamageCell.first, kDamageCell.second);
    }
    return {};
  }
  if (auto free = doc_staging_free(s, image, width, height); !free) return free;
  s.latest_picture = image;
  return stage_doc_boxes(s, image, width, height, boxes);
}

void VulkanGpu::State::lag_move(const render::ScrolledArea& area) {
  // A lacking pixel the move takes elsewhere lacks there too.
  const std::size_t before = lag_boxes.size();
  for (std::size_t i = 0; i < before; ++i) {
    const render::PixelBox& b = lag_boxes[i];
    const render::PixelBox to{std::max(b.x0 - area.dx, area.x0), std::max(b.y0 - area.dy, area.y0),
                              std::min(b.x1 - area.dx, area.x1), std::min(b.y1 - area.dy, area.y1)};
    if (!to.empty()) lag_boxes.push_back(to);
  }
  // Moves of one area make one move: what either would have lost lies in
  // the boxes that follow them. Another area's pixels come in whole.
  const auto same_area = [&](const render::ScrolledArea& a) {
    return a.x0 == area.x0 && a.y0 == area.y0 && a.x1 == area.x1 && a.y1 == area.y1;
  };
  if (!lag_shift) {
    lag_shift = area;
  } else if (same_area(*lag_shift) && std::abs(std::int64_t{lag_shift->dx} + area.dx) <= area.x1 - area.x0 &&
             std::abs(std::int64_t{lag_shift->dy} + area.dy) <= area.y1 - area.y0) {
    lag_shift->dx += area.dx;
    lag_shift->dy += area.dy;
  } else {
    lag_boxes.push_back({area.x0, area.y0, area.x1, area.y1});
  }
  if (lag_boxes.size() > kLagBoxesAtMost) {
    lag_boxes =
        render::disjoint_cover(lag_boxes, static_cast<std::int32_t>(doc.width),
                               static_cast<std::int32_t>(doc.height), kDamageCell.first, kDamageCell.second);
  }
}

std::expected<std::optional<std::vector<render::PixelBox>>, PresentError> VulkanGpu::State::stage_lag() {
  lagging = false;
  std::optional<render::ScrolledArea> move = std::exchange(lag_shift, std::nullopt);
  std::vector<render::PixelBox> boxes = std::exchange(lag_boxes, {});
  if (move && ((move->dx == 0 && move->dy == 0) || !moved_part(*move, doc.width, doc.height))) {
    // Moved back where it was, or out of the area: the boxes hold the rest.
    if (move->dx != 0 || move->dy != 0) boxes.push_back({move->x0, move->y0, move->x1, move->y1});
    move.reset();
  }
  if (!boxes.empty()) {
    if (auto fits = doc_fits(*this, latest_picture, doc.width, doc.height); !fits)
      return std::unexpected(fits.error());
    if (auto staged = stage_doc_boxes(*this, latest_picture, doc.width, doc.height, boxes); !staged)
      return std::unexpected(staged.error());
  }
  // The move goes before the boxes, unless the picture goes whole.
  if (move && !(doc_pending && doc_regions.empty())) doc_shift = move;
  if (move) return std::nullopt;
  return std::optional<std::vector<render::PixelBox>>(std::move(boxes));
}

namespace {

// An image the atlas takes this frame, and where.
struct AtlasUpload {
  const ui::painter::SpritePixels* pixels;
  AtlasCell cell;
};

// The scene as the vertex shader reads it, with the images to upload and
// the tiles it covers.
struct SceneInstances {
  std::vector<Instance> list;
  std::vector<AtlasUpload> uploads;
  std::uint64_t tiles = 0;
  bool overflow = false;  // an image found no room in the atlas
};

// One instance per scene item, the images not in the atlas yet placed in
// it (the atlas started again when full).
SceneInstances scene_instances(VulkanGpu::State& s, const render::GpuScene& scene) {
  std::vector<Instance> list;
  list.reserve(scene.items.size());
  std::vector<AtlasUpload> uploads;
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
    if (!overflow || pass == 1) return {std::move(list), std::move(uploads), tiles, overflow};
    // The atlas is full: start it again with only this frame's images.
    s.atlas_cells.clear();
    s.shelf_x = s.shelf_y = s.shelf_h = 0;
    s.atlas_clear_pending = true;
  }
  return {std::move(list), std::move(uploads), tiles, true};
}

// The new images' pixels in the staging buffer, with where each goes.
std::expected<std::vector<VkBufferImageCopy>, PresentError> stage_atlas_uploads(
    VulkanGpu::State& s, std::span<const AtlasUpload> uploads) {
  VkDeviceSize upload_bytes = 0;
  for (const AtlasUpload& u : uploads) upload_bytes += VkDeviceSize{u.pixels->width} * u.pixels->height * 4;
  if (upload_bytes > 0) {
    if (auto ready = s.ensure_buffer(s.atlas_staging, upload_bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT);
        !ready) {
      return std::unexpected(ready.error());
    }
  }
  std::vector<VkBufferImageCopy> regions;
  VkDeviceSize offset = 0;
  for (const AtlasUpload& u : uploads) {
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
  return regions;
}

// Copies the document picture's pending pixels and the new images in (the
// atlas cleared first when it started again).
void record_uploads(VulkanGpu::State& s, VkCommandBuffer cmd, const std::vector<VkBufferImageCopy>& regions) {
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
}

// The render pass: a whole frame cleared to the base colour and drawn once,
// or each damaged box cleared and drawn under its own scissor.
void record_draw(VulkanGpu::State& s, VkCommandBuffer cmd, bool in_boxes,
                 std::span<const VkRect2D> kept_rects, render::SceneColour base, std::uint32_t drawn) {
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
}

// The document picture's place when the scene is the picture alone and
// every box lies inside it: those boxes are the picture's texels, copied
// rather than drawn. None otherwise.
std::optional<VkOffset2D> doc_alone_covering(const VulkanGpu::State& s, const render::GpuScene& scene,
                                             std::span<const VkRect2D> rects) {
  if (scene.items.size() != 1) return std::nullopt;
  const auto* doc = std::get_if<render::SceneDocImage>(&scene.items.front());
  if (doc == nullptr) return std::nullopt;
  const std::int64_t x1 = std::int64_t{doc->x} + s.doc.width;
  const std::int64_t y1 = std::int64_t{doc->y} + s.doc.height;
  for (const VkRect2D& rect : rects) {
    if (rect.offset.x < doc->x || rect.offset.y < doc->y ||
        rect.offset.x + std::int64_t{rect.extent.width} > x1 ||
        rect.offset.y + std::int64_t{rect.extent.height} > y1)
      return std::nullopt;
  }
  return VkOffset2D{doc->x, doc->y};
}

// The scene is the document picture alone at the source's origin, covering it.
bool picture_alone_covering(const VulkanGpu::State& s, const render::GpuScene& scene) {
  if (scene.items.size() != 1) return false;
  const auto* doc = std::get_if<render::SceneDocImage>(&scene.items.front());
  return doc != nullptr && doc->x == 0 && doc->y == 0 && s.doc.width >= s.source.width &&
         s.doc.height >= s.source.height;
}

// Copies the boxes of the document texture, placed at `at`, into the source
// (left ready to be copied from, as a render leaves it).
void record_doc_copy(VulkanGpu::State& s, VkCommandBuffer cmd, std::span<const VkRect2D> rects, VkOffset2D at,
                     bool whole) {
  if (rects.empty()) return;
  constexpr VkAccessFlags kAny = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
  constexpr VkPipelineStageFlags kAll = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
  // A whole frame keeps nothing of the source (which may be new).
  barrier(s, cmd, s.source.image, whole ? VK_IMAGE_LAYOUT_UNDEFINED : VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
          VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, kAny, VK_ACCESS_TRANSFER_WRITE_BIT, kAll,
          VK_PIPELINE_STAGE_TRANSFER_BIT);
  barrier(s, cmd, s.doc.image, s.doc.layout, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, kAny,
          VK_ACCESS_TRANSFER_READ_BIT, kAll, VK_PIPELINE_STAGE_TRANSFER_BIT);
  std::vector<VkImageCopy> regions;
  regions.reserve(rects.size());
  for (const VkRect2D& rect : rects) {
    VkImageCopy region{};
    region.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.srcOffset = {rect.offset.x - at.x, rect.offset.y - at.y, 0};
    region.dstSubresource = region.srcSubresource;
    region.dstOffset = {rect.offset.x, rect.offset.y, 0};
    region.extent = {rect.extent.width, rect.extent.height, 1};
    regions.push_back(region);
  }
  s.vkCmdCopyImage(cmd, s.doc.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, s.source.image,
                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, static_cast<std::uint32_t>(regions.size()),
                   regions.data());
  barrier(s, cmd, s.doc.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, s.doc.layout,
          VK_ACCESS_TRANSFER_READ_BIT, kAny, VK_PIPELINE_STAGE_TRANSFER_BIT, kAll);
  barrier(s, cmd, s.source.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
          VK_ACCESS_TRANSFER_WRITE_BIT, kAny, VK_PIPELINE_STAGE_TRANSFER_BIT, kAll);
}

}  // namespace

std::expected<std::optional<ScratchReport>, PresentError> VulkanGpu::render(const render::GpuScene& scene,
                                                                            const ScratchBudgets& budgets,
                                                                            render::SceneColour base,
                                                                            bool with_report) {
  State& s = *state_;
  if (s.framebuffer == VK_NULL_HANDLE)
    return std::unexpected(present_error(PresentErrorKind::NotReady, "no source texture"));
  // Only the damaged boxes are rendered when the source still holds the
  // last render; the source holds no whole render again until this one is
  // submitted.
  std::optional<std::vector<render::PixelBox>> damage = std::exchange(s.frame_damage, std::nullopt);
  std::optional<render::ScrolledArea> shift = std::exchange(s.frame_shift, std::nullopt);
  if (!s.source_kept) damage.reset();
  if (!damage) shift.reset();
  // What this frame changes in the source as the window sees it (what
  // moved changed too), whatever the device brings in first.
  std::optional<std::vector<render::PixelBox>> shown_damage = damage;
  if (shift) shown_damage->push_back({shift->x0, shift->y0, shift->x1, shift->y1});

  // The report is the host's own count, known before the device starts:
  // nothing waits for the device to give it.
  ScratchReport report;
  SceneInstances built = scene_instances(s, scene);
  if (built.overflow) report.failed |= 1;
  const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(built.list.size(), UINT32_MAX));
  const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(built.tiles, UINT32_MAX));
  report.used = {n,
                 count,
                 n,
                 n,
                 n,
                 0,
                 static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{count} * 2, UINT32_MAX))};

  // The picture alone over a source that holds it, its boxes going to the
  // window straight from the picture: the device is left alone, and what
  // it lacks waits for a frame that needs it.
  if (s.lagging && damage && s.source_is_picture && !s.doc_pending && !s.doc_shift &&
      !s.atlas_clear_pending && built.uploads.empty() && picture_alone_covering(s, scene) &&
      s.shows_straight()) {
    s.read_ahead.reset();
    s.read_into_shared = false;
    for (std::optional<std::vector<render::PixelBox>>& lacking : s.swap_stale)
      add_damage(lacking, shown_damage);
    add_damage(s.unpresented, shown_damage);
    add_damage(s.unshown, shown_damage);
    return with_report ? std::optional<ScratchReport>{report} : std::nullopt;
  }
  if (auto waited = s.wait_frames(); !waited) return std::unexpected(waited.error());
  if (s.lagging) {
    // The device's images first take what they lack (this frame's changes
    // among it): all of the source after a move, else the boxes, what
    // moved this frame among them.
    auto lacking = s.stage_lag();
    if (!lacking) return std::unexpected(lacking.error());
    if (!*lacking) {
      damage.reset();
      shift.reset();
    } else if (damage) {
      damage->insert(damage->end(), (*lacking)->begin(), (*lacking)->end());
      if (shift) damage->push_back({shift->x0, shift->y0, shift->x1, shift->y1});
      shift.reset();
    }
  }
  s.source_kept = false;
  const bool source_was_picture = std::exchange(s.source_is_picture, false);
  const bool in_boxes = damage.has_value();
  // The moves this frame makes before it copies and draws, the scratch
  // image made for them before anything is recorded.
  const std::optional<render::ScrolledArea> doc_shift = std::exchange(s.doc_shift, std::nullopt);
  const std::optional<VkRect2D> doc_moved =
      doc_shift ? moved_part(*doc_shift, s.doc.width, s.doc.height) : std::nullopt;
  // A frame of the picture alone, where the last one put it, changes the
  // source only where the picture changed or moved: those boxes are copied
  // from it as they are, and nothing is moved or drawn.
  std::vector<VkRect2D> copy_rects;
  std::optional<VkOffset2D> copy_at;
  if (in_boxes) {
    std::vector<render::PixelBox> changed = *damage;
    if (shift) changed.push_back({shift->x0, shift->y0, shift->x1, shift->y1});
    const auto w = static_cast<std::int32_t>(s.source.width);
    const auto h = static_cast<std::int32_t>(s.source.height);
    copy_rects = surface_rects(render::disjoint_cover(changed, w, h, kDamageCell.first, kDamageCell.second),
                               s.source.width, s.source.height);
    copy_at = doc_alone_covering(s, scene, copy_rects);
  } else {
    // A whole frame of a picture that covers the source is the picture.
    copy_rects = {VkRect2D{{0, 0}, {s.source.width, s.source.height}}};
    copy_at = doc_alone_covering(s, scene, copy_rects);
  }
  const std::optional<VkRect2D> source_moved =
      shift && !copy_at ? moved_part(*shift, s.source.width, s.source.height) : std::nullopt;
  // The source will hold the picture alone: copied whole, or in boxes over
  // the picture it held.
  const bool picture_covers = copy_at && copy_at->x == 0 && copy_at->y == 0 &&
                              s.doc.width >= s.source.width && s.doc.height >= s.source.height;
  const bool source_is_picture = picture_covers && (!in_boxes || source_was_picture);
  const std::pair<std::optional<VkRect2D>, std::optional<render::ScrolledArea>> moves[] = {
      {doc_moved, doc_shift}, {source_moved, shift}};
  for (const auto& [moved, area] : moves) {
    if (!moved || moves_in_bands(*moved, *area)) continue;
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

  const std::vector<Instance>& list = built.list;
  const std::uint32_t drawn = std::min(n, s.instance_capacity);
  std::memcpy(s.instances.mapped, list.data(), std::size_t{drawn} * sizeof(Instance));

  auto regions = stage_atlas_uploads(s, built.uploads);
  if (!regions) return std::unexpected(regions.error());

  // The boxes this frame will send straight to the window, copied out in
  // the same submission.
  s.read_ahead.reset();
  s.read_into_shared = false;
  std::optional<std::vector<render::PixelBox>> will_lack = s.unshown;
  add_damage(will_lack, shown_damage);
  // A source of the picture alone is shown from the picture itself.
  std::optional<std::vector<render::PixelBox>> to_show =
      source_is_picture ? std::nullopt : s.boxes_to_show(will_lack);
  // The boxes go into the memory shared with the X server, once the server
  // is done with what it held, where the device takes that memory: many are
  // sent from there through it, a few inside the requests. That memory is
  // the window's size and already in use, where a buffer of its own would
  // be new memory touched first in the middle of a frame.
  bool into_shared = false;
  if (to_show && s.vkGetMemoryHostPointerPropertiesEXT) {
    if (const auto shared = s.direct->shared(s.source.width, s.source.height))
      into_shared = s.take_shared(*shared);
  }
  if (to_show && !into_shared) {
    if (auto ready = s.ensure_buffer(s.readback, VkDeviceSize{s.source.width} * s.source.height * 4,
                                     VK_BUFFER_USAGE_TRANSFER_DST_BIT);
        !ready) {
      return std::unexpected(ready.error());
    }
  }

  VkCommandBuffer cmd = s.begin_commands(s.render_commands, s.render_done);
  if (doc_moved) record_move(s, cmd, s.doc, s.doc.layout, *doc_moved, *doc_shift);
  record_uploads(s, cmd, *regions);
  if (source_moved)
    record_move(s, cmd, s.source, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, *source_moved, *shift);
  if (copy_at) {
    record_doc_copy(s, cmd, copy_rects, *copy_at, !in_boxes);
  } else {
    record_draw(s, cmd, in_boxes, kept_rects, base, drawn);
  }
  if (to_show) {
    s.record_readback(cmd, surface_rects(*to_show, s.source.width, s.source.height),
                      into_shared ? s.shared_buffer.buffer : s.readback.buffer);
  }
  if (const VkResult r = s.submit(cmd, s.render_done); r != VK_SUCCESS) {
    return std::unexpected(vulkan_failed("vkQueueSubmit", r));
  }
  s.source_kept = true;
  s.source_is_picture = source_is_picture;
  s.read_ahead = std::move(to_show);
  s.read_into_shared = into_shared;
  for (std::optional<std::vector<render::PixelBox>>& lacking : s.swap_stale)
    add_damage(lacking, shown_damage);
  add_damage(s.unpresented, shown_damage);
  add_damage(s.unshown, shown_damage);
  // The next frames of the picture alone leave the device alone.
  s.lagging = source_is_picture && s.latest_picture.words != nullptr && s.shows_straight();
  return with_report ? std::optional<ScratchReport>{report} : std::nullopt;
}

std::expected<void, PresentError> VulkanGpu::State::catch_up_now() {
  if (!lagging) return {};
  if (auto waited = wait_frames(); !waited) return waited;
  auto lacking = stage_lag();
  if (!lacking) return std::unexpected(lacking.error());
  const std::optional<render::ScrolledArea> move = std::exchange(doc_shift, std::nullopt);
  const std::optional<VkRect2D> moved = move ? moved_part(*move, doc.width, doc.height) : std::nullopt;
  if (moved && !moves_in_bands(*moved, *move)) {
    if (auto ready = ensure_shift_scratch(*this, moved->extent.width, moved->extent.height); !ready)
      return ready;
  }
  VkCommandBuffer cmd = begin_commands(render_commands, render_done);
  if (moved) record_move(*this, cmd, doc, doc.layout, *moved, *move);
  record_uploads(*this, cmd, {});
  // The source held the picture alone: it takes the same boxes from it
  // (all of it after a move).
  if (source_kept) {
    const std::vector<VkRect2D> rects =
        *lacking ? surface_rects(**lacking, source.width, source.height)
                 : std::vector<VkRect2D>{VkRect2D{{0, 0}, {source.width, source.height}}};
    record_doc_copy(*this, cmd, rects, {0, 0}, false);
  }
  if (const VkResult r = submit_and_wait(cmd, render_done); r != VK_SUCCESS)
    return std::unexpected(vulkan_failed("copy of what the picture changed", r));
  return {};
}

}  // namespace viewer::present
