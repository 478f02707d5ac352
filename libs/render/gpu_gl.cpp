/*
 * Carries out the GPU interface with OpenGL 3.3 calls on an SDL window's context. create_gl_device
 * makes the context and hands it to a GlDevice, whose maps turn handle ids into GL objects or
 * stored descriptions. Resource calls and queue writes go to GL at once, while a submitted command
 * buffer is walked by Replay, which gathers the pipeline, bind groups and vertex buffers and binds
 * the last two when a draw needs them. The window attributes must be set before the window is
 * created, and the surface configured before a pass draws to it. A GL error found by check_gl
 * aborts the process.
 */
#include <epoxy/gl.h>

#include "render/gpu_gl.hpp"

#include "base/log.hpp"

#include <SDL.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

namespace qlm::render::gpu {
namespace {

spdlog::logger& gpu_log() { return base::log(base::kGpuLayerTarget); }

// A GL error means the renderer asked for something invalid: fatal, as on every back-end.
void check_gl(const char* where) {
  bool failed = false;
  // GL can hold several error flags and glGetError clears one per call, so the loop drains and
  // logs them before aborting. An error left by an earlier unchecked call, such as a buffer write,
  // is reported under the name of the next checked step.
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
    gpu_log().error("GL error 0x{:x} in {}", e, where);
    failed = true;
  }
  if (failed) std::abort();
}

GLenum blend_factor(BlendFactor f) {
  switch (f) {
    case BlendFactor::One: return GL_ONE;
    case BlendFactor::Zero: return GL_ZERO;
    case BlendFactor::OneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
  }
  return GL_ONE;
}

GLint address_mode(AddressMode m) { return m == AddressMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE; }

// GL folds the filter within a level and the filter between levels into one value: linear within
// and nearest between gives GL_LINEAR_MIPMAP_NEAREST. As the result is always a mipmap mode,
// textures must be complete for mipmapping, which create_texture sees to.
GLint min_filter(FilterMode min, FilterMode mip) {
  if (min == FilterMode::Linear) return mip == FilterMode::Linear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
  return mip == FilterMode::Linear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
}

// How an attribute is handed to GL. point_attributes uses `integer` to pick
// glVertexAttribIPointer, so that a Uint32 reaches the shader as an integer and is not converted
// to float.
struct AttributeShape {
  GLint components;
  bool integer;
};
AttributeShape shape_of(VertexFormat f) {
  switch (f) {
    case VertexFormat::Float32: return {1, false};
    case VertexFormat::Float32x2: return {2, false};
    case VertexFormat::Float32x4: return {4, false};
    case VertexFormat::Uint32: return {1, true};
  }
  return {1, false};
}

// On success the caller owns the shader object and must delete it. On failure it is deleted here,
// and the error carries the label and the driver's log, cut at 4095 characters.
base::Result<GLuint> compile(GLenum stage, const std::string& text, const std::string& label) {
  const GLuint shader = glCreateShader(stage);
  const char* source = text.c_str();
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  std::array<char, 4096> info{};
  glGetShaderInfoLog(shader, info.size(), nullptr, info.data());
  glDeleteShader(shader);
  return base::Error{fmt::format("{}: {}", label, info.data())};
}

// The driver's name goes on after the rasteriser's, with details such as its vector width, so a
// substring is looked for and not an equal text.
bool is_software_rasteriser(std::string_view adapter) {
  return adapter.find("llvmpipe") != std::string_view::npos || adapter.find("softpipe") != std::string_view::npos;
}

// Mesa's software rasteriser bins each frame on the heap and frees the bins once the frame is
// drawn, and glibc handed that freed top of the heap back to the system every time: each frame
// faulted its bins' pages in afresh, zero-filled, a fifth of the game thread's time in the town.
// Up to 32 MiB of freed heap is kept for the next frame instead.
void keep_freed_heap() {
#if defined(__GLIBC__)
  // The setting holds for the whole process, and making it also stops glibc from adjusting its
  // trim and mmap thresholds by itself.
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
#endif
}

// Owns the GL context but only borrows the window, which must outlive it. The calls need the
// context current on the calling thread: create_gl_device makes it current once and no method does
// so again.
class GlDevice final : public Device {
 public:
  GlDevice(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    adapter_name_ = name ? name : "OpenGL device";
    if (is_software_rasteriser(adapter_name_)) keep_freed_heap();
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_size_);
    glGenFramebuffers(1, &scratch_fbo_);
    // Object labels are core from GL 4.3, which epoxy reports as 43; older drivers may offer them
    // through the extension. Otherwise label() does nothing.
    labels_ = epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_KHR_debug");
  }
  // Deleting the context also releases the GL objects still in the maps, so they are not deleted
  // one by one.
  ~GlDevice() override { SDL_GL_DeleteContext(context_); }

