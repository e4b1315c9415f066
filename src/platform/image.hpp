#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "errors.hpp"

// Turning downloaded photos upright by their EXIF orientation.
namespace fy::platform {

// The bytes are no image of a known format (JPEG, PNG, GIF, BMP, WebP), or cannot be decoded.
class NotAnImage : public fy::Error {
  public:
    using Error::Error;
    std::string_view kind() const noexcept override { return "NotAnImage"; }
};

// The EXIF block is malformed. A block that ends before a field that has to be read says
// "unpack requires a buffer of N bytes".
class ExifError : public fy::Error {
  public:
    using Error::Error;
    std::string_view kind() const noexcept override { return "ExifError"; }
};

struct UprightResult {
    // True: store the downloaded bytes as they came; `bytes` is then empty.
    bool unchanged = true;
    // The upright JPEG without Orientation, SceneType, IFD1 and thumbnail.
    std::vector<unsigned char> bytes;
};

// What to store for a downloaded image. Only a JPEG with an EXIF block whose main directory
// holds an Orientation tag is re-encoded: losslessly where the JPEG allows it, else decoded,
// turned and encoded with the source's own quality and chroma subsampling. Data that ends early
// is decoded as far as it goes.
// Throws NotAnImage, ExifError, or fy::Error when the turned image cannot be encoded. Safe to
// call from several threads at once.
UprightResult make_upright(std::span<const unsigned char> bytes);

}  // namespace fy::platform
