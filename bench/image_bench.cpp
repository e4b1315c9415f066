// Time per oriented 2-megapixel photo on the lossless and the re-encoded path of make_upright,
// with the PSNR of each against the ideal turn. Writes the photos to FY_BENCH_DIR (default
// /tmp/fy-image-bench) for image_bench.py, which runs Pillow on the same files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include "platform/image.hpp"
#include "platform/process.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

// 1632x1224 in 4:2:0: the width is whole 16-pixel blocks, the height is not, so orientation 8
// turns losslessly and orientation 6 has to be re-encoded.
constexpr int width = 1632;
constexpr int height = 1224;

struct Pixels {
    int w = 0;
    int h = 0;
    Bytes rgb;
};

Pixels photo_like() {
    Pixels p{width, height, Bytes(std::size_t{width} * height * 3)};
    std::mt19937 noise(11);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* px = &p.rgb[(std::size_t(y) * width + x) * 3];
            const double wave = std::sin(x * 0.02) * std::cos(y * 0.015);
            px[0] = static_cast<unsigned char>(std::clamp(128 + 100 * wave, 0.0, 255.0));
            px[1] = static_cast<unsigned char>(y * 255 / height);
            px[2] = static_cast<unsigned char>(((x / 40 + y / 40) % 2) * 90 + noise() % 20);
        }
    }
    return p;
}

Bytes to_jpeg(const Pixels& p) {
    tjhandle h = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(h, p.rgb.data(), p.w, 0, p.h, TJPF_RGB, &out, &size, TJSAMP_420, 85, 0);
    Bytes jpeg(out, out + size);
    tjFree(out);
    tjDestroy(h);
    return jpeg;
}

Pixels decode(const Bytes& jpeg) {
    tjhandle h = tjInitDecompress();
    Pixels p;
    int subsampling = 0;
    int colorspace = 0;
    tjDecompressHeader3(h, jpeg.data(), jpeg.size(), &p.w, &p.h, &subsampling, &colorspace);
    p.rgb.resize(std::size_t(p.w) * p.h * 3);
    // Replicated chroma turns with the picture; the smoothing upsampler does not, and would
    // show its own asymmetry as a loss that the turn never made.
    tjDecompress2(h, jpeg.data(), jpeg.size(), p.rgb.data(), p.w, 0, p.h, TJPF_RGB,
                  TJFLAG_FASTUPSAMPLE);
    tjDestroy(h);
    return p;
}

// A JPEG with an EXIF block whose IFD0 holds only Orientation.
Bytes with_orientation(const Bytes& jpeg, unsigned char orientation) {
    const Bytes app1 = {0xFF, 0xE1, 0, 34, 'E',         'x', 'i', 'f', 0,    0, 'I', 'I',
                        42,   0,    8, 0,  0,           0,   1,   0,   0x12, 1, 3,   0,
                        1,    0,    0, 0,  orientation, 0,   0,   0,   0,    0, 0,   0};
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), app1.begin(), app1.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

Pixels ideal_turn(const Pixels& src, int orientation) {
    Pixels out{src.h, src.w, Bytes(src.rgb.size())};
    for (int y = 0; y < src.h; ++y) {
        for (int x = 0; x < src.w; ++x) {
            const int tx = orientation == 6 ? src.h - 1 - y : y;
            const int ty = orientation == 6 ? x : src.w - 1 - x;
            for (int c = 0; c < 3; ++c) {
                out.rgb[(std::size_t(ty) * out.w + tx) * 3 + c] =
                    src.rgb[(std::size_t(y) * src.w + x) * 3 + c];
            }
        }
    }
    return out;
}

double psnr(const Pixels& a, const Pixels& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) {
        const double d = double(a.rgb[i]) - double(b.rgb[i]);
        sum += d * d;
    }
    return 10 * std::log10(255.0 * 255.0 / (sum / double(a.rgb.size())));
}

const Bytes& source_jpeg() {
    static const Bytes jpeg = to_jpeg(photo_like());
    return jpeg;
}

void save_fixture(const Bytes& photo, int orientation) {
    const char* dir = std::getenv("FY_BENCH_DIR");
    const std::filesystem::path folder = dir ? dir : "/tmp/fy-image-bench";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / ("orientation" + std::to_string(orientation) + ".jpg"), std::ios::binary)
        .write(reinterpret_cast<const char*>(photo.data()), std::streamsize(photo.size()));
}

void upright(benchmark::State& state) {
    const int orientation = static_cast<int>(state.range(0));
    const Bytes photo = with_orientation(source_jpeg(), static_cast<unsigned char>(orientation));
    save_fixture(photo, orientation);
    Bytes stored;
    for (auto _ : state) {
        stored = fy::platform::make_upright(photo).bytes;
        benchmark::DoNotOptimize(stored.data());
    }
    state.counters["psnr_db"] =
        psnr(decode(stored), ideal_turn(decode(source_jpeg()), orientation));
    state.counters["mpix"] = double(width) * height / 1e6;
}

// Orientation 8: lossless transform. Orientation 6: decode, turn, encode at the source quality.
BENCHMARK(upright)->Arg(8)->Name("upright/lossless")->Unit(benchmark::kMillisecond);
BENCHMARK(upright)->Arg(6)->Name("upright/reencoded")->Unit(benchmark::kMillisecond);

}  // namespace

// The program keeps large buffers in the heap (see keep_large_buffers); measure it that way.
int main(int argc, char** argv) {
    fy::platform::keep_large_buffers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
