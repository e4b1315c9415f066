#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "engine/listing.hpp"
#include "engine/registry.hpp"
#include "engine/response.hpp"
#include "errors.hpp"

namespace fy::platform {
class Console;
class ProgressBar;
}  // namespace fy::platform

namespace fy::engine {

class ImageFiles;
class RequestScheduler;

// Values fixed at engine load for the rest of the process.
struct EngineLoad {
    std::filesystem::path default_path;  // the program folder
    std::string ca_file;                 // the only CA bundle trusted
    std::string output_path;             // the save folder as config.json holds it
};

// One download run: listing pages, album pages, image files.
class YupooDownloader {
  public:
    using FatalException = fy::FatalException;

    // Engine load, once per process: opens the run log ("start v1.4.2") and reads the save folder
    // from config.json. Throws when the settings file is missing or broken.
    static void load();
    static const EngineLoad& loaded();

    // `urls`: the catalog link (one element) for a whole-catalog run, else the link list.
    YupooDownloader(bool all_albums, std::vector<std::string> urls, bool cover = false);
    ~YupooDownloader();

    // Runs main() on a fresh event loop to its end. Ctrl+C cancels every request and throws
    // Interrupted; a fatal error throws an Error whose message is the run error.
    void run();

    boost::asio::awaitable<void> main();

    const AlbumRegistry& albums() const { return albums_; }
    // Links given up after bounded attempts; a run that lost any never reports plain success.
    const GivenUpLinks& given_up() const { return given_up_; }

  private:
    using Task = std::function<boost::asio::awaitable<void>()>;

    boost::asio::awaitable<void> run_whole_catalog();
    boost::asio::awaitable<void> run_chosen_links();
    boost::asio::awaitable<void> run_category_phases(const std::vector<std::string>& category_links,
                                                     std::vector<Task>& album_tasks);
    boost::asio::awaitable<void> discover_category(std::string link,
                                                   std::optional<ListingPages>& listing);
    boost::asio::awaitable<void> run_image_phase();

    // The batch runner: runs one phase's tasks together; on FatalException cancels the rest
    // and raises the run error.
    boost::asio::awaitable<void> _(std::vector<Task> tasks);

    Task page_task(std::string url, std::optional<CategoryPair> category);
    Task album_task(std::string url);
    Task image_task(std::string url);
    // Handlers are member coroutines: a capturing coroutine lambda would outlive its captures.
    boost::asio::awaitable<void> handle_page(Response r);
    boost::asio::awaitable<void> handle_album(Response r);
    boost::asio::awaitable<void> handle_image(Response r);
    std::vector<Task> album_tasks_for_registry();

    void open_bar(std::size_t total);
    void close_bar();
    double now() const;
    void log_elapsed() const;

    double start_time_class_;
    std::unique_ptr<platform::Console> console_;
    bool all_albums_;
    std::vector<std::string> urls_;
    bool cover_;
    AlbumRegistry albums_;
    GivenUpLinks given_up_;
    std::string error_;
    std::unique_ptr<RequestScheduler> scheduler_;
    std::unique_ptr<ImageFiles> image_files_;
    std::unique_ptr<platform::ProgressBar> bar_;
    double start_time_ = 0;
};

// Seconds to two decimal places in their shortest form, at least one decimal digit:
// 100.0, 12.5, 3.14.
std::string format_seconds(double seconds);

// The list as "['a', 'b']".
std::string format_link_list(const std::vector<std::string>& links);

double monotonic_seconds();

}  // namespace fy::engine
