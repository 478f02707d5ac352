#pragma once
// The GPU seam: a small WebGPU-shaped interface (device, queue writes, surface, buffers, 2D
// textures, samplers, bind groups, render pipelines, recorded command buffers, read-back) with
// two back-ends: OpenGL 3.3 core (gpu_gl.hpp) and a recording null device (gpu_null.hpp).
// Objects are plain handles; the device owns what they name.

#include "base/result.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qlm::render::gpu {

template <class Tag>
struct Handle {
  uint32_t id = 0;  // 0 names nothing
  explicit operator bool() const { return id != 0; }
  friend bool operator==(Handle, Handle) = default;
};
using Buffer = Handle<struct BufferTag>;
using Texture = Handle<struct TextureTag>;
using TextureView = Handle<struct TextureViewTag>;
using Sampler = Handle<struct SamplerTag>;
using BindGroupLayout = Handle<struct BindGroupLayoutTag>;
using PipelineLayout = Handle<struct PipelineLayoutTag>;
using ShaderModule = Handle<struct ShaderModuleTag>;
using RenderPipeline = Handle<struct RenderPipelineTag>;
using BindGroup = Handle<struct BindGroupTag>;

enum class TextureFormat : uint8_t { Rgba8Unorm, Rgba8UnormSrgb, Bgra8Unorm, Bgra8UnormSrgb };
bool is_srgb(TextureFormat format);

namespace BufferUsage {
inline constexpr uint32_t MapRead = 1, CopyDst = 8, Vertex = 32, Uniform = 64;
}
namespace TextureUsage {
inline constexpr uint32_t CopySrc = 1, CopyDst = 2, TextureBinding = 4, RenderAttachment = 16;
}
namespace ShaderStage {
inline constexpr uint32_t Vertex = 1, Fragment = 2;
}

enum class PresentMode : uint8_t { AutoVsync, AutoNoVsync };
enum class AlphaMode : uint8_t { Auto, Opaque, PreMultiplied, PostMultiplied, Inherit };

// What acquiring the surface's texture (or a whole frame) came to.
enum class SurfaceStatus : uint8_t { Success, Timeout, Outdated, Lost, OutOfMemory, Other };
std::string_view to_text(SurfaceStatus status);

struct AdapterInfo {
  std::string name;
  std::string backend;
};

struct SurfaceCapabilities {
  std::vector<TextureFormat> formats;
  std::vector<AlphaMode> alpha_modes;
  uint32_t usages = 0;  // TextureUsage bits the surface's textures allow
};

struct SurfaceConfig {
  uint32_t usage = 0;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  uint32_t width = 1;
  uint32_t height = 1;
  PresentMode present_mode = PresentMode::AutoVsync;
  uint32_t desired_maximum_frame_latency = 2;
  AlphaMode alpha_mode = AlphaMode::Auto;
  friend bool operator==(const SurfaceConfig&, const SurfaceConfig&) = default;
};

struct BufferDesc {
  std::string label;
  uint64_t size = 0;
  uint32_t usage = 0;
};

// Always 2D, one layer, one mip level, one sample; contents start as zero bytes.
struct TextureDesc {
  std::string label;
  uint32_t width = 0;
  uint32_t height = 0;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  uint32_t usage = 0;
};

enum class AddressMode : uint8_t { ClampToEdge, Repeat };
enum class FilterMode : uint8_t { Nearest, Linear };

struct SamplerDesc {
  std::string label;
  AddressMode address_u = AddressMode::ClampToEdge;
  AddressMode address_v = AddressMode::ClampToEdge;
  AddressMode address_w = AddressMode::ClampToEdge;
  FilterMode mag_filter = FilterMode::Nearest;
  FilterMode min_filter = FilterMode::Nearest;
  FilterMode mipmap_filter = FilterMode::Nearest;
  float lod_min_clamp = 0;
  float lod_max_clamp = 32;
};

enum class BindingType : uint8_t { UniformBuffer, FilterableTexture, FilteringSampler };

struct LayoutEntry {
  uint32_t binding = 0;
  uint32_t visibility = 0;  // ShaderStage bits
  BindingType type = BindingType::UniformBuffer;
  friend bool operator==(const LayoutEntry&, const LayoutEntry&) = default;
};

