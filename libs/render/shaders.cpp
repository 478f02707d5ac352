/*
 * Holds the GLSL texts of the three programs and pairs each with a table that ties its uniform
 * names to group and binding numbers. The sprite and triangle texts are a shared prefix followed
 * by their own stages, while the post text stands alone. Each text carries both stages, separated
 * by QLM_VERTEX and QLM_FRAGMENT, and its entry points have names of their own that the pipelines
 * select. In the first two programs, positions go from pixels to clip space and sources from page
 * units to texture coordinates, and the fragment stage outputs premultiplied colour. The locations
 * and binding numbers must agree with the layouts the renderer creates.
 */
#include "render/shaders.hpp"

namespace qlm::render {
namespace {

// Shared by the sprite and triangle programs: the Globals block, the eight atlas page slots and
// the mapping from pixels (origin top-left, y down) to clip space.
constexpr const char* kPageCommon = R"glsl(
layout(std140) uniform Globals {
  vec2 screen;
  float page_size;
  float _pad;
};

vec4 screen_to_clip(vec2 p) {
  return vec4(p.x / screen.x * 2.0 - 1.0, 1.0 - p.y / screen.y * 2.0, 0.0, 1.0);
}

uniform sampler2D p0;
uniform sampler2D p1;
uniform sampler2D p2;
uniform sampler2D p3;
uniform sampler2D p4;
uniform sampler2D p5;
uniform sampler2D p6;
uniform sampler2D p7;

#ifdef QLM_VERTEX
// Sources are in units of the page size, while a page's texture may still be smaller: both are
// powers of two, so the scale is exact and the texels sampled are the same.
vec2 page_scale(uint page) {
  ivec2 size;
  if (page == 0u) size = textureSize(p0, 0);
  else if (page == 1u) size = textureSize(p1, 0);
  else if (page == 2u) size = textureSize(p2, 0);
  else if (page == 3u) size = textureSize(p3, 0);
  else if (page == 4u) size = textureSize(p4, 0);
  else if (page == 5u) size = textureSize(p5, 0);
  else if (page == 6u) size = textureSize(p6, 0);
  else size = textureSize(p7, 0);
  return vec2(page_size) / vec2(size);
}
#endif

#ifdef QLM_FRAGMENT
// Samplers cannot be indexed by a varying in this language version, hence the chain.
vec4 page_texel(uint page, vec2 uv) {
  if (page == 0u) return textureLod(p0, uv, 0.0);
  if (page == 1u) return textureLod(p1, uv, 0.0);
  if (page == 2u) return textureLod(p2, uv, 0.0);
  if (page == 3u) return textureLod(p3, uv, 0.0);
  if (page == 4u) return textureLod(p4, uv, 0.0);
  if (page == 5u) return textureLod(p5, uv, 0.0);
  if (page == 6u) return textureLod(p6, uv, 0.0);
  return textureLod(p7, uv, 0.0);
}
#endif
)glsl";

// A corner is origin plus axes.xy times c.x plus axes.zw times c.y, and the same c picks the point
// between the two source corners. The filter travels in add.w: above 1.5 is red, above 0.5 grey.
// The added colour is scaled by the texel's alpha, as the texel is treated as premultiplied. Texel
// (0.5, 0, 0, 0.5) with mul (1, 1, 1, 0.5) and add (0, 0.2, 0) gives (0.5, 0.1, 0), then (0.25,
// 0.05, 0) with alpha 0.25. fs_one_page ignores add.w, so a batch with filtered sprites must not
// use it.
constexpr const char* kSprite = R"glsl(
#ifdef QLM_VERTEX
layout(location = 0) in vec4 axes;
layout(location = 1) in vec2 origin;
layout(location = 2) in vec4 uv_corners;
layout(location = 3) in vec4 mul;
layout(location = 4) in vec4 add;
layout(location = 5) in uint page;
out vec2 v_uv;
out vec4 v_mul;
out vec4 v_add;
flat out uint v_page;

const vec2 kCorners[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(0.0, 1.0),
                                 vec2(0.0, 1.0), vec2(1.0, 0.0), vec2(1.0, 1.0));

void vs_main() {
  vec2 c = kCorners[gl_VertexID];
  vec2 p = origin + axes.xy * c.x + axes.zw * c.y;
  gl_Position = screen_to_clip(p);
  v_uv = vec2(uv_corners.x + (uv_corners.z - uv_corners.x) * c.x,
              uv_corners.y + (uv_corners.w - uv_corners.y) * c.y) * page_scale(page);
  v_mul = mul;
  v_add = add;
  v_page = page;
}
#endif

#ifdef QLM_FRAGMENT
in vec2 v_uv;
in vec4 v_mul;
in vec4 v_add;
flat in uint v_page;
out vec4 frag_colour;

void fs_main() {
  vec4 t = page_texel(v_page, v_uv);
  float l = 0.3 * t.r + 0.59 * t.g + 0.11 * t.b;
  vec3 c = t.rgb;
  if (v_add.w > 1.5) {
    c = vec3(l, 0.0, 0.0);  // red filter
  } else if (v_add.w > 0.5) {
    c = vec3(l, l, l);  // grey filter
  }
  vec3 rgb = c * v_mul.rgb + v_add.rgb * t.a;
  float a = t.a * v_mul.a;
  frag_colour = vec4(rgb * v_mul.a, a);
}

// fs_main for sprites without a filter on the page in slot 0, the only one of their group.
void fs_one_page() {
  vec4 t = textureLod(p0, v_uv, 0.0);
  vec3 rgb = t.rgb * v_mul.rgb + v_add.rgb * t.a;
  float a = t.a * v_mul.a;
  frag_colour = vec4(rgb * v_mul.a, a);
}
#endif
)glsl";

