/*
 * Benchmarks the album registry on synthetic data: registry_with fills one catalog "loja" with
 * albums of twenty image links each, one benchmark looks every link up through find_key and the
 * other times the building itself, each at 10000 and 100000 links with a linear complexity fit.
 */
#include <benchmark/benchmark.h>

#include "engine/registry.hpp"

namespace {

constexpr int links_per_album = 20;

std::string image_link(int n) {
    return "https://photo.yupoo.com/loja/" + std::to_string(n) + "/big.jpg";
}

fy::engine::AlbumRegistry registry_with(int links) {
    fy::engine::AlbumRegistry reg;
    reg.ensure_catalog("loja");
    // Integer division drops any remainder: 10000 links give 500 albums, while a count that is not
    // a multiple of 20 registers fewer links than asked for.
    for (int album = 0; album < links / links_per_album; ++album) {
        std::vector<std::string> imgs;
        for (int i = 0; i < links_per_album; ++i) {
            imgs.push_back(image_link(album * links_per_album + i));
        }
        const std::string title = "Album " + std::to_string(album);
        // The album is inserted first, then set_imgs stores the twenty links under that same
        // catalog and title.
        reg.insert("loja", title, {.album_link = "https://loja.x.yupoo.com/albums/" + title});
        reg.set_imgs("loja", title, std::move(imgs));
    }
    return reg;
}

// Every image link looked up once, as the image phase does; the time per lookup should not grow
// with the size of the registry.
void BM_FindKeyEveryImage(benchmark::State& state) {
    const int links = static_cast<int>(state.range(0));
    const auto reg = registry_with(links);
    std::vector<std::string> queries;
    for (int n = 0; n < links; ++n) {
        queries.push_back(image_link(n));
    }
    for (auto _ : state) {
        for (const auto& link : queries) {
            benchmark::DoNotOptimize(reg.find_key(link));
        }
    }
    state.SetItemsProcessed(state.iterations() * links);
    state.SetComplexityN(links);
}

// The fit is over a whole pass of N lookups, so oN here means constant time per lookup.
BENCHMARK(BM_FindKeyEveryImage)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_RegisterAlbums(benchmark::State& state) {
    const int links = static_cast<int>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(registry_with(links));
    }
    state.SetItemsProcessed(state.iterations() * links);
    state.SetComplexityN(links);
}

BENCHMARK(BM_RegisterAlbums)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
