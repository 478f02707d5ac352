/*
 * Reads the files named by the manifest and fills one Definitions store in a fixed order: grounds,
 * objects, particles, models. Ground and object files are all read before the first is parsed, and
 * a failed read stays in its slot until its turn comes. Errors that must stop the start-up travel
 * back as a Status, and the rest are logged here and skipped.
 */
#include "data/loading.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "base/log.hpp"
#include "data/element.hpp"
#include "data/model.hpp"
#include "data/particle_def.hpp"
#include "data/text_file.hpp"

namespace qlm::data {
namespace {

using FileRead = base::Result<assets::Bytes, assets::AssetError>;
using Loader = base::Status (*)(Definitions&, std::string_view);

// Keeps one result per name, in the same order, failures included. load_files depends on that,
// because it pairs names and reads by index.
std::vector<FileRead> read_all(const assets::AssetSource& source, const std::vector<std::string>& names) {
  std::vector<FileRead> reads;
  reads.reserve(names.size());
  for (const std::string& name : names) reads.push_back(source.read(name));
  return reads;
}

// Loads each file in list order; the first unreadable or malformed one stops the loading.
base::Status load_files(Definitions& store, const std::vector<std::string>& names, std::vector<FileRead>& reads,
                        Loader loader) {
  for (size_t i = 0; i < names.size(); ++i) {
    auto text = decode_text_file(names[i], reads[i]);
    reads[i] = assets::Bytes{};  // the bytes are no longer needed
    // A read error already names the full path, so it is passed on unchanged. A loader's error
    // knows only the document, so the file name is put in front below.
    if (!text) return text.take_error();
    if (auto loaded = loader(store, *text); !loaded) {
      return base::Error{fmt::format("{}: {}", names[i], loaded.error().text)};
    }
  }
  return {};
}

// Returns nothing because no failure in here may stop the loading: it is logged, and the store
// keeps its other definitions.
void load_particles(Definitions& store, const assets::AssetSource& source, const std::string& name) {
  const auto warn = [&](const base::Error& error) { base::log("qlm_data").warn("{}: {}", name, error.text); };
  const auto text = decode_text_file(name, source.read(name));
  if (!text) return warn(text.error());
  const auto particles = parse_xml_children(*text, "Particle");
  if (!particles) return warn(particles.error());
  for (const Element& particle : *particles) {
    // A later particle with the same id replaces the earlier one, and particles without an id
    // share the empty key.
    store.particles.insert_or_assign(std::string(particle.attr("id").value_or("")), parse_particle_def(particle));
  }
}

base::Status load_models(Definitions& store, const assets::AssetSource& source,
                         const std::vector<assets::ModelDef>& models) {
  std::vector<FileRead> reads;
  reads.reserve(models.size());
  for (const assets::ModelDef& model : models) reads.push_back(source.read(model.file));
  for (size_t i = 0; i < models.size(); ++i) {
    auto text = decode_text_file(models[i].file, reads[i]);
    reads[i] = assets::Bytes{};
    if (!text) return text.take_error();
    auto mesh = read_model(*text);
    // Unlike an unreadable model file, one that does not parse costs only that model; the loop
    // goes on with the next.
    if (!mesh) {
      base::log("qlm_data").warn("{}: {}", models[i].file, mesh.error().text);
      continue;
    }
    store.models.insert_or_assign(models[i].name, std::move(*mesh));
  }
  return {};
}

}  // namespace

base::Result<Definitions> load_definitions(const assets::AssetSource& source, const assets::Manifest& manifest) {
  std::vector<FileRead> ground_files = read_all(source, manifest.ground_xml);
  std::vector<FileRead> object_files = read_all(source, manifest.object_xml);
  Definitions store;
  // Errors surface in this order, so a bad ground file is reported even if an object file could
  // not be read either.
  if (auto loaded = load_files(store, manifest.ground_xml, ground_files, load_ground_defs); !loaded) {
    return loaded.take_error();
  }
  if (auto loaded = load_files(store, manifest.object_xml, object_files, load_object_defs); !loaded) {
    return loaded.take_error();
  }
  // An empty name means that the manifest lists no particles file, which is not worth a warning.
  if (!manifest.particles.empty()) load_particles(store, source, manifest.particles);
  if (auto loaded = load_models(store, source, manifest.models); !loaded) return loaded.take_error();
  return store;
}

}  // namespace qlm::data
