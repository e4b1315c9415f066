/*
 * Recognises photo formats by their leading bytes and checks non-JPEG headers with libwebp or
 * stb_image. The defines compile stb_image's implementation here, limited to PNG, GIF and BMP and
 * to reading from memory.
 */
#include <algorithm>
#include <array>
#include <climits>

#include <webp/decode.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#include <stb_image.h>

#include "platform/image_detail.hpp"

namespace fy::platform::image_detail {

namespace {

bool starts_with(ByteView bytes, std::initializer_list<unsigned char> magic) {
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

// A RIFF container with the form type "WEBP" at bytes 8 to 11. The size field at bytes 4 to 7 is
// not checked.
bool is_webp(ByteView bytes) {
    return bytes.size() >= 12 && starts_with(bytes, {'R', 'I', 'F', 'F'}) && bytes[8] == 'W' &&
           bytes[9] == 'E' && bytes[10] == 'B' && bytes[11] == 'P';
}

}  // namespace

Format sniff_format(ByteView bytes) {
    // SOI followed by the prefix of the next marker.
    if (starts_with(bytes, {0xFF, 0xD8, 0xFF})) {
        return Format::jpeg;
    }
    if (starts_with(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) {
        return Format::png;
    }
    // Covers both GIF87a and GIF89a.
    if (starts_with(bytes, {'G', 'I', 'F', '8'})) {
        return Format::gif;
    }
    if (starts_with(bytes, {'B', 'M'})) {
        return Format::bmp;
    }
    if (is_webp(bytes)) {
        return Format::webp;
    }
    return Format::unknown;
}

bool has_readable_header(Format format, ByteView bytes) {
    if (format == Format::webp) {
        return WebPGetInfo(bytes.data(), bytes.size(), nullptr, nullptr) != 0;
    }
    // JPEG and unknown data give false. So does data above INT_MAX bytes, because stb_image takes
    // an int length.
    if (format == Format::jpeg || format == Format::unknown || bytes.size() > INT_MAX) {
        return false;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    return stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                                 &channels) != 0;
}

}  // namespace fy::platform::image_detail
