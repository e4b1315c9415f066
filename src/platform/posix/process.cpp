#include "platform/process.hpp"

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
