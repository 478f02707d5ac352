#pragma once
// A device without a GPU: it keeps every object, write and submission it is given so that tests
// (and the benchmarks) can watch what the renderer asks of the GPU. Buffer writes are real copies,
// and a buffer filled in place is filled in its recorded bytes; the surface's pixels, the outcome of
// each acquisition and the capabilities are set by the caller.

#include "render/gpu.hpp"

#include <cstdlib>
#include <deque>
#include <map>
#include <new>

namespace qlm::render::gpu {

struct NullDeviceOptions {
  std::string adapter_name = "null device";
  uint32_t max_texture_dimension_2d = 16384;
  SurfaceCapabilities capabilities{{TextureFormat::Rgba8Unorm},
                                   {AlphaMode::Opaque},
                                   TextureUsage::RenderAttachment | TextureUsage::CopySrc};
  bool refuses_vsync = false;
  uint32_t refresh_rate = 60;
};

// Zeroed memory whose pages the system hands out only when they are first written, as a driver's
// fresh buffer is: a large buffer that a frame fills only in part costs only that part.
template <class T>
struct LazyZeroAllocator {
  using value_type = T;
  LazyZeroAllocator() = default;
  template <class U>
  LazyZeroAllocator(const LazyZeroAllocator<U>&) {}
  T* allocate(size_t n);
  void deallocate(T* p, size_t) { std::free(p); }
  // Value-initialising an element leaves the zero bytes as they are.
  template <class U>
  void construct(U*) {}
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  friend bool operator==(const LazyZeroAllocator&, const LazyZeroAllocator&) = default;
};

template <class T>
T* LazyZeroAllocator<T>::allocate(size_t n) {
  void* p = std::calloc(n, sizeof(T));
  if (!p) throw std::bad_alloc();
  return static_cast<T*>(p);
}

class NullDevice final : public Device {
 public:
  struct BufferRecord {
    BufferDesc desc;
    std::vector<std::byte, LazyZeroAllocator<std::byte>> bytes;
    bool alive = true;
  };
  struct TextureRecord {
    TextureDesc desc;
    bool alive = true;
  };
  struct TextureCopy {
    Texture from, to;
    uint32_t w, h;
  };
  struct TextureWrite {
    Texture texture;
    uint32_t x, y, w, h, bytes_per_row;
    std::vector<std::byte> bytes;
  };

  explicit NullDevice(NullDeviceOptions options = {});

  // What the next acquisitions report, in order; Success once the queue is empty.
  std::deque<SurfaceStatus> acquire_script;
  // The surface's pixels as copied out by a read-back: width x height x 4 bytes, top row first,
  // in the configured format's byte order. Zeros when empty.
  std::vector<std::byte> surface_pixels;
  // Keeps the bytes of texture writes (large images make this costly).
  bool keep_texture_bytes = true;

  std::vector<SurfaceConfig> configures;
  std::vector<CommandBuffer> submissions;
  std::vector<TextureWrite> texture_writes;
  std::vector<TextureCopy> texture_copies;
  uint32_t acquisitions = 0;
  uint32_t presents = 0;
  std::map<uint32_t, BufferRecord> buffers;
  std::map<uint32_t, TextureRecord> textures;
  std::map<uint32_t, BindGroupDesc> bind_groups;  // live groups only
  std::map<uint32_t, RenderPipelineDesc> pipelines;
  std::map<uint32_t, Texture> views;  // released ones too
  uint32_t released_views = 0;
  uint32_t bind_groups_created = 0;

  const BufferRecord* find_buffer(std::string_view label) const;  // the live one
  size_t live_textures(std::string_view label) const;
  Texture surface_texture() const { return Texture{kSurfaceTexture}; }

  AdapterInfo adapter_info() const override;
  uint32_t max_texture_dimension_2d() const override;
  SurfaceCapabilities surface_capabilities() const override;
  void configure_surface(const SurfaceConfig& config) override;
  bool vsync_refused() const override;
  uint32_t refresh_rate() const override { return options_.refresh_rate; }
  SurfaceStatus acquire_surface_texture(Texture& texture) override;
  void present() override;
  Buffer create_buffer(const BufferDesc& desc) override;
  Texture create_texture(const TextureDesc& desc) override;
  TextureView create_view(Texture texture) override;
  Sampler create_sampler(const SamplerDesc& desc) override;
  BindGroupLayout create_bind_group_layout(const BindGroupLayoutDesc& desc) override;
  PipelineLayout create_pipeline_layout(const PipelineLayoutDesc& desc) override;
  base::Result<ShaderModule> create_shader_module(const ShaderModuleDesc& desc) override;
  base::Result<RenderPipeline> create_render_pipeline(const RenderPipelineDesc& desc) override;
  BindGroup create_bind_group(const BindGroupDesc& desc) override;
  void destroy(Buffer buffer) override;
  void destroy(Texture texture) override;
  void destroy(TextureView view) override;
  void destroy(BindGroup group) override;
  void write_buffer(Buffer buffer, uint64_t offset, std::span<const std::byte> data) override;
  std::span<std::byte> bytes_to_fill(Buffer buffer) override;
  void commit_bytes(Buffer buffer, uint64_t size) override;
  void write_texture(Texture texture, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                     std::span<const std::byte> data, uint32_t bytes_per_row) override;
  void copy_texture(Texture from, Texture to, uint32_t w, uint32_t h) override;
  void submit(CommandBuffer commands) override;
  std::span<const std::byte> map_read(Buffer buffer) override;
  void unmap(Buffer buffer) override;

 private:
  static constexpr uint32_t kSurfaceTexture = 1;
  void copy_surface(const cmd::CopyTextureToBuffer& copy);

  NullDeviceOptions options_;
  uint32_t next_id_ = kSurfaceTexture + 1;
};

}  // namespace qlm::render::gpu
