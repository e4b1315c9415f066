#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "engine/registry.hpp"
#include "engine/response.hpp"

// The output tree under the save folder: upright photos and the album shortcuts.
namespace fy::engine {

class ImageFiles {
  public:
    // `output_path` is the save folder; `run_error` the engine's run error.
    ImageFiles(std::string output_path, const AlbumRegistry& albums, std::string& run_error);
    ~ImageFiles();

    // Before the image phase: every image link whose file is missing, in registry order. Moves
    // the shortcut of an album now filed under a category out of "sem categoria".
    std::vector<std::string> pre_download_pass();

    // The image handler: writes one upright photo and its album shortcut, then calls `advance`.
    boost::asio::awaitable<void> get_imgs(Response r, std::function<void()> advance);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace fy::engine
