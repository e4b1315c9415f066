/*
 * Stores each downloaded image as an upright JPEG file in its album folder, and files the album's
 * shortcut. Before the image phase it also lists which image links still lack a file. get_imgs
 * finds the album through the registry, builds its paths, and creates the folder and shortcut on
 * the loop thread. It then hands the bytes to a thread pool, where store_image turns and writes
 * them, and the resulting StoreOutcome comes back to the loop thread, where settle logs it or ends
 * the run. Fatal failures write their text into the shared run_error string before throwing
 * FatalException.
 */
#include "engine/image_files.hpp"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <thread>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "engine/image_output.hpp"
#include "engine/image_paths.hpp"
#include "engine/run_log.hpp"
#include "errors.hpp"
#include "platform/image.hpp"

namespace fy::engine {

namespace fs = std::filesystem;
namespace asio = boost::asio;
using image_paths::AlbumPaths;

namespace {

constexpr std::string_view error_write_file = "error write file: ";
constexpr std::string_view error_write_file_url = "error write file URL: ";
constexpr std::string_view folder_failed = "não foi possível criar a pasta ";
constexpr std::string_view shortcut_failed = "não foi possível criar o atalho ";
// A failure whose message contains this text is logged without its trace.
constexpr std::string_view exif_ends_early = "unpack requires a buffer of";

// What the worker thread met while storing one image; reported on the loop thread.
struct StoreOutcome {
    std::exception_ptr exif_failure;   // absorbed: the downloaded bytes were stored instead
    std::exception_ptr write_failure;  // ends the run
};

// make_upright can fail in two ways. A NotAnImage stops the store with nothing written. Any other
// failure, whether from make_upright or from writing its turned bytes, is kept as exif_failure,
// and the downloaded bytes are then written unchanged. When make_upright reports the bytes
// unchanged, the original body is written the same way.
StoreOutcome store_image(const std::string& body, const std::string& album_folder,
                         const std::string& id) {
    // The span only views the string's storage, so body must stay alive through both writes;
    // store_on_worker's frame holds it.
    const std::span<const unsigned char> downloaded(
        reinterpret_cast<const unsigned char*>(body.data()), body.size());
    StoreOutcome outcome;
    try {
        const platform::UprightResult upright = platform::make_upright(downloaded);
        if (!upright.unchanged) {
            image_output::write_image(album_folder, id, upright.bytes);
            return outcome;
        }
    } catch (const platform::NotAnImage&) {
        outcome.write_failure = std::current_exception();
        return outcome;
    } catch (...) {
        outcome.exif_failure = std::current_exception();
    }
    try {
        image_output::write_image(album_folder, id, downloaded);
    } catch (...) {
        outcome.write_failure = std::current_exception();
    }
    return outcome;
}

// The parameters live in the coroutine frame, which the worker thread owns while it runs.
asio::awaitable<StoreOutcome> store_on_worker(std::string body, std::string album_folder,
                                              std::string id) {
    co_return store_image(body, album_folder, id);
}

// Rethrows to read the text: a std::exception gives what(), anything else gives "unknown error".
std::string message_of(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// Both error kinds carry an error_code, and either one equal to no_space_on_device counts as a
// full disk. Any other exception type gives false.
bool is_disk_full(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const image_output::FileWriteError& e) {
        return e.code() == std::errc::no_space_on_device;
    } catch (const fs::filesystem_error& e) {
        return e.code() == std::errc::no_space_on_device;
    } catch (...) {
        return false;
    }
}

// Failures that another attempt would meet again: the save folder or a name is unusable.
bool recurs(const std::error_code& code) {
    // The comparison uses std::error_code equality with std::errc, so a system code such as EACCES
    // from create_directories matches permission_denied. A code not listed, like
    // no_space_on_device, makes recurs false, and the failure goes back to the scheduler.
    static const std::errc lasting[] = {std::errc::permission_denied,
                                        std::errc::operation_not_permitted,
                                        std::errc::read_only_file_system,
                                        std::errc::filename_too_long,
                                        std::errc::not_a_directory,
                                        std::errc::file_exists,
                                        std::errc::is_a_directory,
                                        std::errc::invalid_argument,
                                        std::errc::too_many_symbolic_link_levels};
    return std::any_of(std::begin(lasting), std::end(lasting),
                       [&](std::errc e) { return code == e; });
}

// ("a", "b") gives "[a, b]".
std::string link_pair(std::string_view album_link, std::string_view image_link) {
    return "[" + std::string(album_link) + ", " + std::string(image_link) + "]";
}

}  // namespace

// albums and run_error are references bound at construction, so the registry and the engine's
// error string must outlive this object. The pool has as many threads as the hardware reports, or
// one when that count is zero.
struct ImageFiles::Impl {
    std::string output_path;
    const AlbumRegistry& albums;
    std::string& run_error;
    asio::thread_pool pool{std::max(1u, std::thread::hardware_concurrency())};

    // catalog and title are the two parts of the registry key; entry points into the registry
    // itself.
    struct Album {
        std::string catalog;
        std::string title;
        const AlbumEntry* entry;
    };