  AdapterInfo adapter_info() const override { return {adapter_name_, "OpenGL"}; }
  uint32_t max_texture_dimension_2d() const override { return static_cast<uint32_t>(max_texture_size_); }
  SurfaceCapabilities surface_capabilities() const override {
    return {{TextureFormat::Rgba8Unorm}, {AlphaMode::Opaque}, TextureUsage::RenderAttachment | TextureUsage::CopySrc};
  }

  void configure_surface(const SurfaceConfig& config) override {
    surface_ = config;
    // The surface takes an ordinary place in the texture map, with GL name 0, so that a pass finds
    // its viewport size as it would for a texture. A resize must come through here, or passes keep
    // the old size.
    textures_[kSurface] = GlTexture{0, config.width, config.height};
    const bool vsync = config.present_mode == PresentMode::AutoVsync;
    vsync_refused_ = false;
    if (SDL_GL_SetSwapInterval(vsync ? 1 : 0) != 0) {
      gpu_log().warn("swap interval: {}", SDL_GetError());
      // Only a refused request for vertical sync counts: when turning it off fails, the warning is
      // logged but the flag stays false.
      vsync_refused_ = vsync;
    }
    SDL_DisplayMode mode{};
    // SDL gives a rate of 0 when it is unspecified, so that case and a failed query both end as 0,
    // the interface's value for unknown.
    refresh_rate_ = SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0
                        ? static_cast<uint32_t>(mode.refresh_rate)
                        : 0;
  }
  bool vsync_refused() const override { return vsync_refused_; }
  uint32_t refresh_rate() const override { return refresh_rate_; }
  SurfaceStatus acquire_surface_texture(Texture& texture) override {
    // GL has no texture to acquire for the window, so the fixed handle is given out and success is
    // the only status this back-end returns.
    texture = Texture{kSurface};
    return SurfaceStatus::Success;
  }
  void present() override { SDL_GL_SwapWindow(window_); }

