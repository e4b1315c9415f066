/*
 * Turns or mirrors a packed pixel buffer for EXIF orientations 2 to 8 by copying each pixel
 * exactly once. swaps_sides tells whether width and height trade places.
 */
#include <cstring>

#include "platform/image_detail.hpp"

namespace fy::platform::image_detail {

bool swaps_sides(std::uint32_t orientation) {
    return orientation >= 5 && orientation <= 8;
}

Bytes turn_pixels(const Bytes& pixels, int& width, int& height, int bytes_per_pixel,
                  std::uint32_t orientation) {
    const std::ptrdiff_t w = width;
    const std::ptrdiff_t h = height;
    const std::ptrdiff_t bpp = bytes_per_pixel;
    // Bytes in one source row. pixels must hold exactly width x height x bytes_per_pixel bytes.
    const std::ptrdiff_t row = w * bpp;
    const std::ptrdiff_t out_w = swaps_sides(orientation) ? h : w;
    const std::ptrdiff_t out_h = swaps_sides(orientation) ? w : h;
    // Same byte count as the input, since only the order of the pixels changes.
    Bytes out(pixels.size());

    // Each output row walks the source from a start pixel in a fixed step.
    for (std::ptrdiff_t y = 0; y < out_h; ++y) {
        std::ptrdiff_t start = 0;
        std::ptrdiff_t step = bpp;
        switch (orientation) {
            case 2:
                // Each row is read right to left, which mirrors the image horizontally.
                start = y * row + (w - 1) * bpp, step = -bpp;
                break;
            case 3:
                start = (h - 1 - y) * row + (w - 1) * bpp, step = -bpp;
                break;
            case 4:
                start = (h - 1 - y) * row, step = bpp;
                break;
            case 5:
                start = y * bpp, step = row;
                break;
            case 6:
                // Example with w=3 and h=2: output row 0 starts at the bottom-left pixel and steps
                // one row up each time. That reads column 0 from bottom to top, which is a
                // clockwise quarter turn.
                start = (h - 1) * row + y * bpp, step = -row;
                break;
            case 7:
                start = (h - 1) * row + (w - 1 - y) * bpp, step = -row;
                break;
            case 8:
                start = (w - 1 - y) * bpp, step = row;
                break;
            default:
                start = y * row, step = bpp;
                break;
        }
        const unsigned char* from = pixels.data() + start;
        unsigned char* to = out.data() + y * out_w * bpp;
        for (std::ptrdiff_t x = 0; x < out_w; ++x, from += step, to += bpp) {
            std::memcpy(to, from, static_cast<std::size_t>(bpp));
        }
    }
    // Callers read the new sizes from width and height, which are swapped for orientations 5 to 8.
    width = static_cast<int>(out_w);
    height = static_cast<int>(out_h);
    return out;
}

}  // namespace fy::platform::image_detail
