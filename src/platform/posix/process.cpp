#include "platform/process.hpp"

#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "errors.hpp"

namespace fy::platform {

namespace {

std::filesystem::path executable() {
    return std::filesystem::read_symlink("/proc/self/exe");
}

}  // namespace

std::filesystem::path program_folder() {
    return executable().parent_path();
}

void keep_large_buffers() {
    // glibc maps big blocks afresh for each allocation and trims the heap eagerly; raising both
    // thresholds keeps the decoder's buffers in the heap for the next photo.
    constexpr int large_block = 64 << 20;
    constexpr int trim_above = 256 << 20;
    mallopt(M_MMAP_THRESHOLD, large_block);
    mallopt(M_TRIM_THRESHOLD, trim_above);
}

void restart(int argc, char** argv) {
    const auto target = executable();
    std::vector<char*> arguments(argv, argv + argc);
    arguments.push_back(nullptr);
    std::cout.flush();
    std::fflush(nullptr);
    ::execv(target.c_str(), arguments.data());
    throw Error("não foi possível reiniciar o programa (" + target.string() +
                "): " + std::strerror(errno));
}

}  // namespace fy::platform
