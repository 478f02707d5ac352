// The renderer's construction: surface configuration, uniform blocks, samplers, layouts, the three
// pipelines, the vertex buffers and the white block.
#include "render/renderer.hpp"

#include "base/log.hpp"
#include "render/shaders.hpp"

#include <algorithm>
#include <cstdlib>

namespace qlm::render {
namespace {

using namespace gpu;

// The source factor is One because the fragment programs output colour already multiplied by
// alpha. Half-transparent red leaves them as (0.5, 0, 0, 0.5), and over white it becomes 0.5 + 1 *
// (1 - 0.5) = 1 in red and 0.5 in green and blue. A program that output straight alpha would draw
// its translucent edges too bright.
constexpr BlendState kPremultipliedAlpha{{BlendFactor::One, BlendFactor::OneMinusSrcAlpha},
                                         {BlendFactor::One, BlendFactor::OneMinusSrcAlpha}};

// One record serves a whole quad, since the vertex program derives the six corners from the vertex
// index. The last number of each row is the location in the sprite text, so the two must change
// together, while the offsets follow the struct by themselves.
VertexBufferLayout instance_layout() {
  return {sizeof(Instance),
          StepMode::Instance,
          {{VertexFormat::Float32x4, offsetof(Instance, axes), 0},
           {VertexFormat::Float32x2, offsetof(Instance, origin), 1},
           {VertexFormat::Float32x4, offsetof(Instance, uv), 2},
           {VertexFormat::Float32x4, offsetof(Instance, mul), 3},
           {VertexFormat::Float32x4, offsetof(Instance, add), 4},
           {VertexFormat::Uint32, offsetof(Instance, page), 5}}};
}

// Three records make a triangle. push_triangle repeats rect, wrap and page in all three, so
// interpolation leaves rect and wrap constant across the triangle.
VertexBufferLayout vertex_layout() {
  return {sizeof(Vertex),
          StepMode::Vertex,
          {{VertexFormat::Float32x2, offsetof(Vertex, pos), 0},
           {VertexFormat::Float32x2, offsetof(Vertex, uv), 1},
           {VertexFormat::Float32x4, offsetof(Vertex, rect), 2},
           {VertexFormat::Float32x4, offsetof(Vertex, mul), 3},
           {VertexFormat::Float32, offsetof(Vertex, wrap), 4},
           {VertexFormat::Uint32, offsetof(Vertex, page), 5}}};
}

// Both formats hold four 8-bit channels, which agrees with the width * 4 bytes that a read-back
// row is counted in.
bool readable(TextureFormat f) { return f == TextureFormat::Rgba8Unorm || f == TextureFormat::Bgra8Unorm; }

// Program, pipeline: errors carry the GPU layer's text.
base::Result<RenderPipeline> make_pipeline(Device& device, const ShaderModuleDesc& program, RenderPipelineDesc desc) {
  // The description is a copy, so the module set on it does not reach the caller, who can pass the
  // same description again for another entry point.
  auto module = device.create_shader_module(program);
  if (!module) return module.take_error();
  desc.module = *module;
  return device.create_render_pipeline(desc);
}

}  // namespace

base::Result<Renderer> Renderer::create(std::unique_ptr<Device> device_in, uint32_t width, uint32_t height) {
  Renderer r;
  r.device = std::move(device_in);
  // Taken from r.device, as device_in is empty after the move.
  Device& d = *r.device;

  const AdapterInfo adapter = d.adapter_info();
  base::log("qlm_render").info("GPU: {} ({})", adapter.name, adapter.backend);

  // Surface: the first plain (not sRGB) format, so colours are used as stored.
  const SurfaceCapabilities caps = d.surface_capabilities();
  // Both lists are checked because front() is called on each below, which is undefined on an empty
  // vector.
  if (caps.formats.empty() || caps.alpha_modes.empty()) return base::Error{"the surface offers no format"};
  const auto plain = std::find_if(caps.formats.begin(), caps.formats.end(), [](auto f) { return !is_srgb(f); });
  // When all the formats are sRGB the first one is used, rather than failing.
  const TextureFormat format = plain != caps.formats.end() ? *plain : caps.formats.front();
  // Read-back needs the surface to allow copying from it and a format of a known byte layout. The
  // copy usage is requested only when both hold.
  r.capture_possible = (caps.usages & TextureUsage::CopySrc) != 0 && readable(format);
  // Sides are raised to at least 1, so a window that starts at 0 x 0 still gets a surface of 1 x
  // 1.
  r.config = SurfaceConfig{TextureUsage::RenderAttachment | (r.capture_possible ? TextureUsage::CopySrc : 0u),
                           format,
                           std::max(width, 1u),
                           std::max(height, 1u),
                           PresentMode::AutoVsync,
                           2,
                           caps.alpha_modes.front()};
  d.configure_surface(r.config);

  // Sprite and triangle programs share one layout: "globals" then "page".
  const BindGroupLayout globals_layout = d.create_bind_group_layout(
      {"globals", {{0, ShaderStage::Vertex, BindingType::UniformBuffer}}});
  r.page_layout = d.create_bind_group_layout({"page", atlas_page_layout_entries()});
  // The place in this list is the group number: globals is group 0 and page is group 1, as in the
  // binding table of the shader programs.
  const PipelineLayout sprite_layout = d.create_pipeline_layout({"sprite", {globals_layout, r.page_layout}});

  // Each program's full pipeline and the one of its one-page variant (fragment entry fs_one_page).
  const auto make_pair = [&](const ShaderModuleDesc& program, RenderPipelineDesc desc, const char* one_page_label,
                             RenderPipeline& full, RenderPipeline& one_page) -> std::optional<base::Error> {
    auto made = make_pipeline(d, program, desc);
    if (!made) return made.take_error();
    full = *made;
    // Only this function's copy changes, so the caller's description still names fs_main
    // afterwards.
    desc.label = one_page_label;
    desc.fragment_entry = "fs_one_page";
    auto variant = make_pipeline(d, program, desc);
    if (!variant) return variant.take_error();
    one_page = *variant;
    return std::nullopt;
  };
  RenderPipelineDesc sprite{"sprite", sprite_layout, {}, "vs_main", "fs_main", {instance_layout()}, format,
                            kPremultipliedAlpha};
  if (auto failed = make_pair(sprite_program(), sprite, "sprite one page", r.sprite_pipeline,
                              r.sprite_one_page_pipeline)) {
    return *failed;
  }
  RenderPipelineDesc triangles{"triangles", sprite_layout, {}, "vs_main", "fs_main", {vertex_layout()}, format,
                               kPremultipliedAlpha};
  if (auto failed = make_pair(triangle_program(), triangles, "triangles one page", r.triangle_pipeline,
                              r.triangle_one_page_pipeline)) {
    return *failed;
  }
  // The description still holds the triangle layout, vertex format and blending, so only the label
  // and the fragment entry differ from the full program.
  triangles.label = "triangles fill";
  triangles.fragment_entry = "fs_fill";
  auto fill = make_pipeline(d, triangle_program(), triangles);
  if (!fill) return fill.take_error();
  r.triangle_fill_pipeline = *fill;

  r.post_layout = d.create_bind_group_layout({"post",
                                              {{0, ShaderStage::Fragment, BindingType::FilterableTexture},
                                               {1, ShaderStage::Fragment, BindingType::FilteringSampler},
                                               {2, ShaderStage::Fragment, BindingType::UniformBuffer}}});
  const PipelineLayout post_pipeline_layout = d.create_pipeline_layout({"post", {r.post_layout}});
  // There is no vertex buffer, as the program makes its corners from the vertex index, and no
  // blending, as the filtered picture replaces what is under it.
  auto post_pipeline = make_pipeline(
      d, post_program(), {"post", post_pipeline_layout, {}, "vs_main", "fs_main", {}, format, std::nullopt});
  if (!post_pipeline) return post_pipeline.take_error();
  r.post_pipeline = *post_pipeline;

  SamplerDesc linear{"post"};
  // The blur reads at fractions of a texel, which linear filtering turns into weighted averages.
  linear.mag_filter = linear.min_filter = FilterMode::Linear;
  r.post_sampler = d.create_sampler(linear);
  // Sixteen bytes match the std140 block Post: two floats and a vec2, 4 + 4 + 8.
  r.post_buffer = d.create_buffer({"post", 16, BufferUsage::Uniform | BufferUsage::CopyDst});

  // This gives the list its memory in the buffer. 3072 records are 1024 triangles before the first
  // growth.
  r.regrow(r.vertices, r.triangle_buffer, r.vertex_capacity, "triangles", kInitialVertexCapacity);

  // Again 16 bytes: the vec2 screen, page_size and one float of padding.
  r.globals_buffer = d.create_buffer({"globals", 16, BufferUsage::Uniform | BufferUsage::CopyDst});
  r.globals_group = d.create_bind_group({"globals", globals_layout, {{0, r.globals_buffer, {}, {}}}});

  r.pixel_sampler = d.create_sampler(SamplerDesc{"pixel"});
  r.grow_instances(kInitialInstanceCapacity);  // the "instances" buffer, with the list in it

  // Both forms of the page size must be set before the white block is packed and its source worked
  // out, since sprite_source divides by the float one, which starts as 1. A device limit of 2048
  // gives 2048, one of 16384 gives 4096.
  r.page_size = std::min(d.max_texture_dimension_2d(), 4096u);
  r.page_size_f_ = static_cast<float>(r.page_size);

  // The white block: filled shapes sample its inner 2 x 2, so nearest sampling at their edges
  // never reaches a neighbour.
  RgbaImage block{4, 4, std::vector<uint8_t>(4 * 4 * 4, 255)};
  const auto packed = r.pack_image(block);
  // A refusal here ends the program instead of returning an error, because the filled shapes
  // depend on this block.
  if (!packed) {
    base::log("qlm_render").error("4×4 fits");
    std::abort();
  }
  // One texel is left out on each side. A block packed at (0, 0) gives x = 1, y = 1 and a size of
  // 2 x 2.
  r.white = SpriteRect{packed->page, static_cast<uint16_t>(packed->x + 1), static_cast<uint16_t>(packed->y + 1), 2,
                       2};
  // For that block on a page of 4096 the source is (1, 1, 3, 3) / 4096: two opposite corners, not
  // a corner and a size.
  r.white_source_ = r.sprite_source(r.white, {0, 0, 1, 1});
  return r;
}

// The stored configuration is changed and applied whole, so format, usage and present mode survive
// a resize.
void Renderer::resize(uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) return;  // minimised: keep the surface
  config.width = width;
  config.height = height;
  device->configure_surface(config);
}

void Renderer::set_vsync(bool on) {
  const PresentMode wanted = on ? PresentMode::AutoVsync : PresentMode::AutoNoVsync;
  // An unchanged setting returns early, which spares the surface a needless reconfiguration.
  if (wanted == config.present_mode) return;
  config.present_mode = wanted;
  device->configure_surface(config);
}

}  // namespace qlm::render
