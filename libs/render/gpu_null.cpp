/*
 * Keeps what the renderer asks for in public containers that tests read afterwards; nothing is
 * drawn. Creation calls draw ids from one counter, so an id is never shared by two objects, and it
 * starts past the id reserved for the surface texture. Writes change a buffer's recorded bytes or
 * join a log, while a submission first carries out its read-back copies and is then stored whole.
 * Destroyed buffers and textures stay on record, marked dead, so that older submissions can still
 * be looked up.
 */
#include "render/gpu_null.hpp"

#include <algorithm>
#include <cstring>

namespace qlm::render::gpu {

NullDevice::NullDevice(NullDeviceOptions options) : options_(std::move(options)) {}

// Searches in id order, so of several live buffers with one label the oldest wins. Buffer records
// are never erased, so the pointer outlives destruction of the buffer.
const NullDevice::BufferRecord* NullDevice::find_buffer(std::string_view label) const {
  for (const auto& [id, record] : buffers) {
    if (record.alive && record.desc.label == label) return &record;
  }
  return nullptr;
}

size_t NullDevice::live_textures(std::string_view label) const {
  return std::count_if(textures.begin(), textures.end(),
                       [&](const auto& t) { return t.second.alive && t.second.desc.label == label; });
}

AdapterInfo NullDevice::adapter_info() const { return {options_.adapter_name, "null"}; }
uint32_t NullDevice::max_texture_dimension_2d() const { return options_.max_texture_dimension_2d; }
SurfaceCapabilities NullDevice::surface_capabilities() const { return options_.capabilities; }

void NullDevice::configure_surface(const SurfaceConfig& config) { configures.push_back(config); }

// Judges by the latest configuration only, and is false before the first one.
bool NullDevice::vsync_refused() const {
  return options_.refuses_vsync && !configures.empty() && configures.back().present_mode == PresentMode::AutoVsync;
}

SurfaceStatus NullDevice::acquire_surface_texture(Texture& texture) {
  ++acquisitions;
  SurfaceStatus status = SurfaceStatus::Success;
  // Each call uses up one scripted status, and failed acquisitions are counted too. The caller's
  // texture is left untouched unless the status is Success.
  if (!acquire_script.empty()) {
    status = acquire_script.front();
    acquire_script.pop_front();
  }
  if (status == SurfaceStatus::Success) texture = Texture{kSurfaceTexture};
  return status;
}

void NullDevice::present() { ++presents; }

Buffer NullDevice::create_buffer(const BufferDesc& desc) {
  const uint32_t id = next_id_++;
  // Sizing the vector runs the allocator's empty construct, so the zeroed pages from calloc stay
  // untouched until something writes to them.
  buffers[id] = BufferRecord{desc, decltype(BufferRecord::bytes)(desc.size), true};
  return Buffer{id};
}

Texture NullDevice::create_texture(const TextureDesc& desc) {
  const uint32_t id = next_id_++;
  textures[id] = TextureRecord{desc, true};
  return Texture{id};
}

TextureView NullDevice::create_view(Texture texture) {
  const uint32_t id = next_id_++;
  views[id] = texture;
  return TextureView{id};
}

// Samplers, layouts and shader modules leave no record; they only use up an id.
Sampler NullDevice::create_sampler(const SamplerDesc&) { return Sampler{next_id_++}; }
BindGroupLayout NullDevice::create_bind_group_layout(const BindGroupLayoutDesc&) {
  return BindGroupLayout{next_id_++};
}
PipelineLayout NullDevice::create_pipeline_layout(const PipelineLayoutDesc&) { return PipelineLayout{next_id_++}; }
base::Result<ShaderModule> NullDevice::create_shader_module(const ShaderModuleDesc&) {
  return ShaderModule{next_id_++};
}

base::Result<RenderPipeline> NullDevice::create_render_pipeline(const RenderPipelineDesc& desc) {
  const uint32_t id = next_id_++;
  pipelines[id] = desc;
  return RenderPipeline{id};
}

BindGroup NullDevice::create_bind_group(const BindGroupDesc& desc) {
  const uint32_t id = next_id_++;
  bind_groups[id] = desc;
  // Counted apart because destroyed groups leave the map, so its size gives only the live ones.
  ++bind_groups_created;
  return BindGroup{id};
}

void NullDevice::destroy(Buffer buffer) { buffers.at(buffer.id).alive = false; }
void NullDevice::destroy(Texture texture) { textures.at(texture.id).alive = false; }
void NullDevice::destroy(TextureView) { ++released_views; }  // kept so recorded passes stay readable
// Unlike buffers and textures, a group is forgotten here, and looking it up for an older
// submission then throws.
void NullDevice::destroy(BindGroup group) { bind_groups.erase(group.id); }

void NullDevice::write_buffer(Buffer buffer, uint64_t offset, std::span<const std::byte> data) {
  auto& bytes = buffers.at(buffer.id).bytes;
  // A write may end exactly at the buffer's end: 8 bytes at offset 8 fit a buffer of 16, at offset
  // 12 they abort.
  if (offset + data.size() > bytes.size()) std::abort();  // a real device reports this as fatal
  std::memcpy(bytes.data() + offset, data.data(), data.size());
}

std::span<std::byte> NullDevice::bytes_to_fill(Buffer buffer) { return buffers.at(buffer.id).bytes; }

// The caller has already written into the recorded bytes through bytes_to_fill, so only the size
// is left to check.
void NullDevice::commit_bytes(Buffer buffer, uint64_t size) {
  if (size > buffers.at(buffer.id).bytes.size()) std::abort();  // as write_buffer
}

void NullDevice::write_texture(Texture texture, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                               std::span<const std::byte> data, uint32_t bytes_per_row) {
  const auto& desc = textures.at(texture.id).desc;
  if (x + w > desc.width || y + h > desc.height) std::abort();
  // The pixels live only in this log entry; the texture's own record holds no contents.
  TextureWrite write{texture, x, y, w, h, bytes_per_row, {}};
  if (keep_texture_bytes) write.bytes.assign(data.begin(), data.end());
  texture_writes.push_back(std::move(write));
}

// Logs the request after checking it against both textures; no pixels move.
void NullDevice::copy_texture(Texture from, Texture to, uint32_t w, uint32_t h) {
  const auto &source = textures.at(from.id).desc, &target = textures.at(to.id).desc;
  if (w > source.width || h > source.height || w > target.width || h > target.height) std::abort();
  texture_copies.push_back({from, to, w, h});
}

void NullDevice::submit(CommandBuffer commands) {
  // Copies run before the move below, which takes the command list away. All other commands are
  // only recorded.
  for (const auto& c : commands.commands) {
    if (const auto* copy = std::get_if<cmd::CopyTextureToBuffer>(&c)) copy_surface(*copy);
  }
  submissions.push_back(std::move(commands));
}

void NullDevice::copy_surface(const cmd::CopyTextureToBuffer& copy) {
  auto& out = buffers.at(copy.buffer.id).bytes;
  const size_t row = size_t{copy.width} * 4;
  if (surface_pixels.size() < row * copy.height) return;  // an unset surface reads back as zeros
  // Source rows are packed tightly while target rows start bytes_per_row apart. For a width of 100
  // and a pitch of 512, row 1 is read from byte 400 and lands at byte 512.
  for (uint32_t y = 0; y < copy.height; ++y) {
    std::memcpy(out.data() + size_t{y} * copy.bytes_per_row, surface_pixels.data() + y * row, row);
  }
}

std::span<const std::byte> NullDevice::map_read(Buffer buffer) { return buffers.at(buffer.id).bytes; }
void NullDevice::unmap(Buffer) {}

}  // namespace qlm::render::gpu
