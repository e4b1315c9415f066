/*
 * Drives a download run on one io_context. run spawns main together with a watcher that polls the
 * interrupt flag. main opens the scheduler session and fills albums_, either from a whole
 * catalog's listing pages or from chosen category and album links. It then downloads the images
 * and closes the session whether or not a step failed. Each phase builds Task closures that call
 * scheduler_->async_req with a handler; handlers update albums_ or files and advance bar_, so a
 * phase opens the bar before its tasks. start_time_ is reset per phase for elapsed-time lines,
 * while start_time_class_ spans the whole object's life.
 */
#include <algorithm>
#include <chrono>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "engine/album_page.hpp"
#include "engine/image_files.hpp"
#include "engine/links.hpp"
#include "engine/listing.hpp"
#include "engine/run_log.hpp"
#include "engine/scheduler.hpp"
#include "engine/yupoo_downloader.hpp"
#include "platform/console.hpp"
#include "platform/interrupt.hpp"

namespace asio = boost::asio;

namespace fy::engine {

namespace {

constexpr std::string_view listing_title = "\n[#6149ab]Pegando álbuns das páginas[/]";
constexpr std::string_view categories_title = "\n[#6149ab]Pegando álbuns das categorias[/]";
constexpr std::string_view albums_title = "\n[#6149ab]Pegando as imagens dos álbuns[/]";
// Ends with an opening tag: the style lasts to the end of the message.
constexpr std::string_view images_title = "\n[#6149ab]Baixando as imagens dos álbuns[#6149ab]";

// Ctrl+C is noticed within about this long, the watcher's wait between checks in run.
constexpr auto interrupt_poll = std::chrono::milliseconds(100);

// Keeps the first copy of each link in the original order; for example, {"a", "b", "a"} becomes
// {"a", "b"}. Elements left in the input are discarded with it.
void keep_first_of_equal(std::vector<std::string>& links) {
    std::vector<std::string> unique;
    for (auto& link : links) {
        if (std::ranges::find(unique, link) == unique.end()) {
            unique.push_back(std::move(link));
        }
    }
    links = std::move(unique);
}

}  // namespace

// start_time_class_ is taken at construction, so the final "finish" line covers the whole run. A
// whole-catalog run logs only its first url; otherwise the whole list is logged, quoted.
YupooDownloader::YupooDownloader(bool all_albums, std::vector<std::string> urls, bool cover)
    : start_time_class_(monotonic_seconds()),
      console_(std::make_unique<platform::Console>()),
      all_albums_(all_albums),
      urls_(std::move(urls)),
      cover_(cover),
      scheduler_(std::make_unique<RequestScheduler>(error_, given_up_)),
      image_files_(std::make_unique<ImageFiles>(loaded().output_path, albums_, error_)) {
    run_log::info(all_albums_ && !urls_.empty() ? urls_.front() : format_link_list(urls_));
}

YupooDownloader::~YupooDownloader() = default;

// Measured from start_time_, which each phase resets, so this is the time of the current phase
// only.
double YupooDownloader::now() const {
    return monotonic_seconds() - start_time_;
}

void YupooDownloader::log_elapsed() const {
    run_log::info(format_seconds(now()));
}

void YupooDownloader::open_bar(std::size_t total) {
    bar_ = std::make_unique<platform::ProgressBar>(*console_, total);
}

// Does nothing when no bar is open, so main's catch can call it whichever phase failed.
void YupooDownloader::close_bar() {
    if (bar_) {
        bar_->close();
        bar_.reset();
    }
}

// The completion handler records main's exception and sets finished. The watcher stops polling
// once finished is set, after which loop.run returns. An interrupt is reported ahead of main's
// outcome, so an error raised by the cancellation itself is replaced by Interrupted.
void YupooDownloader::run() {
    asio::io_context loop;
    asio::cancellation_signal cancel_run;
    bool finished = false;
    bool interrupted = false;
    std::exception_ptr outcome;

    // Binding the slot lets cancel_run.emit reach whatever operation main is awaiting.
    asio::co_spawn(loop, main(),
                   asio::bind_cancellation_slot(cancel_run.slot(), [&](std::exception_ptr error) {
                       finished = true;
                       outcome = error;
                   }));
    // Ctrl+C only raises a flag; the run notices it here and cancels every request.
    asio::co_spawn(
        loop,
        [&]() -> asio::awaitable<void> {
            asio::steady_timer timer(co_await asio::this_coro::executor);
            // finished is checked again after every wait, so once main ends the watcher leaves
            // within one poll.
            while (!finished) {
                if (platform::interrupt_requested()) {
                    interrupted = true;
                    cancel_run.emit(asio::cancellation_type::terminal);
                    co_return;
                }
                timer.expires_after(interrupt_poll);
                co_await timer.async_wait(asio::use_awaitable);
            }
        },
        asio::detached);
    loop.run();

    if (interrupted) {
        throw Interrupted();
    }
    if (outcome) {
        std::rethrow_exception(outcome);
    }
}

// The session is opened before the try, so a failure to open it skips close_session. A failure in
// any phase closes the bar and the session and is then rethrown to run's completion handler.
asio::awaitable<void> YupooDownloader::main() {
    scheduler_->open_session(co_await asio::this_coro::executor, loaded().ca_file);
    try {
        if (all_albums_) {
            co_await run_whole_catalog();
        } else {
            co_await run_chosen_links();
        }
        co_await run_image_phase();
    } catch (...) {
        close_bar();
        scheduler_->close_session();
        throw;
    }
    scheduler_->close_session();
}

// Each Task captures this and owns its url and category; the scheduler calls handle_page with each
// page answer, so a Task must not outlive the downloader.
YupooDownloader::Task YupooDownloader::page_task(std::string url,
                                                 std::optional<CategoryPair> category) {
    return [this, url = std::move(url), category = std::move(category)] {
        return scheduler_->async_req(
            url, [this](Response r) { return handle_page(std::move(r)); }, category);
    };
}

YupooDownloader::Task YupooDownloader::album_task(std::string url) {
    return [this, url = std::move(url)] {
        return scheduler_->async_req(url,
                                     [this](Response r) { return handle_album(std::move(r)); });
    };
}

YupooDownloader::Task YupooDownloader::image_task(std::string url) {
    return [this, url = std::move(url)] {
        return scheduler_->async_req(url,
                                     [this](Response r) { return handle_image(std::move(r)); });
    };
}

// Only a whole-catalog run passes its first url; chosen-link runs pass an empty string. bar_ must
// already be open.
asio::awaitable<void> YupooDownloader::handle_page(Response r) {
    get_albums(albums_, r, all_albums_, all_albums_ ? urls_.front() : std::string());
    bar_->advance();
    co_return;
}

asio::awaitable<void> YupooDownloader::handle_album(Response r) {
    get_album(albums_, r, cover_, all_albums_, error_);
    bar_->advance();
    co_return;
}

// The bar advance is handed to get_imgs as a callback instead of being called here after it.
asio::awaitable<void> YupooDownloader::handle_image(Response r) {
    co_await image_files_->get_imgs(std::move(r), [this] { bar_->advance(); });
}

// One album task per stored album, walking catalogs and albums in insertion order; this includes
// albums stored by every earlier phase.
std::vector<YupooDownloader::Task> YupooDownloader::album_tasks_for_registry() {
    std::vector<Task> tasks;
    for (const auto& catalog : albums_.catalogs()) {
        for (const auto& album : catalog->albums.items()) {
            tasks.push_back(album_task(album->entry.album_link));
        }
    }
    return tasks;
}

// With no listing, zero page tasks are built and the bar opens with 0. The album tasks come from
// whatever the page handlers stored in albums_.
asio::awaitable<void> YupooDownloader::run_whole_catalog() {
    const auto listing = co_await get_pages(first_catalog_page_link(urls_.front()), false,
                                            loaded().ca_file, given_up_);
    std::vector<Task> tasks;
    if (listing) {
        for (const auto& page : listing->pages) {
            tasks.push_back(page_task(page, std::nullopt));
        }
    }
    run_log::info("[all_albums] getting albums from pages resp: " + std::to_string(tasks.size()));
    console_->print(listing_title);
    start_time_ = monotonic_seconds();
    open_bar(tasks.size());
    co_await _(std::move(tasks));
    close_bar();
    log_elapsed();

    tasks = album_tasks_for_registry();
    run_log::info("[all_albums] getting images from albums resp: " + std::to_string(tasks.size()));
    console_->print(albums_title);
    open_bar(tasks.size());
    start_time_ = monotonic_seconds();
    if (!tasks.empty()) {
        co_await _(std::move(tasks));
    }
    close_bar();
    log_elapsed();
}

// Links are normalized before duplicates are dropped, so links that differ only in the parts the
// normalizers change collapse into one. Category phases run first so albums they already stored
// are not fetched twice.
asio::awaitable<void> YupooDownloader::run_chosen_links() {
    std::vector<std::string> category_links;
    std::vector<std::string> album_links;
    for (const auto& link : urls_) {
        if (is_category_link(link)) {
            category_links.push_back(category_link_without_query(link));
        } else {
            album_links.push_back(album_link_with_uid(link));
        }
    }
    keep_first_of_equal(category_links);
    keep_first_of_equal(album_links);

    std::vector<Task> tasks;
    if (!category_links.empty()) {
        co_await run_category_phases(category_links, tasks);
    }
    for (const auto& link : album_links) {
        // Listed under one of the given categories already: fetched through that entry.
        if (!albums_.find_key(link)) {
            tasks.push_back(album_task(link));
        }
    }
    start_time_ = monotonic_seconds();
    if (!tasks.empty()) {
        run_log::info("[all_albums == False] getting images from albums resp: " +
                      std::to_string(tasks.size()));
        console_->print(albums_title);
        open_bar(tasks.size());
        co_await _(std::move(tasks));
        close_bar();
    }
    log_elapsed();
}

// Discovery closures hold references into category_links and listings; listings is sized up front
// and never resized, so those references stay valid. Listings with no pages are skipped. A first
// page with no catalog name is recorded in given_up_. For every other listing, the catalog is
// created so page handlers can store albums into it. album_tasks is replaced only when some
// category page task exists.
asio::awaitable<void> YupooDownloader::run_category_phases(
    const std::vector<std::string>& category_links, std::vector<Task>& album_tasks) {
    std::vector<std::optional<ListingPages>> listings(category_links.size());
    std::vector<Task> discovery;
    for (std::size_t i = 0; i < category_links.size(); ++i) {
        discovery.push_back([this, &link = category_links[i], &listing = listings[i]] {
            return discover_category(link, listing);
        });
    }
    co_await _(std::move(discovery));

    std::vector<Task> tasks_cat;
    for (const auto& listing : listings) {
        if (!listing || listing->pages.empty()) {
            continue;
        }
        const auto& first_page = listing->pages.front();
        const auto catalog = catalog_name(first_page);
        if (!catalog) {
            given_up_.add(first_page, "link sem nome de catálogo");
            continue;
        }
        albums_.ensure_catalog(*catalog);
        const auto id = category_id(first_page);
        // An empty category title becomes "blank - " plus the id, e.g. id "123" gives "blank -
        // 123". Otherwise parse_title in category mode avoids titles already filed as
        // category_title in that catalog.
        const auto title = listing->category_title.empty()
                               ? "blank - " + id
                               : albums_.parse_title(listing->category_title, *catalog, true);
        for (const auto& page : listing->pages) {
            tasks_cat.push_back(page_task(page, CategoryPair{title, id}));
        }
    }
    if (tasks_cat.empty()) {
        co_return;
    }
    console_->print(categories_title);
    open_bar(tasks_cat.size());
    co_await _(std::move(tasks_cat));
    close_bar();
    // Replaces album_tasks with every album in the registry, across all catalogs.
    album_tasks = album_tasks_for_registry();
}

asio::awaitable<void> YupooDownloader::discover_category(std::string link,
                                                         std::optional<ListingPages>& listing) {
    listing = co_await get_pages(first_category_page_link(link), true, loaded().ca_file, given_up_);
}

// The whole-catalog branch keeps the start time set above and logs no elapsed line. The
// chosen-links branch logs elapsed even when there were no image tasks. The finish line always
// measures from construction.
asio::awaitable<void> YupooDownloader::run_image_phase() {
    start_time_ = monotonic_seconds();
    std::vector<Task> tasks;
    for (auto& link : image_files_->pre_download_pass()) {
        tasks.push_back(image_task(std::move(link)));
    }
    const std::string count = std::to_string(tasks.size());
    if (all_albums_) {
        if (!tasks.empty()) {
            console_->print(images_title);
            open_bar(tasks.size());
            run_log::info("[all_albums] downloading imgs in albums: " + count);
            co_await _(std::move(tasks));
            close_bar();
        }
    } else {
        start_time_ = monotonic_seconds();
        if (!tasks.empty()) {
            run_log::info("[all_albums == False] downloading imgs in albums: " + count);
            console_->print(images_title);
            open_bar(tasks.size());
            co_await _(std::move(tasks));
            close_bar();
        }
        log_elapsed();
    }
    run_log::info("finish: " + format_seconds(monotonic_seconds() - start_time_class_));
}

}  // namespace fy::engine