struct BindGroupLayoutDesc {
  std::string label;
  std::vector<LayoutEntry> entries;
};

struct PipelineLayoutDesc {
  std::string label;
  std::vector<BindGroupLayout> bind_group_layouts;
};

// One resource of a bind group: exactly one of the three is set.
struct BindGroupEntry {
  uint32_t binding = 0;
  Buffer buffer;  // the whole buffer
  TextureView view;
  Sampler sampler;
};

struct BindGroupDesc {
  std::string label;
  BindGroupLayout layout;
  std::vector<BindGroupEntry> entries;
};

// Where a program's resource sits: (group, binding) and the name the program gives it. A texture
// names the binding of the sampler (in the same group) that samples it.
struct ShaderBinding {
  uint32_t group = 0;
  uint32_t binding = 0;
  std::string name;
  uint32_t sampler_binding = 0;
};

// A program's text holds both stages: the vertex stage is compiled with QLM_VERTEX defined and the
// fragment stage with QLM_FRAGMENT; the entry points are named by the pipeline.
struct ShaderModuleDesc {
  std::string label;
  std::string source;
  std::vector<ShaderBinding> bindings;
};

enum class VertexFormat : uint8_t { Float32, Float32x2, Float32x4, Uint32 };
enum class StepMode : uint8_t { Vertex, Instance };

struct VertexAttribute {
  VertexFormat format = VertexFormat::Float32;
  uint32_t offset = 0;
  uint32_t location = 0;
};

struct VertexBufferLayout {
  uint32_t stride = 0;
  StepMode step_mode = StepMode::Vertex;
  std::vector<VertexAttribute> attributes;
};

enum class BlendFactor : uint8_t { One, Zero, OneMinusSrcAlpha };
struct BlendComponent {
  BlendFactor src = BlendFactor::One;
  BlendFactor dst = BlendFactor::Zero;  // the operation is always add
  friend bool operator==(const BlendComponent&, const BlendComponent&) = default;
};
struct BlendState {
  BlendComponent colour;
  BlendComponent alpha;
  friend bool operator==(const BlendState&, const BlendState&) = default;
};

// Triangle lists, counter-clockwise front faces, no culling, no depth or stencil, one sample and
// one colour target with all channels written.
struct RenderPipelineDesc {
  std::string label;
  PipelineLayout layout;
  ShaderModule module;
  std::string vertex_entry = "vs_main";
  std::string fragment_entry = "fs_main";
  std::vector<VertexBufferLayout> buffers;
  TextureFormat target_format = TextureFormat::Rgba8Unorm;
  std::optional<BlendState> blend;  // none: the output replaces the target
};

struct Colour {
  double r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Colour&, const Colour&) = default;
};

// The recorded commands; a pass is cleared to `clear` and stored.
namespace cmd {
struct BeginRenderPass {
  const char* label = "";  // a fixed text
  TextureView target;
  Colour clear;
};
struct EndRenderPass {};
struct SetPipeline {
  RenderPipeline pipeline;
};
struct SetBindGroup {
  uint32_t index = 0;
  BindGroup group;
};
struct SetVertexBuffer {
  uint32_t slot = 0;
  Buffer buffer;
};
struct Draw {
  uint32_t vertex_count = 0, instance_count = 0, first_vertex = 0, first_instance = 0;
};
// Copies the whole of mip level 0 into the buffer, row 0 being the top row.
struct CopyTextureToBuffer {
  Texture texture;
  Buffer buffer;
  uint32_t width = 0, height = 0;
  uint32_t bytes_per_row = 0, rows_per_image = 0;
};
}  // namespace cmd

using Command = std::variant<cmd::BeginRenderPass, cmd::EndRenderPass, cmd::SetPipeline, cmd::SetBindGroup,
                             cmd::SetVertexBuffer, cmd::Draw, cmd::CopyTextureToBuffer>;

struct CommandBuffer {
  std::vector<Command> commands;
};

class CommandEncoder;

