#pragma once
// The three programs of the renderer, carried as GLSL 3.30 texts: "sprite" draws instanced quads,
// "triangle" textured triangles, "post" the full-screen filter over the world layer.

#include "render/gpu.hpp"

namespace qlm::render {

gpu::ShaderModuleDesc sprite_program();
gpu::ShaderModuleDesc triangle_program();
gpu::ShaderModuleDesc post_program();

}  // namespace qlm::render
