#pragma once
// Builds the game's Definitions from what the asset manifest lists: every ground file, then every
// object file, the particles file and the models. An unreadable definition or model file and a
// malformed ground or object file stop the start-up; a missing or malformed particles file and a
// malformed model only cost a warning.

#include "assets/manifest.hpp"
#include "assets/source.hpp"
#include "base/result.hpp"
#include "data/definitions.hpp"

namespace qlm::data {

base::Result<Definitions> load_definitions(const assets::AssetSource& source, const assets::Manifest& manifest);

}  // namespace qlm::data
