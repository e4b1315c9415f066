/*
 * Tests make_upright. A synthetic picture is encoded with TurboJPEG, and an EXIF block built with
 * Exiv2 is spliced in. The result is decoded and compared by PSNR with a pixel-by-pixel ideal turn
 * of the decoded source. Its first quantization table is compared with the source's, and its EXIF
 * is read back to confirm that Orientation, SceneType and the thumbnail are gone while other tags
 * remain. Other cases cover inputs that need no turn (unchanged, with no bytes returned), JPEGs
 * that end early, malformed EXIF raising ExifError with its text, and non-images raising
 * NotAnImage.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <ostream>

#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <exiv2/exiv2.hpp>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "platform/image.hpp"

namespace {

using fy::platform::make_upright;
using Bytes = std::vector<unsigned char>;

struct Picture {
    int width = 0;
    int height = 0;
    Bytes rgb;
};

// Gradients, a checker of edges and noise: enough detail for a lossy step to show.
Picture photo_like(int width, int height) {
    Picture p{width, height, Bytes(static_cast<std::size_t>(width) * height * 3)};
    // A fixed seed makes every call produce the same picture.
    std::mt19937 noise(7);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* px = &p.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            // Red rises with x and green with y. Blue is a checker of 25-pixel squares at 0 or
            // 120, plus noise of 0 to 23.
            px[0] = static_cast<unsigned char>(x * 255 / width);
            px[1] = static_cast<unsigned char>(y * 255 / height);
            px[2] = static_cast<unsigned char>(((x / 25 + y / 25) % 2) * 120 + noise() % 24);
        }
    }
    return p;
}

Bytes encode_jpeg(const Picture& p, int subsampling, int quality) {
    tjhandle h = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // A failed compression is recorded without stopping, so the test still gets a result to
    // inspect.
    EXPECT_EQ(tjCompress2(h, p.rgb.data(), p.width, 0, p.height, TJPF_RGB, &out, &size, subsampling,
                          quality, 0),
              0);
    Bytes jpeg(out, out + size);
    tjFree(out);
    tjDestroy(h);
    return jpeg;
}

Picture decode_jpeg(const Bytes& jpeg) {
    tjhandle h = tjInitDecompress();
    Picture p;
    int subsampling = 0;
    int colorspace = 0;
    // The header is read first to learn the size of the output buffer.
    EXPECT_EQ(tjDecompressHeader3(h, jpeg.data(), jpeg.size(), &p.width, &p.height, &subsampling,
                                  &colorspace),
              0);
    p.rgb.resize(static_cast<std::size_t>(p.width) * p.height * 3);
    tjDecompress2(h, jpeg.data(), jpeg.size(), p.rgb.data(), p.width, 0, p.height, TJPF_RGB, 0);
    tjDestroy(h);
    return p;
}

// The picture as it should look after the orientation's turn, pixel by pixel.
Picture ideal_turn(const Picture& src, int orientation) {
    // Orientations 5 to 8 swap width and height, so a 400x300 source gives 300x400.
    const bool swap = orientation >= 5 && orientation <= 8;
    Picture out{swap ? src.height : src.width, swap ? src.width : src.height,
                Bytes(src.rgb.size())};
    const int w = src.width;
    const int h = src.height;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int tx = x;
            int ty = y;
            switch (orientation) {
                case 2:
                    tx = w - 1 - x;
                    break;
                case 3:
                    tx = w - 1 - x, ty = h - 1 - y;
                    break;
                case 4:
                    ty = h - 1 - y;
                    break;
                case 5:
                    tx = y, ty = x;
                    break;
                case 6:
                    // Orientation 6: source pixel (0,0) of a 400x300 picture lands at (299,0), its
                    // top-left corner moving to the top-right, which is a clockwise quarter turn.
                    tx = h - 1 - y, ty = x;
                    break;
                case 7:
                    tx = h - 1 - y, ty = w - 1 - x;
                    break;
                case 8:
                    tx = y, ty = w - 1 - x;
                    break;
            }
            for (int c = 0; c < 3; ++c) {
                out.rgb[(static_cast<std::size_t>(ty) * out.width + tx) * 3 + c] =
                    src.rgb[(static_cast<std::size_t>(y) * w + x) * 3 + c];
            }
        }
    }
    return out;
}

double psnr(const Picture& a, const Picture& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) {
        const double d = double(a.rgb[i]) - double(b.rgb[i]);
        sum += d * d;
    }
    const double mse = sum / double(a.rgb.size());
    // Identical pictures have an MSE of 0, so the function returns 99 instead of taking the log of
    // infinity. An MSE of 1 gives 10*log10(65025), about 48.1 dB.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// An EXIF block with IFD0 tags, an Exif sub-IFD holding SceneType and an IFD1 thumbnail.
Bytes exif_block(std::optional<int> orientation, Exiv2::ByteOrder order = Exiv2::littleEndian) {
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Yupoo";
    if (orientation) {
        exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(*orientation);
    }
    exif["Exif.Photo.ExposureTime"] = Exiv2::Rational(1, 125);
    Exiv2::DataValue scene(Exiv2::undefined);
    scene.read("1");
    exif.add(Exiv2::ExifKey("Exif.Photo.SceneType"), &scene);
    const Bytes thumbnail = encode_jpeg(photo_like(32, 24), TJSAMP_420, 80);
    // Setting a JPEG thumbnail is what creates the IFD1 the turn must drop.
    Exiv2::ExifThumb(exif).setJpegThumbnail(thumbnail.data(), static_cast<long>(thumbnail.size()));
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, order, exif);
    return Bytes(blob.begin(), blob.end());
}

Bytes with_exif(const Bytes& jpeg, const Bytes& tiff) {
    // The big-endian length covers its own 2 bytes, the 6-byte "Exif\0\0" header and the TIFF
    // block.
    const std::size_t length = 2 + 6 + tiff.size();
    Bytes out{0xFF,
              0xD8,
              0xFF,
              0xE1,
              static_cast<unsigned char>(length >> 8),
              static_cast<unsigned char>(length & 0xFF),
              'E',
              'x',
              'i',
              'f',
              0,
              0};
    out.insert(out.end(), tiff.begin(), tiff.end());
    // The source's first two bytes are skipped, because out already starts with them.
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

Exiv2::ExifData read_exif(const Bytes& jpeg) {
    auto image = Exiv2::ImageFactory::open(jpeg.data(), static_cast<long>(jpeg.size()));
    image->readMetadata();
    return image->exifData();
}

// The values of the first DQT segment, sorted so that a transposed table compares equal: equal
// tables mean an equal encoder quality.
Bytes first_quant_table(const Bytes& jpeg) {
    // Walks the segments from offset 2, reading each big-endian length after its two marker bytes.
    for (std::size_t pos = 2; pos + 4 <= jpeg.size();) {
        const std::size_t length = jpeg[pos + 2] << 8 | jpeg[pos + 3];
        if (jpeg[pos + 1] == 0xDB) {
            // Skips the marker, the length and one table-info byte. For example, a length of 67
            // gives the 64 bytes from pos+5 to pos+69.
            Bytes values(jpeg.begin() + pos + 5, jpeg.begin() + pos + 2 + length);
            std::sort(values.begin(), values.end());
            return values;
        }
        pos += 2 + length;
    }
    // Returns empty if no DQT segment turns up before the end.
    return {};
}

bool has_key(const Exiv2::ExifData& exif, const char* key) {
    return exif.findKey(Exiv2::ExifKey(key)) != exif.end();
}

class ImageTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); }

    // 400x300 in 4:2:0: 16x16 blocks fit the width but not the height, so some turns are
    // exact and the others need a re-encode.
    const Picture source = photo_like(400, 300);
    const Bytes jpeg = encode_jpeg(source, TJSAMP_420, 90);
};

struct TurnCase {
    int orientation;
    double min_psnr;  // against the ideal turn of the decoded source
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TurnCase& c, std::ostream* os) {
    *os << c.orientation;
}

class TurnTest : public ImageTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(TurnTest, StoresUprightWithoutOrientationSceneTypeOrThumbnail) {
    // Orientation 1 is expected to change the bytes too: the pixels stay put, but the three EXIF
    // items must still go.
    const auto [orientation, min_psnr] = GetParam();
    const auto result = make_upright(with_exif(jpeg, exif_block(orientation)));
    ASSERT_FALSE(result.unchanged);

    const Picture stored = decode_jpeg(result.bytes);
    const bool swap = orientation >= 5;
    EXPECT_EQ(stored.width, swap ? 300 : 400);
    EXPECT_EQ(stored.height, swap ? 400 : 300);
    // min_psnr of 99 for orientation 1 demands pixels identical to the decoded source.
    EXPECT_GE(psnr(stored, ideal_turn(decode_jpeg(jpeg), orientation)), min_psnr);
    // Equal tables show any re-encode kept the source's quality.
    EXPECT_EQ(first_quant_table(result.bytes), first_quant_table(jpeg)) << "quality changed";

    auto exif = read_exif(result.bytes);
    EXPECT_FALSE(has_key(exif, "Exif.Image.Orientation"));
    EXPECT_FALSE(has_key(exif, "Exif.Photo.SceneType"));
    for (const auto& datum : exif) {
        EXPECT_NE(datum.groupName(), "Thumbnail") << datum.key();
    }
    // Tags not tied to the turn survive it with their values.
    EXPECT_EQ(exif["Exif.Image.Make"].toString(), "Yupoo");
    EXPECT_EQ(exif["Exif.Photo.ExposureTime"].toString(), "1/125");
}

// Exact turns keep the coefficients; the others are one more JPEG generation at the source's
// quality.
INSTANTIATE_TEST_SUITE_P(Orientations, TurnTest,
                         ::testing::Values(TurnCase{1, 99}, TurnCase{2, 50}, TurnCase{3, 35},
                                           TurnCase{4, 35}, TurnCase{5, 50}, TurnCase{6, 35},
                                           TurnCase{7, 35}, TurnCase{8, 50}));

TEST_F(ImageTest, BigEndianExifIsEditedToo) {
    // The same edit must work when the EXIF block is written big-endian.
    const auto result = make_upright(with_exif(jpeg, exif_block(6, Exiv2::bigEndian)));
    ASSERT_FALSE(result.unchanged);
    auto exif = read_exif(result.bytes);
    EXPECT_FALSE(has_key(exif, "Exif.Image.Orientation"));
    EXPECT_EQ(exif["Exif.Photo.ExposureTime"].toString(), "1/125");
}

Bytes png_bytes() {
    const Picture p = photo_like(20, 10);
    Bytes out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<Bytes*>(context);
            bytes->insert(bytes->end(), static_cast<unsigned char*>(data),
                          static_cast<unsigned char*>(data) + size);
        },
        &out, p.width, p.height, 3, p.rgb.data(), p.width * 3);
    return out;
}

TEST_F(ImageTest, StoresAsDownloadedWhenNothingIsToBeTurned) {
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"JPEG without EXIF", jpeg},
        {"EXIF without Orientation", with_exif(jpeg, exif_block(std::nullopt))},
        {"PNG", png_bytes()},
        {"JPEG without EXIF cut short", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)},
    };
    for (const auto& c : cases) {
        const auto result = make_upright(c.bytes);
        // An empty bytes field tells the caller to keep its own downloaded bytes.
        EXPECT_TRUE(result.unchanged) << c.name;
        EXPECT_TRUE(result.bytes.empty()) << c.name;
    }
}

TEST_F(ImageTest, TurnsAJpegThatEndsEarly) {
    const Bytes full = with_exif(jpeg, exif_block(6));
    // Two thirds of the file still holds the whole header, so the turn happens and the dimensions
    // swap.
    const auto result = make_upright(Bytes(full.begin(), full.begin() + full.size() * 2 / 3));
    ASSERT_FALSE(result.unchanged);
    const Picture stored = decode_jpeg(result.bytes);
    EXPECT_EQ(stored.width, 300);
    EXPECT_EQ(stored.height, 400);
}

TEST_F(ImageTest, ExifThatEndsBeforeAFieldIsAnExifError) {
    // The header, the entry count and half of the first entries: the next entry cannot be read.
    const Bytes tiff = exif_block(6);
    // 8 + 2 + 12 + 6 = 28 bytes: the TIFF header, the entry count, one whole 12-byte entry and 6
    // bytes of the next.
    const Bytes cut(tiff.begin(), tiff.begin() + 8 + 2 + 12 + 6);
    try {
        make_upright(with_exif(jpeg, cut));
        FAIL() << "no error";
    } catch (const fy::platform::ExifError& e) {
        EXPECT_STREQ(e.what(), "unpack requires a buffer of 12 bytes");
    }
}

TEST_F(ImageTest, ExifWithABadHeaderIsAnExifError) {
    EXPECT_THROW(make_upright(with_exif(jpeg, Bytes{'X', 'X', 0, 0, 8, 0, 0, 0})),
                 fy::platform::ExifError);
}

TEST_F(ImageTest, BytesThatAreNoImageAreRefused) {
    const Bytes bad_exif_and_no_image =
        with_exif(Bytes{0xFF, 0xD8, 'g', 'a', 'r', 'b', 'a', 'g', 'e'}, exif_block(6));
    // Whatever their reason for failing, every case must raise NotAnImage rather than ExifError or
    // any other error.
    const std::vector<Bytes> cases = {
        {},
        Bytes{'<', 'h', 't', 'm', 'l', '>', 'o', 'i', '<', '/', 'h', 't', 'm', 'l', '>'},
        Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x02, 0x01, 0x02, 0x03},
        Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0},
        bad_exif_and_no_image,
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_THROW(make_upright(cases[i]), fy::platform::NotAnImage) << "case " << i;
    }
}

}  // namespace
