#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The pieces of make_upright, shared by the image_*.cpp files only.
namespace fy::platform::image_detail {

using Bytes = std::vector<unsigned char>;
using ByteView = std::span<const unsigned char>;

enum class Format { jpeg, png, gif, bmp, webp, unknown };

// By the leading magic bytes.
Format sniff_format(ByteView bytes);

// Whether a PNG, GIF, BMP or WebP header is readable.
bool has_readable_header(Format format, ByteView bytes);

// What make_upright needs from a JPEG's marker segments.
struct JpegSegments {
    std::optional<ByteView> exif_tiff;  // the TIFF block after "Exif\0\0" of the first APP1 Exif
    std::vector<ByteView> icc;          // whole APP2 ICC_PROFILE segments, marker included
    int quality = 0;                    // IJG quality of the luminance table; 0 when unknown
};

// Reads the segments before the first SOS. Never throws: a broken stream yields what was found.
JpegSegments scan_jpeg(ByteView jpeg);

// The IJG quality (1-100) whose scaled standard luminance table is nearest to `table`, given in
// the zigzag order of a DQT segment.
int estimate_quality(std::span<const std::uint16_t, 64> table);

// `jpeg` with an APP1 Exif segment holding `exif_tiff` and the given segments inserted after SOI
// and any APP0 segments. Throws fy::Error when the block does not fit one segment.
Bytes splice_segments(const Bytes& jpeg, ByteView exif_tiff, const std::vector<ByteView>& extra);

// The EXIF step on a TIFF block: IFD1 and thumbnail dropped, SceneType taken out of the Exif
// sub-IFD, Orientation taken out of IFD0, the rest serialised. Throws ExifError.
struct ExifEdit {
    std::optional<std::uint32_t> orientation;  // absent: IFD0 had no Orientation tag
    Bytes tiff;                                // the new block
};
ExifEdit edit_exif(ByteView tiff);

// TurboJPEG, with one set of handles per thread.
struct JpegHeader {
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
};
JpegHeader read_jpeg_header(ByteView jpeg);                        // throws NotAnImage
void check_jpeg_decodes(ByteView jpeg, const JpegHeader& header);  // throws NotAnImage

// The JPEG turned by its coefficients, markers dropped; nothing when the transform would not
// be exact (partial MCUs on an edge that moves).
std::optional<Bytes> transform_losslessly(ByteView jpeg, std::uint32_t orientation);

// Decoded, turned in memory and encoded with `quality` and the source's chroma subsampling.
Bytes reencode_turned(ByteView jpeg, const JpegHeader& header, std::uint32_t orientation,
                      int quality);

// Pixels turned for `orientation`; width and height become those of the result.
Bytes turn_pixels(const Bytes& pixels, int& width, int& height, int bytes_per_pixel,
                  std::uint32_t orientation);

bool swaps_sides(std::uint32_t orientation);

}  // namespace fy::platform::image_detail
