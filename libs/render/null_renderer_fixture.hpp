/*
 * Builds a renderer on a null device, keeps a pointer to that device, and turns its latest
 * submission into text. Each command goes to the describe overload for its type, which finds
 * labels through the ids in the device's maps. A test therefore draws and renders first and asks
 * for the text afterwards. The free helpers push minimal sprites and triangles in which only the
 * rectangle varies.
 */
#pragma once
// Test support: a renderer over the recording null device, and a compact text of what a frame
// submitted ("pass(world) pipe(sprite) draw(6,3,0,0) end ...") so tests can compare whole frames.

#include "render/gpu_null.hpp"
#include "render/renderer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qlm::render::testing {

struct NullRenderer {
  gpu::NullDevice* device = nullptr;  // owned by the renderer
  std::optional<Renderer> renderer;

  explicit NullRenderer(gpu::NullDeviceOptions options = {}, uint32_t width = 800, uint32_t height = 600) {
    auto owned = std::make_unique<gpu::NullDevice>(std::move(options));
    // Taken before ownership moves away; moving the unique_ptr leaves the device at the same
    // address.
    device = owned.get();
    auto made = Renderer::create(std::move(owned), width, height);
    // A failure is reported without stopping the test and leaves the renderer empty, so it must
    // not be dereferenced then.
    if (!made) {
      ADD_FAILURE() << made.error().text;
      return;
    }
    renderer.emplace(std::move(made).value());
  }
  Renderer& operator*() { return *renderer; }
  Renderer* operator->() { return &*renderer; }

  // The commands of the last submission, one word each.
  std::string last_frame() const {
    if (device->submissions.empty()) return "";
    std::string out;
    for (const gpu::Command& c : device->submissions.back().commands) {
      if (!out.empty()) out += ' ';
      // Overload resolution picks the text, so a new command type needs its own describe before
      // this compiles.
      out += std::visit([&](const auto& command) { return describe(command); }, c);
    }
    return out;
  }

 private:
  std::string label_of_view(gpu::TextureView view) const {
    const gpu::Texture t = device->views.at(view.id);
    // Must come before the label lookup: the surface has no entry in the device's textures, and
    // at() would throw.
    if (t == device->surface_texture()) return "surface";
    return device->textures.at(t.id).desc.label;
  }
  std::string describe(const gpu::cmd::BeginRenderPass& c) const { return "pass(" + label_of_view(c.target) + ")"; }
  std::string describe(const gpu::cmd::EndRenderPass&) const { return "end"; }
  std::string describe(const gpu::cmd::SetPipeline& c) const {
    return "pipe(" + device->pipelines.at(c.pipeline.id).label + ")";
  }
  std::string describe(const gpu::cmd::SetBindGroup& c) const {
    // Only live groups are found, so ask for the text before the frame's groups are destroyed.
    const auto& desc = device->bind_groups.at(c.group.id);
    std::string text = "group" + std::to_string(c.index) + "(" + desc.label;
    if (desc.label == "atlas pages") {
      // Which group of pages: the index of this group among renderer->page_groups.
      const auto& groups = renderer->page_groups;
      // A group that is not in the list prints the list's size: with two page groups, "atlas pages
      // 2" means not found.
      text += " " + std::to_string(std::find(groups.begin(), groups.end(), c.group) - groups.begin());
    }
    return text + ")";
  }
  std::string describe(const gpu::cmd::SetVertexBuffer& c) const {
    return "vb(" + device->buffers.at(c.buffer.id).desc.label + ")";
  }
  std::string describe(const gpu::cmd::Draw& c) const {
    // Three sprites in one batch, at six vertices each, read "draw(6,3,0,0)"; a later batch
    // starting at instance 3 ends in 3.
    return "draw(" + std::to_string(c.vertex_count) + "," + std::to_string(c.instance_count) + "," +
           std::to_string(c.first_vertex) + "," + std::to_string(c.first_instance) + ")";
  }
  std::string describe(const gpu::cmd::CopyTextureToBuffer& c) const {
    return "copy(" + std::to_string(c.width) + "x" + std::to_string(c.height) + "," +
           std::to_string(c.bytes_per_row) + ")";
  }
};

// Names a page directly without packing an image, so a test can choose which page a draw uses.
inline SpriteRect rect_on_page(uint16_t page) { return SpriteRect{page, 0, 0, 8, 8}; }

inline void push_plain(Renderer& r, SpriteRect rect) {
  r.push_sprite(rect, {0, 0, 1, 1}, QuadTransform{{0, 0}, {8, 0, 0, 8}}, ColourTransform{}, SpriteFilter::None);
}

// Covers the top left half of the square that push_plain draws, in opaque white and without
// repeating.
inline void push_plain_triangle(Renderer& r, SpriteRect rect) {
  r.push_triangle(rect, {{{0, 0}, {8, 0}, {0, 8}}}, {{{0, 0}, {1, 0}, {0, 1}}},
                  {{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}}, false);
}

}  // namespace qlm::render::testing
