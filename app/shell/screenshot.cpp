/*
 * Encodes an RGBA image with stb_image_write into a stdio stream and reports failures as error
 * texts. shot_format_for settles the encoder before any file is opened. The encoder passes its
 * output in pieces to write_chunk, which notes a failed write in the shared Writer because the
 * callback has no return value. The temporary file gets the target's name only once encoding,
 * writing, flushing and closing have all succeeded.
 */
#include "shell/screenshot.hpp"

#include <fmt/format.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace qlm::app {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // std::tolower is undefined for negative values, so bytes above 0x7F must arrive as unsigned
  // char.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Image formats known by their extension that screenshots are not written in.
constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kOtherImageFormats{{
    {"gif", "GIF"},   {"bmp", "BMP"},   {"ico", "ICO"},  {"cur", "ICO"},  {"tif", "TIFF"}, {"tiff", "TIFF"},
    {"webp", "WebP"}, {"tga", "TGA"},   {"dds", "DDS"},  {"hdr", "HDR"},  {"exr", "OpenEXR"},
    {"pbm", "PNM"},   {"pgm", "PNM"},   {"ppm", "PNM"},  {"pam", "PNM"},  {"pnm", "PNM"},
    {"ff", "farbfeld"}, {"qoi", "QOI"}, {"avif", "AVIF"},
}};

struct Writer {
  std::FILE* file;
  bool failed = false;
};

void write_chunk(void* context, void* data, int size) {
  auto* w = static_cast<Writer*>(context);
  // After one short write the later pieces are dropped, so the flag stays set until
  // save_screenshot reads it.
  if (!w->failed && std::fwrite(data, 1, static_cast<size_t>(size), w->file) != static_cast<size_t>(size)) {
    w->failed = true;
  }
}

std::string system_error(int code) { return std::strerror(code); }

}  // namespace

base::Result<ShotFormat> shot_format_for(std::string_view path) {
  const std::string extension = std::filesystem::path(path).extension().string();
  // extension() keeps the dot: "shot" gives an empty string and "shot." gives ".", and both are
  // refused here, before substr(1) is taken.
  if (extension.size() < 2) return base::Error{"the file name has no extension that names an image format"};
  const std::string ext = lower(std::string_view(extension).substr(1));
  if (ext == "png") return ShotFormat::Png;
  if (ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jif" || ext == "jfif") return ShotFormat::Jpeg;
  for (const auto& [known, name] : kOtherImageFormats) {
    if (ext == known) return base::Error{fmt::format("the image format {} is not supported", name)};
  }
  return base::Error{fmt::format("the extension \"{}\" names no image format", ext)};
}

base::Status save_screenshot(const std::string& path, const render::RgbaImage& image) {
  const auto format = shot_format_for(path);
  if (!format) return format.error();
  // The first factor is widened to size_t so that the product is not computed in 32 bits; 1280 by
  // 800 needs 4,096,000 bytes.
  if (image.width == 0 || image.height == 0 || image.pixels.size() < size_t{image.width} * image.height * 4) {
    return base::Error{"the image is empty"};
  }

  const std::string temporary = path + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return base::Error{fmt::format("cannot create {}: {}", temporary, system_error(errno))};
  std::array<char, 8192> buffer;
  // The stream uses this local buffer until it is closed, so fclose must run before the function
  // returns, and setvbuf must come before the first write.
  std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());

  Writer writer{file};
  const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
  const int encoded = *format == ShotFormat::Png
                          ? stbi_write_png_to_func(write_chunk, &writer, w, h, 4, image.pixels.data(), w * 4)
                          : stbi_write_jpg_to_func(write_chunk, &writer, w, h, 4, image.pixels.data(), 75);
  const int write_errno = errno;
  const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
  // A statement of its own, so that the file is closed even when the flush failed.
  const bool closed = std::fclose(file) == 0;

  std::string failure;
  if (!encoded) {
    failure = "the image could not be encoded";
  } else if (writer.failed || !flushed || !closed) {
    failure = fmt::format("cannot write {}: {}", temporary, system_error(write_errno ? write_errno : EIO));
  } else if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    failure = fmt::format("cannot replace {}: {}", path, system_error(errno));
  }
  if (failure.empty()) return {};
  // Reached after a failed rename too; the stream is already closed by then.
  std::remove(temporary.c_str());
  return base::Error{failure};
}

}  // namespace qlm::app