  Buffer create_buffer(const BufferDesc& desc) override {
    GlBuffer b;
    b.size = desc.size;
    // A map-read buffer has no GL object: read_surface writes straight into its memory and
    // map_read returns that memory.
    if (desc.usage & BufferUsage::MapRead) {
      b.cpu.resize(desc.size);
    } else {
      glGenBuffers(1, &b.name);
      // The copy-write target is used for creation and uploads because neither draws nor the
      // vertex array state read it, so the binding can change without disturbing them.
      glBindBuffer(GL_COPY_WRITE_BUFFER, b.name);
      glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(desc.size), nullptr, GL_DYNAMIC_DRAW);
      label(GL_BUFFER, b.name, desc.label);
      check_gl("create buffer");
    }
    // One counter serves all kinds of object, so an id is not used twice, even after its object is
    // destroyed.
    const uint32_t id = next_id_++;
    buffers_[id] = std::move(b);
    return Buffer{id};
  }

  Texture create_texture(const TextureDesc& desc) override {
    GlTexture t{0, desc.width, desc.height};
    glGenTextures(1, &t.name);
    glBindTexture(GL_TEXTURE_2D, t.name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, desc.width, desc.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Limits the texture to its single level. GL's default maximum level is far higher, and with a
    // mipmap filter the texture would then count as incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // GL leaves new storage undefined; clear it to zero bytes through a framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, scratch_fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.name, 0);
    // The scissor test and the colour mask both limit glClear, so they are reset first; state left
    // by earlier work could otherwise keep part of the texture from being cleared.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // Detached so that the shared scratch framebuffer keeps no hold on this texture once it is
    // destroyed.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    label(GL_TEXTURE, t.name, desc.label);
    check_gl("create texture");
    const uint32_t id = next_id_++;
    textures_[id] = t;
    return Texture{id};
  }

  TextureView create_view(Texture texture) override {
    const uint32_t id = next_id_++;
    // The framebuffer is left at 0 because a view that is only sampled never needs one;
    // framebuffer_of makes it on demand.
    views_[id] = GlView{texture.id, 0};
    return TextureView{id};
  }

  Sampler create_sampler(const SamplerDesc& d) override {
    GLuint s = 0;
    glGenSamplers(1, &s);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, address_mode(d.address_u));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, address_mode(d.address_v));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_R, address_mode(d.address_w));
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, d.mag_filter == FilterMode::Linear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, min_filter(d.min_filter, d.mipmap_filter));
    glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, d.lod_min_clamp);
    glSamplerParameterf(s, GL_TEXTURE_MAX_LOD, d.lod_max_clamp);
    label(GL_SAMPLER, s, d.label);
    check_gl("create sampler");
    const uint32_t id = next_id_++;
    samplers_[id] = s;
    return Sampler{id};
  }

  BindGroupLayout create_bind_group_layout(const BindGroupLayoutDesc& desc) override {
    const uint32_t id = next_id_++;
    group_layouts_[id] = desc.entries;
    return BindGroupLayout{id};
  }

  // Texture units and uniform-block points are handed out in layout order, so two pipelines over
  // one layout see the same resources in the same places.
  PipelineLayout create_pipeline_layout(const PipelineLayoutDesc& desc) override {
    GlPipelineLayout layout;
    // Two separate counters, as units and block points are separate number spaces in GL. With a
    // uniform buffer at (0, 0), textures at (0, 1) and (1, 0) and a sampler at (0, 2), the buffer
    // gets point 0 and the textures units 0 and 1. The sampler gets no slot, since GL binds it to
    // the units of the textures it serves.
    GLuint unit = 0, point = 0;
    for (uint32_t g = 0; g < desc.bind_group_layouts.size(); ++g) {
      for (const LayoutEntry& e : group_layouts_.at(desc.bind_group_layouts[g].id)) {
        if (e.type == BindingType::FilterableTexture) {
          layout.slots[{g, e.binding}] = unit;
          layout.group_units[g].push_back(unit++);
        } else if (e.type == BindingType::UniformBuffer) {
          layout.slots[{g, e.binding}] = point++;
        }
      }
    }
    const uint32_t id = next_id_++;
    pipeline_layouts_[id] = std::move(layout);
    return PipelineLayout{id};
  }

  base::Result<ShaderModule> create_shader_module(const ShaderModuleDesc& desc) override {
    const uint32_t id = next_id_++;
    // Only the text is stored. Compiling waits for the pipeline, which names the entry points, so
    // a mistake in the source is reported by create_render_pipeline.
    modules_[id] = desc;
    return ShaderModule{id};
  }

  base::Result<RenderPipeline> create_render_pipeline(const RenderPipelineDesc& desc) override {
    const ShaderModuleDesc& module = modules_.at(desc.module.id);
    // The version line must come before the rest of the source, so module text must not carry its
    // own. GLSL starts at main, so each stage gets a generated one that calls its entry point, for
    // example "void main() { vs_main(); }".
    const std::string head = "#version 330 core\n";
    auto vs = compile(GL_VERTEX_SHADER,
                      head + "#define QLM_VERTEX 1\n" + module.source + "\nvoid main() { " + desc.vertex_entry + "(); }\n",
                      module.label);
    if (!vs) return vs.take_error();
    auto fs = compile(GL_FRAGMENT_SHADER,
                      head + "#define QLM_FRAGMENT 1\n" + module.source + "\nvoid main() { " + desc.fragment_entry +
                          "(); }\n",
                      module.label);
    if (!fs) {
      glDeleteShader(*vs);
      return fs.take_error();
    }
    GlPipeline p;
    p.program = glCreateProgram();
    glAttachShader(p.program, *vs);
    glAttachShader(p.program, *fs);
    glLinkProgram(p.program);
    // A shader attached to a program is only marked for deletion here and goes away with the
    // program, so this is right whether or not the link succeeded.
    glDeleteShader(*vs);
    glDeleteShader(*fs);
    GLint linked = 0;
    glGetProgramiv(p.program, GL_LINK_STATUS, &linked);
    if (!linked) {
      std::array<char, 4096> info{};
      glGetProgramInfoLog(p.program, info.size(), nullptr, info.data());
      glDeleteProgram(p.program);
      return base::Error{fmt::format("{}: {}", desc.label, info.data())};
    }

    label(GL_PROGRAM, p.program, desc.label);
    p.layout = desc.layout.id;
    const GlPipelineLayout& layout = pipeline_layouts_.at(p.layout);
    // glUniform1i writes to the program in use, so it must be current while the texture units are
    // assigned.
    glUseProgram(p.program);
    for (const ShaderBinding& b : module.bindings) {
      // GLSL 330 cannot state binding numbers in the text, so they are assigned by name. Bindings
      // without a slot are skipped, and so are names the linker dropped because the shader does
      // not use them.
      const auto slot = layout.slots.find({b.group, b.binding});
      if (slot == layout.slots.end()) continue;
      const GLuint block = glGetUniformBlockIndex(p.program, b.name.c_str());
      if (block != GL_INVALID_INDEX) {
        // A name is tried as a uniform block first and then as a plain uniform, which here is a
        // texture's sampler variable. The slot is a block point in the first case and a texture
        // unit in the second.
        glUniformBlockBinding(p.program, block, slot->second);
      } else if (const GLint loc = glGetUniformLocation(p.program, b.name.c_str()); loc >= 0) {
        glUniform1i(loc, static_cast<GLint>(slot->second));
      }
    }
    glUseProgram(0);

    glGenVertexArrays(1, &p.vao);
    glBindVertexArray(p.vao);
    for (const VertexBufferLayout& buffer : desc.buffers) {
      for (const VertexAttribute& a : buffer.attributes) {
        // The vertex array keeps which attributes are enabled and how often they advance. Their
        // pointers depend on the buffers bound at draw time, so point_attributes sets them later.
        glEnableVertexAttribArray(a.location);
        glVertexAttribDivisor(a.location, buffer.step_mode == StepMode::Instance ? 1 : 0);
      }
      p.instanced = p.instanced || buffer.step_mode == StepMode::Instance;
    }
    glBindVertexArray(0);
    p.buffers = desc.buffers;
    p.blend = desc.blend;
    check_gl("create pipeline");
    const uint32_t id = next_id_++;
    pipelines_[id] = std::move(p);
    return RenderPipeline{id};
  }

  BindGroup create_bind_group(const BindGroupDesc& desc) override {
    const uint32_t id = next_id_++;
    groups_[id] = desc.entries;
    return BindGroup{id};
  }

  void destroy(Buffer buffer) override {
    const auto it = buffers_.find(buffer.id);
    if (it == buffers_.end()) return;
    if (it->second.name) glDeleteBuffers(1, &it->second.name);
    buffers_.erase(it);
  }
  void destroy(Texture texture) override {
    const auto it = textures_.find(texture.id);
    // The surface's entry stays, because views of the window and later passes look it up. An
    // unknown or already destroyed handle is ignored.
    if (it == textures_.end() || texture.id == kSurface) return;
    glDeleteTextures(1, &it->second.name);
    textures_.erase(it);
  }
  void destroy(TextureView view) override {
    const auto it = views_.find(view.id);
    if (it == views_.end()) return;
    // Only a view that has been a render target has a framebuffer to delete.
    if (it->second.fbo) glDeleteFramebuffers(1, &it->second.fbo);
    views_.erase(it);
  }
  void destroy(BindGroup group) override { groups_.erase(group.id); }

  void write_buffer(Buffer buffer, uint64_t offset, std::span<const std::byte> data) override {
    GlBuffer& b = buffers_.at(buffer.id);
    if (offset + data.size() > b.size) {
      gpu_log().error("write of {} bytes at {} past a buffer of {}", data.size(), offset, b.size);
      std::abort();
    }
    // A zero name marks a map-read buffer, whose memory is its contents.
    if (!b.name) {
      std::memcpy(b.cpu.data() + offset, data.data(), data.size());
      return;
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, b.name);
    // This does not touch the copy kept for bytes_to_fill, so a later commit_bytes replaces what
    // was written here within its range.
    glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(data.size()),
                    data.data());
  }

  // GL 3.3 cannot keep a buffer mapped while it draws, so the bytes are filled in a CPU copy that
  // the commit hands to the driver in one piece.
  std::span<std::byte> bytes_to_fill(Buffer buffer) override {
    GlBuffer& b = buffers_.at(buffer.id);
    // Sized on the first call only. Later calls return the same memory with its earlier bytes, and
    // the map does not move its elements, so the span stays valid while other buffers are created.
    if (b.cpu.size() != b.size) b.cpu.resize(b.size);
    return b.cpu;
  }
  void commit_bytes(Buffer buffer, uint64_t size) override {
    GlBuffer& b = buffers_.at(buffer.id);
    if (size > b.cpu.size()) {
      gpu_log().error("commit of {} bytes of a buffer filled to {}", size, b.cpu.size());
      std::abort();
    }
    // Without a GL object the filled memory already is the contents. A size of 0 leaves the GL
    // buffer as it was.
    if (!b.name || size == 0) return;
    glBindBuffer(GL_COPY_WRITE_BUFFER, b.name);
    glBufferSubData(GL_COPY_WRITE_BUFFER, 0, static_cast<GLsizeiptr>(size), b.cpu.data());
  }

  void write_texture(Texture texture, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                     std::span<const std::byte> data, uint32_t bytes_per_row) override {
    glBindTexture(GL_TEXTURE_2D, textures_.at(texture.id).name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL counts the row length in texels of 4 bytes: 1024 bytes per row gives 256. It is set back
    // to 0, meaning rows as wide as the upload, because the setting outlasts this call.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(bytes_per_row / 4));
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    check_gl("write texture");
  }

  void copy_texture(Texture from, Texture to, uint32_t w, uint32_t h) override {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scratch_fbo_);
    // GL 3.3 has no direct copy between textures, so the source is attached to a framebuffer and
    // read from there into the bound target.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures_.at(from.id).name, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindTexture(GL_TEXTURE_2D, textures_.at(to.id).name);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    check_gl("copy texture");
  }

  void submit(CommandBuffer commands) override {
    // One Replay serves the whole buffer and is passed by reference, so what one command sets is
    // still there for the next. Nothing carries over to the next submit.
    Replay replay{*this};
    for (const Command& c : commands.commands) std::visit(replay, c);
    check_gl("submit");
  }

  // No wait is needed: glReadPixels into memory returns only when the pixels are there, so the
  // copy was finished during submit.
  std::span<const std::byte> map_read(Buffer buffer) override { return buffers_.at(buffer.id).cpu; }
  void unmap(Buffer) override {}

 private:
  // Id 1 is kept for the window's texture, since 0 names nothing; next_id_ therefore starts at 2.
  static constexpr uint32_t kSurface = 1;

  struct GlBuffer {
    GLuint name = 0;  // 0: a map-read buffer kept in memory
    uint64_t size = 0;
    std::vector<std::byte> cpu;  // a map-read buffer's contents, or the bytes a buffer is filled in
  };
  struct GlTexture {
    GLuint name = 0;  // 0: the window's framebuffer
    uint32_t width = 0, height = 0;
  };
  struct GlView {
    uint32_t texture = 0;
    GLuint fbo = 0;  // made on first use as a render target
  };
  struct GlPipelineLayout {
    std::map<std::pair<uint32_t, uint32_t>, GLuint> slots;  // (group, binding) -> unit or block point
    std::map<uint32_t, std::vector<GLuint>> group_units;    // texture units of each group
  };
  struct GlPipeline {
    GLuint program = 0, vao = 0;
    uint32_t layout = 0;
    std::vector<VertexBufferLayout> buffers;
    std::optional<BlendState> blend;
    bool instanced = false;
  };

  // Replays one command buffer. Bind groups and vertex attributes are applied lazily at each draw,
  // against whatever pipeline is current then.
  struct Replay {
    // The arrays hold object ids, 0 meaning not set. There is room for 4 bind groups and 8 vertex
    // buffers; an index beyond that makes at() throw.
    GlDevice& d;
    const GlPipeline* pipeline = nullptr;
    std::array<uint32_t, 4> groups{};
    uint32_t dirty_groups = 0;
    std::array<uint32_t, 8> vertex_buffers{};
    bool attributes_dirty = true;
    uint32_t pointed_instance = 0;

    void operator()(const cmd::BeginRenderPass& c) {
      const GlView& view = d.views_.at(c.target.id);
      const GlTexture& target = d.textures_.at(view.texture);
      glBindFramebuffer(GL_FRAMEBUFFER, d.framebuffer_of(c.target.id));
      glViewport(0, 0, static_cast<GLsizei>(target.width), static_cast<GLsizei>(target.height));
      glDisable(GL_SCISSOR_TEST);
      glDisable(GL_DEPTH_TEST);
      glDisable(GL_CULL_FACE);
      // With sRGB conversion off, the values the shader writes are stored unchanged.
      glDisable(GL_FRAMEBUFFER_SRGB);
      glFrontFace(GL_CCW);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glClearColor(static_cast<float>(c.clear.r), static_cast<float>(c.clear.g), static_cast<float>(c.clear.b),
                   static_cast<float>(c.clear.a));
      glClear(GL_COLOR_BUFFER_BIT);
      // A pass inherits no bindings from the one before it. Clearing the pipeline also makes the
      // next SetPipeline mark the groups dirty.
      pipeline = nullptr;
      groups = {};
      vertex_buffers = {};
    }
    void operator()(const cmd::EndRenderPass&) {}
    void operator()(const cmd::SetPipeline& c) {
      const GlPipeline& next = d.pipelines_.at(c.pipeline.id);
      // Slots depend on the layout, so a new layout means binding the groups again. Pipelines that
      // share one keep their slots, and switching between them costs no rebinding.
      if (!pipeline || pipeline->layout != next.layout) dirty_groups = ~0u;
      // The pointer stays valid because pipelines are never erased and the map does not move its
      // elements.
      pipeline = &next;
      glUseProgram(next.program);
      glBindVertexArray(next.vao);
      if (next.blend) {
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFuncSeparate(blend_factor(next.blend->colour.src), blend_factor(next.blend->colour.dst),
                            blend_factor(next.blend->alpha.src), blend_factor(next.blend->alpha.dst));
      } else {
        glDisable(GL_BLEND);
      }
      // Attribute pointers belong to the vertex array just bound, which may still point at buffers
      // from an earlier use.
      attributes_dirty = true;
    }
    void operator()(const cmd::SetBindGroup& c) {
      groups.at(c.index) = c.group.id;
      dirty_groups |= 1u << c.index;
    }
    void operator()(const cmd::SetVertexBuffer& c) {
      vertex_buffers.at(c.slot) = c.buffer.id;
      attributes_dirty = true;
    }
    void operator()(const cmd::Draw& c) {
      if (!pipeline) return;
      apply_groups();
      // An instanced pipeline is pointed again when the first instance changes, since the start is
      // part of the pointers. Without instance-rate attributes the value has no effect on them.
      if (attributes_dirty || (pipeline->instanced && pointed_instance != c.first_instance)) {
        point_attributes(c.first_instance);
      }
      // A count of 0 must take this path too, where GL draws nothing; glDrawArrays would draw the
      // vertices once.
      if (pipeline->instanced || c.instance_count != 1) {
        glDrawArraysInstanced(GL_TRIANGLES, static_cast<GLint>(c.first_vertex),
                              static_cast<GLsizei>(c.vertex_count), static_cast<GLsizei>(c.instance_count));
      } else {
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(c.first_vertex), static_cast<GLsizei>(c.vertex_count));
      }
    }
    void operator()(const cmd::CopyTextureToBuffer& c) { d.read_surface(c); }

    void apply_groups() {
      const GlPipelineLayout& layout = d.pipeline_layouts_.at(pipeline->layout);
      for (uint32_t g = 0; g < groups.size(); ++g) {
        // Only changed groups are bound. A group that is not set keeps its dirty bit.
        if (!(dirty_groups & (1u << g)) || groups[g] == 0) continue;
        for (const BindGroupEntry& e : d.groups_.at(groups[g])) {
          if (e.sampler) {
            // A sampler is bound to the texture units of its whole group: in a group whose
            // textures have units 0 and 1, it goes to both.
            const auto units = layout.group_units.find(g);
            if (units == layout.group_units.end()) continue;
            for (GLuint unit : units->second) glBindSampler(unit, d.samplers_.at(e.sampler.id));
            continue;
          }
          const auto slot = layout.slots.find({g, e.binding});
          if (slot == layout.slots.end()) continue;
          if (e.buffer) {
            glBindBufferBase(GL_UNIFORM_BUFFER, slot->second, d.buffers_.at(e.buffer.id).name);
          } else if (e.view) {
            // glBindTexture acts on the active unit, so the unit has to be chosen first.
            glActiveTexture(GL_TEXTURE0 + slot->second);
            glBindTexture(GL_TEXTURE_2D, d.textures_.at(d.views_.at(e.view.id).texture).name);
          }
        }
        dirty_groups &= ~(1u << g);
      }
    }

    // GL has no base instance: instance-rate attributes start `first_instance` records in.
    void point_attributes(uint32_t first_instance) {
      for (size_t slot = 0; slot < pipeline->buffers.size(); ++slot) {
        const VertexBufferLayout& layout = pipeline->buffers[slot];
        // glVertexAttribPointer records the array buffer bound at that moment, so each slot's
        // buffer is bound before its attributes are pointed.
        glBindBuffer(GL_ARRAY_BUFFER, d.buffers_.at(vertex_buffers.at(slot)).name);
        // With a stride of 32 and a first instance of 10, the base is 320 bytes, and an attribute
        // at offset 8 starts at 328. Vertex-rate buffers start at 0, as the draw call itself
        // applies first_vertex.
        const uintptr_t base =
            layout.step_mode == StepMode::Instance ? uintptr_t{first_instance} * layout.stride : 0;
        for (const VertexAttribute& a : layout.attributes) {
          const AttributeShape shape = shape_of(a.format);
          const auto* offset = reinterpret_cast<const void*>(base + a.offset);
          if (shape.integer) {
            glVertexAttribIPointer(a.location, shape.components, GL_UNSIGNED_INT,
                                   static_cast<GLsizei>(layout.stride), offset);
          } else {
            glVertexAttribPointer(a.location, shape.components, GL_FLOAT, GL_FALSE,
                                  static_cast<GLsizei>(layout.stride), offset);
          }
        }
      }
      pointed_instance = first_instance;
      attributes_dirty = false;
    }
  };

  GLuint framebuffer_of(uint32_t view_id) {
    GlView& view = views_.at(view_id);
    // The window is GL's default framebuffer, 0, and cannot be attached to another.
    if (view.texture == kSurface) return 0;
    if (!view.fbo) {
      glGenFramebuffers(1, &view.fbo);
      glBindFramebuffer(GL_FRAMEBUFFER, view.fbo);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures_.at(view.texture).name,
                             0);
    }
    return view.fbo;
  }

  // The window's framebuffer, read bottom row first, is stored top row first.
  void read_surface(const cmd::CopyTextureToBuffer& c) {
    if (c.texture.id != kSurface) {
      gpu_log().error("read-back is only implemented for the window surface");
      std::abort();
    }
    GlBuffer& out = buffers_.at(c.buffer.id);
    // Rows may be padded but not short: a width of 100 needs at least 400 bytes, and 50 rows of
    // 512 bytes need a buffer of 25600. The size is worked out in 64 bits so that it cannot wrap.
    if (out.cpu.size() < uint64_t{c.bytes_per_row} * c.height || c.bytes_per_row < c.width * 4) std::abort();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // The back buffer holds the frame just drawn. Its contents are undefined after a swap, so the
    // copy must be submitted before present().
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(c.bytes_per_row / 4));
    glReadPixels(0, 0, static_cast<GLsizei>(c.width), static_cast<GLsizei>(c.height), GL_RGBA, GL_UNSIGNED_BYTE,
                 out.cpu.data());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    std::vector<std::byte> row(c.bytes_per_row);
    // Rows are swapped in pairs from the outside in: with 4 rows, 0 with 3 and then 1 with 2. With
    // an odd number the middle row stays in place.
    for (uint32_t top = 0, bottom = c.height - 1; top < bottom; ++top, --bottom) {
      std::byte* a = out.cpu.data() + size_t{top} * c.bytes_per_row;
      std::byte* b = out.cpu.data() + size_t{bottom} * c.bytes_per_row;
      std::memcpy(row.data(), a, c.bytes_per_row);
      std::memcpy(a, b, c.bytes_per_row);
      std::memcpy(b, row.data(), c.bytes_per_row);
    }
  }

  // Names the object in GPU debuggers, where the driver can.
  void label(GLenum kind, GLuint name, const std::string& text) const {
    // The length is passed along, so the text need not end in a zero byte.
    if (labels_) glObjectLabel(kind, name, static_cast<GLsizei>(text.size()), text.data());
  }

  SDL_Window* window_;
  SDL_GLContext context_;
  bool labels_ = false;
  std::string adapter_name_;
  GLint max_texture_size_ = 0;
  bool vsync_refused_ = false;
  uint32_t refresh_rate_ = 0;
  GLuint scratch_fbo_ = 0;
  SurfaceConfig surface_;
  uint32_t next_id_ = kSurface + 1;
  std::unordered_map<uint32_t, GlBuffer> buffers_;
  std::unordered_map<uint32_t, GlTexture> textures_;
  std::unordered_map<uint32_t, GlView> views_;
  std::unordered_map<uint32_t, GLuint> samplers_;
  std::unordered_map<uint32_t, std::vector<LayoutEntry>> group_layouts_;
  std::unordered_map<uint32_t, GlPipelineLayout> pipeline_layouts_;
  std::unordered_map<uint32_t, ShaderModuleDesc> modules_;
  std::unordered_map<uint32_t, GlPipeline> pipelines_;
  std::unordered_map<uint32_t, std::vector<BindGroupEntry>> groups_;
};

}  // namespace

