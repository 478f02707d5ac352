#pragma once
// The golden frames' pictures: comparing a drawn frame with its reference within a tolerance, the
// picture of where they differ, and the small RGB PNG files the references are kept as.

#include <cstdint>
#include <string>

#include "assets/image.hpp"
#include "base/result.hpp"

namespace qlm::golden {

// How far a frame may stray from its reference. llvmpipe rounds a little differently from one
// processor to the next (edges of rotated quads, blended text); a wrong shape changes many pixels
// by much more.
struct Tolerance {
  int channel = 12;                 // a pixel differs when one of its channels is further off than this
  uint32_t differing_pixels = 256;  // frames with more differing pixels fail: a 64 × 64 block is 4096
};

struct Comparison {
  bool same_size = false;
  uint32_t differing_pixels = 0;
  int largest_channel_step = 0;
  // The bounding box of the differing pixels (valid when there are any).
  uint32_t left = 0, top = 0, right = 0, bottom = 0;
};

Comparison compare_frames(const assets::RgbaImage& drawn, const assets::RgbaImage& reference,
                          int channel_tolerance);
bool within(const Comparison& c, const Tolerance& t);

// The reference dimmed to a quarter, with every differing pixel in full red: where to look.
assets::RgbaImage difference_picture(const assets::RgbaImage& drawn, const assets::RgbaImage& reference,
                                     int channel_tolerance);

// An 8-bit RGB PNG at the strongest compression (references carry no alpha), written under a
// temporary name and moved into place.
base::Status write_rgb_png(const std::string& path, const assets::RgbaImage& image);
base::Result<assets::RgbaImage> read_png(const std::string& path);

}  // namespace qlm::golden