// Commands of one render pass, recorded into its encoder.
class RenderPass {
 public:
  void set_pipeline(RenderPipeline pipeline) { push(cmd::SetPipeline{pipeline}); }
  void set_bind_group(uint32_t index, BindGroup group) { push(cmd::SetBindGroup{index, group}); }
  void set_vertex_buffer(uint32_t slot, Buffer buffer) { push(cmd::SetVertexBuffer{slot, buffer}); }
  void draw(uint32_t vertex_count, uint32_t instance_count, uint32_t first_vertex, uint32_t first_instance) {
    push(cmd::Draw{vertex_count, instance_count, first_vertex, first_instance});
  }
  void end() { push(cmd::EndRenderPass{}); }

 private:
  friend class CommandEncoder;
  explicit RenderPass(CommandBuffer& out) : out_(out) {}
  void push(Command c) { out_.commands.push_back(std::move(c)); }
  CommandBuffer& out_;
};

class CommandEncoder {
 public:
  RenderPass begin_render_pass(const char* label, TextureView target, Colour clear) {
    out_.commands.push_back(cmd::BeginRenderPass{label, target, clear});
    return RenderPass(out_);
  }
  void copy_texture_to_buffer(const cmd::CopyTextureToBuffer& copy) { out_.commands.push_back(copy); }
  CommandBuffer finish() { return std::move(out_); }

 private:
  CommandBuffer out_;
};

// One GPU device with its queue and its window surface.
class Device {
 public:
  virtual ~Device() = default;

  virtual AdapterInfo adapter_info() const = 0;
  virtual uint32_t max_texture_dimension_2d() const = 0;
  virtual SurfaceCapabilities surface_capabilities() const = 0;

  virtual void configure_surface(const SurfaceConfig& config) = 0;
  // True when the last configuration asked for vertical sync and the platform refused it, so that
  // presenting does not wait for the display.
  virtual bool vsync_refused() const = 0;
  // The display's refresh rate in frames per second; 0 when it is not known.
  virtual uint32_t refresh_rate() const = 0;
  // On success `texture` names the surface's texture for this frame.
  virtual SurfaceStatus acquire_surface_texture(Texture& texture) = 0;
  virtual void present() = 0;

  virtual Buffer create_buffer(const BufferDesc& desc) = 0;
  virtual Texture create_texture(const TextureDesc& desc) = 0;
  virtual TextureView create_view(Texture texture) = 0;
  virtual Sampler create_sampler(const SamplerDesc& desc) = 0;
  virtual BindGroupLayout create_bind_group_layout(const BindGroupLayoutDesc& desc) = 0;
  virtual PipelineLayout create_pipeline_layout(const PipelineLayoutDesc& desc) = 0;
  virtual base::Result<ShaderModule> create_shader_module(const ShaderModuleDesc& desc) = 0;
  virtual base::Result<RenderPipeline> create_render_pipeline(const RenderPipelineDesc& desc) = 0;
  virtual BindGroup create_bind_group(const BindGroupDesc& desc) = 0;

  virtual void destroy(Buffer buffer) = 0;
  virtual void destroy(Texture texture) = 0;
  virtual void destroy(TextureView view) = 0;
  virtual void destroy(BindGroup group) = 0;

  // Queue writes: ordered before any work submitted after them.
  virtual void write_buffer(Buffer buffer, uint64_t offset, std::span<const std::byte> data) = 0;
  // A buffer filled in place, so its records are written once: the CPU writes the returned bytes
  // (the whole buffer, valid until it is destroyed) and commit_bytes makes the first `size` of them
  // the buffer's contents for work submitted after it.
  virtual std::span<std::byte> bytes_to_fill(Buffer buffer) = 0;
  virtual void commit_bytes(Buffer buffer, uint64_t size) = 0;
  // Writes w x h texels at (x, y) of mip level 0; rows of `bytes_per_row` bytes, top row first.
  virtual void write_texture(Texture texture, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                             std::span<const std::byte> data, uint32_t bytes_per_row) = 0;
  // Copies the top-left w x h texels of mip level 0 of `from` to the same place in `to`.
  virtual void copy_texture(Texture from, Texture to, uint32_t w, uint32_t h) = 0;
  virtual void submit(CommandBuffer commands) = 0;

  // Maps a map-read buffer after waiting for all submitted work; valid until unmap.
  virtual std::span<const std::byte> map_read(Buffer buffer) = 0;
  virtual void unmap(Buffer buffer) = 0;
};

}  // namespace qlm::render::gpu