void set_gl_window_attributes() {
  // SDL reads these when it creates the window and the context, so setting them later does not
  // change an existing window. The double buffer is what present() swaps and read_surface reads;
  // pipelines use no depth or stencil, so none is asked for.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 0);
}

// The window must be created with this flag, or SDL cannot make a GL context for it.
uint32_t gl_window_flags() { return SDL_WINDOW_OPENGL; }

base::Result<std::unique_ptr<Device>> create_gl_device(SDL_Window* window) {
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    gpu_log().warn("GL context: {}", SDL_GetError());
    return base::Error{"no graphics adapter"};
  }
  // The order matters: epoxy can only ask a current context for its version, which it gives as 33
  // for 3.3. OpenGL ES is turned away because the shaders are desktop GLSL. A refusal deletes the
  // context, and the caller gets the same text as when none could be made, the detail going to the
  // log.
  if (SDL_GL_MakeCurrent(window, context) != 0 || epoxy_gl_version() < 33 || !epoxy_is_desktop_gl()) {
    gpu_log().warn("GL context: version {} is below 3.3 core", epoxy_gl_version());
    SDL_GL_DeleteContext(context);
    return base::Error{"no graphics adapter"};
  }
  // From here the device owns the context, which is already current, as the constructor's GL calls
  // need.
  return std::unique_ptr<Device>(std::make_unique<GlDevice>(window, context));
}

}  // namespace qlm::render::gpu
