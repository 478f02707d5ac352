// Atlas pages: the shelf packer, the premultiplied upload and the bind groups of eight pages.
#include "render/renderer.hpp"

#include <algorithm>

#include "base/log.hpp"

namespace qlm::render {
namespace {

struct Spot {
  uint32_t x, y;
};

// First qualifying shelf, else a new shelf below the last; none when the page has no room.
// A shelf takes cells from its own height down to just over half of it.
std::optional<Spot> place_on_page(AtlasPage& page, uint32_t cw, uint32_t ch, uint32_t page_size) {
  for (Shelf& shelf : page.shelves) {
    if (ch <= shelf.height && shelf.height < 2 * ch && shelf.used + cw <= page_size) {
      const Spot spot{shelf.used, shelf.y};
      shelf.used += cw;
      return spot;
    }
  }
  if (page.next_y + ch <= page_size) {
    const Spot spot{0, page.next_y};
    page.shelves.push_back(Shelf{page.next_y, ch, cw});
    page.next_y += ch;
    return spot;
  }
  return std::nullopt;
}

}  // namespace

void premultiply(std::span<uint8_t> rgba) {
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const uint32_t a = rgba[i + 3];
    for (size_t c = 0; c < 3; ++c) rgba[i + c] = static_cast<uint8_t>((rgba[i + c] * a + 127) / 255);
  }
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

std::optional<SpriteRect> Renderer::pack_image(const RgbaImage& image) {
  // The cell adds a gap column and row so that neighbours never bleed into each other.
  const uint64_t cw = uint64_t{image.width} + 1, ch = uint64_t{image.height} + 1;
  if (cw > page_size || ch > page_size) return std::nullopt;

  std::optional<Spot> spot;
  size_t page_index = 0;
  for (; page_index < pages.size() && !spot; ++page_index) {
    spot = place_on_page(pages[page_index], static_cast<uint32_t>(cw), static_cast<uint32_t>(ch), page_size);
  }
  if (spot) {
    --page_index;
  } else {
    if (pages.size() >= max_pages) {
      if (!pages_full_logged) {
        pages_full_logged = true;
        base::log("qlm_render").warn("atlas: all {} pages are full; new images are not drawn", pages.size());
      }
      return std::nullopt;
    }
    AtlasPage page;
    page.texture = device->create_texture({"atlas page", page_size, page_size, gpu::TextureFormat::Rgba8Unorm,
                                           gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding});
    page.view = device->create_view(page.texture);
    spot = place_on_page(page, static_cast<uint32_t>(cw), static_cast<uint32_t>(ch), page_size);
    pages.push_back(std::move(page));
    page_index = pages.size() - 1;
  }

  if (image.width > 0 && image.height > 0) {
    // A short pixel buffer (a caller's fault) reads as transparent rather than past its end.
    std::vector<uint8_t> copy(size_t{image.width} * image.height * 4, 0);
    std::copy_n(image.pixels.begin(), std::min(copy.size(), image.pixels.size()), copy.begin());
    premultiply(copy);
    device->write_texture(pages[page_index].texture, spot->x, spot->y, image.width, image.height,
                          std::as_bytes(std::span(copy)), image.width * 4);
  }
  return SpriteRect{static_cast<uint16_t>(page_index), static_cast<uint16_t>(spot->x),
                    static_cast<uint16_t>(spot->y), static_cast<uint16_t>(image.width),
                    static_cast<uint16_t>(image.height)};
}

}  // namespace qlm::render
