#include "platform/image.hpp"
#include "platform/image_detail.hpp"

namespace fy::platform {

namespace {

using namespace image_detail;

constexpr const char* not_an_image_message = "cannot identify image file";

// Nothing when the bytes are to be stored as they came: no EXIF block, or no Orientation tag.
std::optional<Bytes> turned_with_new_exif(ByteView jpeg, const JpegHeader& header,
                                          const JpegSegments& segments) {
    if (!segments.exif_tiff) {
        return std::nullopt;
    }
    const ExifEdit edit = edit_exif(*segments.exif_tiff);
    if (!edit.orientation) {
        return std::nullopt;
    }
    std::optional<Bytes> turned = transform_losslessly(jpeg, *edit.orientation);
    if (!turned) {
        turned = reencode_turned(jpeg, header, *edit.orientation, segments.quality);
    }
    return splice_segments(*turned, edit.tiff, segments.icc);
}

UprightResult upright_jpeg(ByteView jpeg) {
    const JpegHeader header = read_jpeg_header(jpeg);
    const JpegSegments segments = scan_jpeg(jpeg);
    std::optional<Bytes> turned;
    try {
        turned = turned_with_new_exif(jpeg, header, segments);
    } catch (...) {
        // Bytes that do not decode are no image, whatever else failed on the way.
        check_jpeg_decodes(jpeg, header);
        throw;
    }
    if (!turned) {
        // Stored as downloaded: a readable frame header is enough to know it is an image (data
        // that ends early is accepted anyway), and decoding it all would only cost time.
        return {};
    }
    return {false, std::move(*turned)};
}

}  // namespace

UprightResult make_upright(std::span<const unsigned char> bytes) {
    const Format format = sniff_format(bytes);
    if (format == Format::jpeg) {
        return upright_jpeg(bytes);
    }
    if (!has_readable_header(format, bytes)) {
        throw NotAnImage(not_an_image_message);
    }
    return {};  // other formats carry no EXIF block that counts
}

}  // namespace fy::platform
