// Atlas pages: the shelf packer, the pages' growth, the premultiplied upload and the bind groups of
// eight pages.
#include "render/renderer.hpp"

#include <algorithm>
#include <bit>
#include <memory>

#include "base/log.hpp"

namespace qlm::render {
namespace {

struct Spot {
  uint32_t x, y;
};

// First qualifying shelf, else a new shelf below the last; none when a page of `side` texels has no room.
// A shelf takes cells from its own height down to just over half of it.
std::optional<Spot> place_on_page(AtlasPage& page, uint32_t cw, uint32_t ch, uint32_t side) {
  for (Shelf& shelf : page.shelves) {
    if (ch <= shelf.height && shelf.height < 2 * ch && shelf.used + cw <= side) {
      const Spot spot{shelf.used, shelf.y};
      shelf.used += cw;
      return spot;
    }
  }
  if (cw <= side && page.next_y + ch <= side) {
    const Spot spot{0, page.next_y};
    page.shelves.push_back(Shelf{page.next_y, ch, cw});
    page.next_y += ch;
    return spot;
  }
  return std::nullopt;
}

}  // namespace

void premultiply_into(std::span<const uint8_t> rgba, std::span<uint8_t> out) {
  const size_t whole = std::min(rgba.size(), out.size()) / 4 * 4;
  for (size_t i = 0; i < whole; i += 4) {
    const uint32_t a = rgba[i + 3];
    for (size_t c = 0; c < 3; ++c) out[i + c] = static_cast<uint8_t>((rgba[i + c] * a + 127) / 255);
    out[i + 3] = static_cast<uint8_t>(a);
  }
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(whole), out.end(), uint8_t{0});
}

std::vector<gpu::LayoutEntry> atlas_page_layout_entries() {
  std::vector<gpu::LayoutEntry> entries;
  for (uint32_t k = 0; k < kPagesPerGroup; ++k) {
    entries.push_back({k, gpu::ShaderStage::Fragment, gpu::BindingType::FilterableTexture});
  }
  entries.push_back({kPagesPerGroup, gpu::ShaderStage::Fragment, gpu::BindingType::FilteringSampler});
  return entries;
}

gpu::BindGroup atlas_page_bind_group(gpu::Device& device, gpu::BindGroupLayout layout, gpu::Sampler sampler,
                                     std::span<const AtlasPage> pages, uint32_t group) {
  gpu::BindGroupDesc desc{"atlas pages", layout, {}};
  for (uint32_t k = 0; k < kPagesPerGroup; ++k) {
    // The slots past the last page repeat it.
    const size_t page = std::min<size_t>(size_t{group} * kPagesPerGroup + k, pages.size() - 1);
    desc.entries.push_back({k, {}, pages[page].view, {}});
  }
  desc.entries.push_back({kPagesPerGroup, {}, {}, sampler});
  return device.create_bind_group(desc);
}

gpu::Texture Renderer::make_page_texture(uint32_t extent) {
  ++page_textures_made;
  return device->create_texture({"atlas page", extent, extent, gpu::TextureFormat::Rgba8Unorm,
                                 gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding});
}

// The larger texture takes what the page holds; the page groups see it from the next frame on.
void Renderer::grow_page(AtlasPage& page, uint32_t extent) {
  const gpu::Texture grown = make_page_texture(extent);
  device->copy_texture(page.texture, grown, page.extent, page.extent);
  device->destroy(page.view);
  device->destroy(page.texture);
  page.texture = grown;
  page.view = device->create_view(grown);
  page.extent = extent;
}

std::optional<SpriteRect> Renderer::pack_image(const RgbaImage& image) {
  // The cell adds a gap column and row so that neighbours never bleed into each other.
  const uint64_t cw64 = uint64_t{image.width} + 1, ch64 = uint64_t{image.height} + 1;
  if (cw64 > page_size || ch64 > page_size) return std::nullopt;
  const auto cw = static_cast<uint32_t>(cw64), ch = static_cast<uint32_t>(ch64);

  std::optional<Spot> spot;
  size_t page_index = 0;
  for (; page_index < pages.size() && !spot; ++page_index) {
    spot = place_on_page(pages[page_index], cw, ch, pages[page_index].extent);
  }
  if (spot) {
    --page_index;
  } else {
    // A page still below the page size doubles until the image finds room on it.
    for (page_index = 0; page_index < pages.size() && !spot; ++page_index) {
      AtlasPage& page = pages[page_index];
      for (uint32_t extent = page.extent; extent < page_size && !spot;) {
        extent = std::min(extent * 2, page_size);
        spot = place_on_page(page, cw, ch, extent);
        if (spot) grow_page(page, extent);
      }
    }
    if (spot) --page_index;
  }
  if (!spot) {
    if (pages.size() >= max_pages) {
      if (!pages_full_logged) {
        pages_full_logged = true;
        base::log("qlm_render").warn("atlas: all {} pages are full; new images are not drawn", pages.size());
      }
      return std::nullopt;
    }
    AtlasPage page;
    page.extent = std::min(std::max(kFirstPageExtent, std::bit_ceil(std::max(cw, ch))), page_size);
    page.texture = make_page_texture(page.extent);
    page.view = device->create_view(page.texture);
    spot = place_on_page(page, cw, ch, page.extent);
    pages.push_back(std::move(page));
    page_index = pages.size() - 1;
  }

  if (image.width > 0 && image.height > 0) {
    const size_t bytes = size_t{image.width} * image.height * 4;
    const auto upload = std::make_unique_for_overwrite<uint8_t[]>(bytes);
    premultiply_into(image.pixels, std::span(upload.get(), bytes));
    device->write_texture(pages[page_index].texture, spot->x, spot->y, image.width, image.height,
                          std::as_bytes(std::span(upload.get(), bytes)), image.width * 4);
  }
  return SpriteRect{static_cast<uint16_t>(page_index), static_cast<uint16_t>(spot->x),
                    static_cast<uint16_t>(spot->y), static_cast<uint16_t>(image.width),
                    static_cast<uint16_t>(image.height)};
}

}  // namespace qlm::render
