/*
 * Walks a JPEG's marker segments up to the first scan to collect the EXIF TIFF block, the ICC
 * profile segments and the quantisation table of the first frame component. It estimates the IJG
 * quality from that table, and splice_segments writes a new APP1 Exif segment and extra segments
 * back in after SOI and APP0. DQT tables are gathered by id while the frame header names the id it
 * uses, so quality is looked up only after the walk. The returned ByteViews point into the input,
 * which must outlive them.
 */
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>

#include "errors.hpp"
#include "platform/image_detail.hpp"

namespace fy::platform::image_detail {

namespace {

constexpr unsigned char marker_prefix = 0xFF;
constexpr unsigned char app0 = 0xE0;
constexpr unsigned char app1 = 0xE1;
constexpr unsigned char app2 = 0xE2;
constexpr unsigned char dqt = 0xDB;
constexpr unsigned char sos = 0xDA;
constexpr unsigned char eoi = 0xD9;
constexpr char exif_signature[] = "Exif\0";      // with the implicit NUL: six bytes
constexpr char icc_signature[] = "ICC_PROFILE";  // twelve bytes with the NUL
constexpr std::size_t max_segment_length = 0xFFFF;

// The IJG standard luminance table in natural order, and the zigzag order of DQT segments.
constexpr std::array<int, 64> standard_luminance = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<int, 64> zigzag_to_natural = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

bool has_prefix(ByteView data, const char* signature, std::size_t length) {
    return data.size() >= length && std::memcmp(data.data(), signature, length) == 0;
}

bool is_frame_marker(unsigned char m) {
    // The range C0 to CF holds the SOF markers, but C4 (DHT), C8 (reserved) and CC (DAC) also sit
    // in it and are not frame headers.
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

using QuantTables = std::map<int, std::array<std::uint16_t, 64>>;

void read_quant_tables(ByteView data, QuantTables& tables) {
    // Each table has one byte holding precision in the high nibble (nonzero means 16-bit entries)
    // and id in the low nibble, then 64 entries in zigzag order. That is 65 bytes for an 8-bit
    // table or 129 for a 16-bit one. A table cut short ends the reading, and a later table with
    // the same id replaces the earlier one.
    std::size_t pos = 0;
    while (pos < data.size()) {
        const int precision = data[pos] >> 4;
        const int id = data[pos] & 0x0F;
        const std::size_t width = precision ? 2 : 1;
        if (pos + 1 + 64 * width > data.size()) {
            return;
        }
        auto& table = tables[id];
        for (std::size_t k = 0; k < 64; ++k) {
            const std::size_t at = pos + 1 + k * width;
            table[k] =
                precision ? static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]) : data[at];
        }
        pos += 1 + 64 * width;
    }
}

// The quantisation table of the frame's first component (luminance for YCbCr). `frame` starts
// at the length field: length 2, precision 1, height 2, width 2, count 1, then id, sampling, table.
int first_component_table(ByteView frame) {
    constexpr std::size_t first_component_tq = 10;
    // Offset 10 is the Tq byte of the first component.
    return frame.size() > first_component_tq ? frame[first_component_tq] : 0;
}

}  // namespace