// Here rect is a corner and a size, unlike the two corners of a sprite, and uv runs from 0 to 1
// inside it. With a page size of 4096 and a texture still 256 wide, page_scale is 16, so x = 64 /
// 4096 becomes 0.25, which is 64 / 256. Wrapping happens for each pixel after interpolation, so a
// uv running from 0 to 3 repeats the image three times. A uv of 1.25 reads at 0.25 when wrapped
// and at 0.99999 when not.
constexpr const char* kTriangle = R"glsl(
#ifdef QLM_VERTEX
layout(location = 0) in vec2 pos;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 rect;
layout(location = 3) in vec4 mul;
layout(location = 4) in float wrap;
layout(location = 5) in uint page;
out vec2 v_uv;
out vec4 v_mul;
out vec4 v_rect;
out float v_wrap;
flat out uint v_page;

void vs_main() {
  gl_Position = screen_to_clip(pos);
  v_uv = uv;
  v_mul = mul;
  v_rect = rect * page_scale(page).xyxy;
  v_wrap = wrap;
  v_page = page;
}
#endif

#ifdef QLM_FRAGMENT
in vec2 v_uv;
in vec4 v_mul;
in vec4 v_rect;
in float v_wrap;
flat in uint v_page;
out vec4 frag_colour;

void fs_main() {
  // Clamped short of 1 so that the next texel over, which belongs to another image, is never read.
  vec2 local = v_wrap > 0.5 ? fract(v_uv) : clamp(v_uv, vec2(0.0), vec2(0.99999));
  vec4 t = page_texel(v_page, v_rect.xy + local * v_rect.zw);
  frag_colour = vec4(t.rgb * v_mul.rgb * v_mul.a, t.a * v_mul.a);
}

// fs_main for triangles on the page in slot 0, the only one of their group.
void fs_one_page() {
  vec2 local = v_wrap > 0.5 ? fract(v_uv) : clamp(v_uv, vec2(0.0), vec2(0.99999));
  vec4 t = textureLod(p0, v_rect.xy + local * v_rect.zw, 0.0);
  frag_colour = vec4(t.rgb * v_mul.rgb * v_mul.a, t.a * v_mul.a);
}

// fs_main for triangles on the white block, whose texel is exactly 1. The clamp changes no pixel,
// as the 8-bit surface clamps what it is given anyway, but it keeps the program off llvmpipe's
// "linear" path (Mesa 22), which takes over the tiles a triangle covers whole when a program only
// moves and multiplies its inputs, and draws those tiles wrong, near-black, from the second frame on.
void fs_fill() { frag_colour = clamp(vec4(v_mul.rgb * v_mul.a, v_mul.a), 0.0, 1.0); }
#endif
)glsl";

constexpr const char* kPost = R"glsl(
#ifdef QLM_VERTEX
out vec2 v_uv;

void vs_main() {
  float x = float((gl_VertexID << 1) & 2);
  float y = float(gl_VertexID & 2);
  gl_Position = vec4(x * 2.0 - 1.0, 1.0 - y * 2.0, 0.0, 1.0);
  v_uv = vec2(x, y);
}
#endif

#ifdef QLM_FRAGMENT
uniform sampler2D scene;
layout(std140) uniform Post {
  float mode;
  float radius;
  vec2 texel;
};
in vec2 v_uv;
out vec4 frag_colour;

// v runs downwards from the top of the screen, but a texture rendered into holds the top of the
// picture in its last row.
vec4 scene_at(vec2 uv) { return textureLod(scene, vec2(uv.x, 1.0 - uv.y), 0.0); }

void fs_main() {
  if (mode > 2.5) {
    vec4 sum = vec4(0.0);
    for (int i = -3; i <= 3; ++i) {
      for (int j = -3; j <= 3; ++j) {
        sum += scene_at(v_uv + vec2(float(i), float(j)) / 3.0 * radius * texel);
      }
    }
    frag_colour = vec4(sum.rgb / 49.0, 1.0);
    return;
  }
  vec4 c = scene_at(v_uv);
  if (mode > 1.5) {
    float v = 0.05 * (c.r + c.g + c.b);
    frag_colour = vec4(v, v, v, 1.0);
  } else {
    float l = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
    frag_colour = vec4(l, l, l, 1.0);
  }
}
#endif
)glsl";

// Rows hold group, binding, uniform name and, for a texture, the binding of its sampler, which is
// 8 for all the pages.
std::vector<gpu::ShaderBinding> page_bindings() {
  std::vector<gpu::ShaderBinding> b{{0, 0, "Globals", 0}};
  // The braces build a string from two characters, "p0" to "p7". One digit is enough because k
  // stays below 8.
  for (uint32_t k = 0; k < 8; ++k) b.push_back({1, k, std::string{'p', static_cast<char>('0' + k)}, 8});
  return b;
}

}  // namespace

// The prefix comes first because GLSL needs page_texel and screen_to_clip declared before they are
// used.
gpu::ShaderModuleDesc sprite_program() {
  return {"sprite.glsl", std::string(kPageCommon) + kSprite, page_bindings()};
}

// Using the same binding table as the sprite program lets both run with one pipeline layout.
gpu::ShaderModuleDesc triangle_program() {
  return {"triangle.glsl", std::string(kPageCommon) + kTriangle, page_bindings()};
}

// Binding 1 has no row of its own: it is the sampler, named by the last number of the scene row.
gpu::ShaderModuleDesc post_program() {
  return {"post.glsl", kPost, {{0, 0, "scene", 1}, {0, 2, "Post", 0}}};
}

}  // namespace qlm::render