    Album locate(const std::string& image_link) const;
    void prepare_album(const AlbumPaths& paths);
    [[noreturn]] void fail_for_good(std::string_view what, const std::string& path,
                                    const std::error_code& code);
    void settle(const StoreOutcome& outcome, const std::string& album_link,
                const std::string& image_link);
};

ImageFiles::Impl::Album ImageFiles::Impl::locate(const std::string& image_link) const {
    // Only the first key path found is used; its element 0 names the catalog and element 1 the
    // album title. A missing key, catalog or entry all end in the same Error.
    const auto keys = albums.find_key(image_link);
    if (keys) {
        const KeyPath& first = keys->front();
        if (const AlbumMap* catalog = albums.catalog(first[0])) {
            if (const AlbumEntry* entry = catalog->find(first[1])) {
                return {first[0], first[1], entry};
            }
        }
    }
    throw fy::Error("image link not in the album registry: " + image_link);
}

void ImageFiles::Impl::fail_for_good(std::string_view what, const std::string& path,
                                     const std::error_code& code) {
    // run_error gets the same text as the exception, e.g. folder_failed, then the path, ": " and
    // the system message, so the engine can report it after the throw.
    run_error = std::string(what) + path + ": " + code.message();
    throw FatalException(run_error);
}

// Folder and shortcut failures go back to the scheduler, except those no retry can mend.
void ImageFiles::Impl::prepare_album(const AlbumPaths& paths) {
    try {
        // create_directories makes every missing parent and reports no error when the folder
        // already exists, so this runs harmlessly for each image of the album.
        fs::create_directories(image_output::to_path(paths.album));
    } catch (const fs::filesystem_error& e) {
        if (recurs(e.code())) {
            fail_for_good(folder_failed, paths.album, e.code());
        }
        // A failure not in the lasting list leaves unchanged, for the scheduler to handle.
        throw;
    }
    try {
        // The shortcut is written only after the album folder exists, and it is rewritten for
        // every image.
        image_output::file_album_shortcut(paths);
    } catch (const fs::filesystem_error& e) {
        if (recurs(e.code())) {
            fail_for_good(shortcut_failed, paths.shortcut, e.code());
        }
        throw;
    }
}

void ImageFiles::Impl::settle(const StoreOutcome& outcome, const std::string& album_link,
                              const std::string& image_link) {
    // An exif failure does not end the run: it is logged, and the bytes written in its place
    // stand.
    if (outcome.exif_failure) {
        const std::string message = message_of(outcome.exif_failure);
        if (message.find(exif_ends_early) == std::string::npos) {
            run_log::info(format_trace(outcome.exif_failure));
        }
        run_log::info(message + ":  " + link_pair(album_link, image_link));
    }
    if (!outcome.write_failure) {
        return;
    }
    // A full disk leaves with its own exception rather than FatalException, and run_error is left
    // untouched here.
    if (is_disk_full(outcome.write_failure)) {
        std::rethrow_exception(outcome.write_failure);  // the scheduler ends the run for it
    }
    // Any other write failure is logged with its trace and link pair, then sets run_error and ends
    // the run.
    run_log::info(format_trace(outcome.write_failure));
    run_log::info(std::string(error_write_file_url) + link_pair(album_link, image_link));
    run_error = std::string(error_write_file) + message_of(outcome.write_failure);
    throw FatalException(run_error);
}

ImageFiles::ImageFiles(std::string output_path, const AlbumRegistry& albums, std::string& run_error)
    : impl_(std::make_unique<Impl>(std::move(output_path), albums, run_error)) {}

ImageFiles::~ImageFiles() {
    // asio::thread_pool's own destructor stops the pool before joining, which would drop queued
    // stores. Joining here first lets every posted store run to its end while Impl's members are
    // still alive.
    impl_->pool.join();
}

std::vector<std::string> ImageFiles::pre_download_pass() {
    std::vector<std::string> wanted;
    for (const auto& catalog : impl_->albums.catalogs()) {
        for (const auto& album : catalog->albums.items()) {
            const AlbumEntry& entry = album->entry;
            // Albums whose imgs is unset are skipped entirely, leftover cleanup included.
            if (!entry.imgs) {
                continue;
            }
            const AlbumPaths paths = image_paths::album_paths(impl_->output_path, catalog->name,
                                                              album->title, entry.category_title);
            // Leftover temporary files are removed before the existence checks; only the final
            // file name counts as stored.
            image_output::remove_leftovers(paths.album);
            for (const std::string& link : *entry.imgs) {
                const auto id = image_paths::image_file_id(link);
                // Video items and links without "/" (no id) are neither wanted nor checked.
                if (link == image_paths::video_marker || !id) {
                    continue;
                }
                if (!fs::exists(image_output::to_path(paths.image(*id)))) {
                    wanted.push_back(link);
                } else if (entry.category_title) {
                    // This runs for each image already on disk. After the first call the old
                    // shortcut is gone, so later calls return at once.
                    image_output::move_out_of_no_category(paths);
                }
            }
        }
    }
    return wanted;
}

asio::awaitable<void> ImageFiles::get_imgs(Response r, std::function<void()> advance) {
    // locate throws for a link missing from the registry before the id is checked; a link without
    // an id then ends the handler without calling advance.
    const Impl::Album album = impl_->locate(r.url);
    const auto id = image_paths::image_file_id(r.url);
    if (!id) {
        co_return;
    }
    const AlbumPaths paths = image_paths::album_paths(impl_->output_path, album.catalog,
                                                      album.title, album.entry->category_title);
    // The folder is prepared on the loop thread before the worker starts, so the worker's write
    // finds it present.
    impl_->prepare_album(paths);
    // This is a copy taken before the suspension, and settle uses it after the store returns.
    const std::string album_link = album.entry->album_link;

    // Decoding, turning, encoding and the write run on the worker pool; the loop goes on. The
    // store is never tied to the task's cancellation: a cancelled batch would otherwise signal
    // from a pool thread into a task that may already be gone. It is short and runs to its end.
    const StoreOutcome outcome = co_await asio::co_spawn(
        impl_->pool, store_on_worker(std::move(r.body), paths.album, *id),
        asio::bind_cancellation_slot(asio::cancellation_slot(), asio::use_awaitable));

    // When settle throws, advance is not called; only a stored image or an absorbed exif failure
    // reaches it.
    impl_->settle(outcome, album_link, r.url);
    advance();
}

}  // namespace fy::engine