JpegSegments scan_jpeg(ByteView jpeg) {
    JpegSegments found;
    QuantTables tables;
    int luminance_table = 0;
    // Starts after the two SOI bytes, which are not checked here. Any byte that is not a marker
    // prefix ends the walk.
    std::size_t pos = 2;
    while (pos + 1 < jpeg.size() && jpeg[pos] == marker_prefix) {
        const unsigned char m = jpeg[pos + 1];
        if (m == marker_prefix) {  // fill byte
            ++pos;
            continue;
        }
        // Fewer than four bytes cannot hold a length field.
        if (m == sos || m == eoi || pos + 4 > jpeg.size()) {
            break;
        }
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {  // no length field
            pos += 2;
            continue;
        }
        // The length counts its own two bytes but not the marker. For FF E1 00 10 it is 16, so the
        // payload is 14 bytes at pos + 4 and the next marker is at pos + 18.
        const std::size_t length = jpeg[pos + 2] << 8 | jpeg[pos + 3];
        if (length < 2 || pos + 2 + length > jpeg.size()) {
            break;
        }
        const ByteView data = jpeg.subspan(pos + 4, length - 2);
        // Only the first Exif APP1 is kept. The ICC view takes the whole segment, marker included,
        // so it can be copied back unchanged.
        if (m == app1 && !found.exif_tiff && has_prefix(data, exif_signature, 6)) {
            found.exif_tiff = data.subspan(6);
        } else if (m == app2 && has_prefix(data, icc_signature, sizeof icc_signature)) {
            found.icc.push_back(jpeg.subspan(pos, length + 2));
        } else if (m == dqt) {
            read_quant_tables(data, tables);
        } else if (is_frame_marker(m)) {
            // When several frame headers come before SOS, the last one decides.
            luminance_table = first_component_table(jpeg.subspan(pos + 2, length));
        }
        pos += 2 + length;
    }
    // If that table id was never defined, quality stays 0.
    if (const auto table = tables.find(luminance_table); table != tables.end()) {
        found.quality = estimate_quality(table->second);
    }
    return found;
}

int estimate_quality(std::span<const std::uint16_t, 64> table) {
    int best_quality = 0;
    long best_distance = std::numeric_limits<long>::max();
    for (int quality = 100; quality >= 1; --quality) {
        // IJG scaling. Quality 75 gives scale 50, so entry 16 becomes (800 + 50) / 100 = 8.
        // Quality 50 leaves 16 as it is, and quality 100 gives scale 0, which clamps every entry
        // to 1.
        const long scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
        long distance = 0;
        for (std::size_t k = 0; k < 64; ++k) {
            const long scaled =
                std::clamp((standard_luminance[zigzag_to_natural[k]] * scale + 50) / 100, 1L, 255L);
            distance += std::labs(scaled - table[k]);
        }
        // The scan runs from 100 down and needs a strictly smaller distance, so a tie goes to the
        // higher quality.
        if (distance < best_distance) {
            best_distance = distance;
            best_quality = quality;
        }
    }
    return best_quality;
}

Bytes splice_segments(const Bytes& jpeg, ByteView exif_tiff, const std::vector<ByteView>& extra) {
    // The length field counts itself (2), "Exif\0\0" (6) and the block, and two bytes can hold at
    // most 0xFFFF.
    const std::size_t exif_length = 2 + 6 + exif_tiff.size();
    if (exif_length > max_segment_length) {
        throw fy::Error("EXIF block too large for one JPEG segment");
    }
    // Skips SOI and any APP0 segments so that they stay first. The min below keeps the split
    // inside the data when an APP0 length runs past the end.
    std::size_t insert_at = 2;
    while (insert_at + 4 <= jpeg.size() && jpeg[insert_at] == marker_prefix &&
           jpeg[insert_at + 1] == app0) {
        insert_at += 2 + (jpeg[insert_at + 2] << 8 | jpeg[insert_at + 3]);
    }
    insert_at = std::min(insert_at, jpeg.size());

    Bytes out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(insert_at));
    out.insert(out.end(), {marker_prefix, app1, static_cast<unsigned char>(exif_length >> 8),
                           static_cast<unsigned char>(exif_length & 0xFF)});
    out.insert(out.end(), exif_signature, exif_signature + 6);
    out.insert(out.end(), exif_tiff.begin(), exif_tiff.end());
    // Each extra segment is copied whole, marker and length included.
    for (const ByteView segment : extra) {
        out.insert(out.end(), segment.begin(), segment.end());
    }
    out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(insert_at), jpeg.end());
    return out;
}

}  // namespace fy::platform::image_detail
