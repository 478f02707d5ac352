/*
 * Encodes an RGBA image as PNG or JPEG and puts it on disk. The format is settled from the path
 * first, the whole image is then encoded in memory, and the disk is touched only once both steps
 * have succeeded. Clean-up after a failed write ignores its own errors, so the caller gets the
 * error of the write itself.
 */
#include "gfx/screenshot.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

#include "base/paths.hpp"
#include "prefs/private_files.hpp"

namespace qlm::app {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // The parameter is unsigned char because std::tolower is undefined for negative values, which
  // bytes above 127 become where char is signed.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Image formats known by their extension that screenshots are not written in.
constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kOtherImageFormats{{
    {"gif", "GIF"},     {"bmp", "BMP"},     {"ico", "ICO"}, {"cur", "ICO"},   {"tif", "TIFF"},
    {"tiff", "TIFF"},   {"webp", "WebP"},   {"tga", "TGA"}, {"dds", "DDS"},   {"hdr", "HDR"},
    {"exr", "OpenEXR"}, {"pbm", "PNM"},     {"pgm", "PNM"}, {"ppm", "PNM"},   {"pam", "PNM"},
    {"pnm", "PNM"},     {"ff", "farbfeld"}, {"qoi", "QOI"}, {"avif", "AVIF"},
}};

}  // namespace

base::Result<ShotFormat> shot_format_for(std::string_view path) {
  const std::string extension = base::path_to_text(base::text_to_path(path).extension());
  // A size below 2 covers both no extension and a lone dot, as in "shot.". A name such as ".png"
  // also ends here, since std::filesystem treats a leading dot as part of the stem.
  if (extension.size() < 2) return base::Error{"the file name has no extension that names an image format"};
  const std::string ext = lower(std::string_view(extension).substr(1));
  if (ext == "png") return ShotFormat::Png;
  if (ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jif" || ext == "jfif") return ShotFormat::Jpeg;
  for (const auto& [known, name] : kOtherImageFormats) {
    if (ext == known) return base::Error{fmt::format("the image format {} is not supported", name)};
  }
  return base::Error{fmt::format("the extension \"{}\" names no image format", ext)};
}

base::Status save_screenshot(const std::string& path, const assets::RgbaImage& image) {
  const auto format = shot_format_for(path);
  if (!format) return format.error();
  const auto encoded =
      *format == ShotFormat::Png ? assets::encode_png(image) : assets::encode_jpeg(image, 75);
  if (!encoded) return encoded.error();

  const std::filesystem::path target = base::text_to_path(path);
  std::filesystem::path temporary = target;
  // Appends to the file name without a separator, so s.png becomes s.png.tmp in the same folder.
  temporary += ".tmp";
  const std::string_view bytes(reinterpret_cast<const char*>(encoded->data()), encoded->size());
  if (auto replaced = replace_private_file(target, temporary, bytes); !replaced) {
    // Only a file of ours is cleaned up, never something else that had the temporary's name.
    std::error_code ignored;
    // symlink_status does not follow links, so a link or a directory under this name is left
    // alone.
    if (std::filesystem::symlink_status(temporary, ignored).type() == std::filesystem::file_type::regular) {
      std::filesystem::remove(temporary, ignored);
    }
    return base::Error{fmt::format("cannot write {}: {}", path, replaced.error().text)};
  }
  return {};
}

}  // namespace qlm::app
