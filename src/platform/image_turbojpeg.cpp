/*
 * Wraps TurboJPEG to read a JPEG's header, check that its data decodes and make a copy turned to
 * an EXIF orientation. Each function takes its handle from a per-thread Handles set, which is
 * built on first use in a thread and destroyed when that thread ends. usable throws if that handle
 * could not be created. Turning first tries a lossless transform, and transform_losslessly returns
 * nothing when that cannot be exact. reencode_turned decodes full pixels, turns them with
 * turn_pixels and compresses again with the subsampling fitted to the new axes. A TurboJPEG
 * warning does not count as a failure.
 */
#include <string>

#include <turbojpeg.h>

#include "platform/image.hpp"
#include "platform/image_detail.hpp"

namespace fy::platform::image_detail {

namespace {

// TurboJPEG handles are costly to make and not shareable between threads: one set per thread.
struct Handles {
    // Each member is created when the thread-local object is built. A failed creation leaves
    // nullptr, which usable reports when a function first needs that handle.
    tjhandle decompressor = tjInitDecompress();
    tjhandle compressor = tjInitCompress();
    tjhandle transformer = tjInitTransform();

    Handles() = default;
    Handles(const Handles&) = delete;
    Handles& operator=(const Handles&) = delete;
    // Only the handles that were actually created are destroyed.
    ~Handles() {
        for (tjhandle h : {decompressor, compressor, transformer}) {
            if (h) {
                tjDestroy(h);
            }
        }
    }
};

tjhandle usable(tjhandle handle) {
    if (!handle) {
        // With nullptr, tjGetErrorStr2 gives the library's last error that is not tied to a
        // handle, such as a failed creation.
        throw fy::Error(std::string("TurboJPEG: ") + tjGetErrorStr2(nullptr));
    }
    return handle;
}

Handles& handles() {
    // Built on the first call in each thread and destroyed when that thread ends, so a handle must
    // not be passed to another thread.
    thread_local Handles per_thread;
    return per_thread;
}

std::string message_of(tjhandle handle) {
    return tjGetErrorStr2(handle);
}

// TurboJPEG reports a warning (data that ends early, say) as a failure, yet its output is
// complete as far as the data went: that output is accepted.
bool failed(int status, tjhandle handle) {
    // Status 0 is success. Any other status is a failure only when the handle's error code is not
    // a warning.
    return status != 0 && tjGetErrorCode(handle) != TJERR_WARNING;
}

// A buffer that TurboJPEG allocated.
struct TjBuffer {
    unsigned char* data = nullptr;
    unsigned long size = 0;
    // Frees whatever sits in data, so data must only ever be filled by a TurboJPEG call that
    // allocates.
    ~TjBuffer() { tjFree(data); }
    // Copies the bytes out before the destructor frees TurboJPEG's buffer.
    Bytes bytes() const { return Bytes(data, data + size); }
};

// Grey decodes to one channel, and CMYK and YCCK to four-channel CMYK. Every other colourspace
// decodes to three-channel RGB.
int pixel_format(int colorspace) {
    switch (colorspace) {
        case TJCS_GRAY:
            return TJPF_GRAY;
        case TJCS_CMYK:
        case TJCS_YCCK:
            return TJPF_CMYK;
        default:
            return TJPF_RGB;
    }
}

// EXIF orientations 2 to 8 map to the matching TurboJPEG flip or rotation. Orientation 1 and any
// unknown value give TJXOP_NONE.
TJXOP transform_op(std::uint32_t orientation) {
    switch (orientation) {
        case 2:
            return TJXOP_HFLIP;
        case 3:
            return TJXOP_ROT180;
        case 4:
            return TJXOP_VFLIP;
        case 5:
            return TJXOP_TRANSPOSE;
        case 6:
            return TJXOP_ROT90;
        case 7:
            return TJXOP_TRANSVERSE;
        case 8:
            return TJXOP_ROT270;
        default:
            return TJXOP_NONE;
    }
}

// For orientations 5 to 8, horizontal and vertical subsampling trade places: 4:2:2 (width halved)
// becomes 4:4:0 (height halved), and the reverse. 4:2:0, 4:4:4 and grey pass through unchanged.
int turned_subsampling(int subsampling, std::uint32_t orientation) {
    if (!swaps_sides(orientation)) {
        return subsampling;
    }
    switch (subsampling) {
        case TJSAMP_422:
            return TJSAMP_440;
        case TJSAMP_440:
            return TJSAMP_422;
        case TJSAMP_411:
            return TJSAMP_420;  // 1x4 has no TurboJPEG form
        default:
            return subsampling;
    }
}

// Used whenever the caller passes a quality of 0 or less.
constexpr int fallback_quality = 75;

}  // namespace

JpegHeader read_jpeg_header(ByteView jpeg) {
    const tjhandle h = usable(handles().decompressor);
    JpegHeader header;
    if (tjDecompressHeader3(h, jpeg.data(), jpeg.size(), &header.width, &header.height,
                            &header.subsampling, &header.colorspace) != 0 ||
        header.width < 1 || header.height < 1) {  // tables only, no frame
        // Both a header that cannot be read and a frame of zero width or height count as no image.
        throw NotAnImage("cannot identify image file: " + message_of(h));
    }
    return header;
}

void check_jpeg_decodes(ByteView jpeg, const JpegHeader& header) {
    // At 1/8 scale the whole entropy-coded data is still read, for a fraction of the work.
    const tjhandle h = usable(handles().decompressor);
    const tjscalingfactor eighth{1, 8};
    // TJSCALED rounds up: a width of 1001 gives (1001 + 7) / 8 = 126.
    const int width = TJSCALED(header.width, eighth);
    const int height = TJSCALED(header.height, eighth);
    const int format = pixel_format(header.colorspace);
    // A pitch of 0 means rows are packed, so the buffer is scaled width times scaled height times
    // pixel size, for example 126 x 100 x 3 for RGB.
    Bytes pixels(static_cast<std::size_t>(width) * height * tjPixelSize[format]);
    if (failed(
            tjDecompress2(h, jpeg.data(), jpeg.size(), pixels.data(), width, 0, height, format, 0),
            h)) {
        throw NotAnImage("cannot decode image: " + message_of(h));
    }
}

std::optional<Bytes> transform_losslessly(ByteView jpeg, std::uint32_t orientation) {
    const tjhandle h = usable(handles().transformer);
    // Zero-initialised, so no crop region and no custom filter are set.
    tjtransform transform{};
    transform.op = transform_op(orientation);
    // COPYNONE drops every marker (EXIF and ICC included) from the output. PERFECT makes the
    // transform fail instead of trimming partial MCUs, which is not needed when nothing moves.
    transform.options = TJXOPT_COPYNONE | (transform.op == TJXOP_NONE ? 0 : TJXOPT_PERFECT);
    TjBuffer out;
    // A null out.data with size 0 and flags 0 let TurboJPEG allocate the output buffer.
    if (failed(tjTransform(h, jpeg.data(), jpeg.size(), 1, &out.data, &out.size, &transform, 0),
               h)) {
        return std::nullopt;  // partial MCUs on an edge that moves: not exact
    }
    return out.bytes();
}

Bytes reencode_turned(ByteView jpeg, const JpegHeader& header, std::uint32_t orientation,
                      int quality) {
    const tjhandle d = usable(handles().decompressor);
    const int format = pixel_format(header.colorspace);
    // A full-size decode: a 4000 x 3000 RGB image needs 36 000 000 bytes here.
    Bytes pixels(static_cast<std::size_t>(header.width) * header.height * tjPixelSize[format]);
    if (failed(tjDecompress2(d, jpeg.data(), jpeg.size(), pixels.data(), header.width, 0,
                             header.height, format, 0),
               d)) {
        throw fy::Error("cannot decode image: " + message_of(d));
    }
    // turn_pixels rewrites these in place, swapping them for orientations 5 to 8, so the
    // compressor gets the turned sizes.
    int width = header.width;
    int height = header.height;
    const Bytes turned = turn_pixels(pixels, width, height, tjPixelSize[format], orientation);

    const tjhandle c = usable(handles().compressor);
    TjBuffer out;
    if (failed(tjCompress2(c, turned.data(), width, 0, height, format, &out.data, &out.size,
                           turned_subsampling(header.subsampling, orientation),
                           quality > 0 ? quality : fallback_quality, 0),
               c)) {
        throw fy::Error("cannot encode image: " + message_of(c));
    }
    return out.bytes();
}

}  // namespace fy::platform::image_detail
