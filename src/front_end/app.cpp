/*
 * Drives one process's console dialogue. run_program sets up the terminal and Ctrl+C handling,
 * then builds an App and calls main. main shows the header and menu and reads the option, and
 * execute_answer settles the save folder, loads the engine, asks for links and runs exactly one
 * download. Interrupted and InputEnded pass through App::main to run_program, which turns them
 * into exit status 0 or 1. Any other error goes to failure_handler, which prints it and appends a
 * failure entry to the run log; after a success the user may restart the process.
 */
#include "front_end/app.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "config_file.hpp"
#include "engine/image_paths.hpp"
#include "engine/run_log.hpp"
#include "front_end/edit_prompts.hpp"
#include "front_end/header.hpp"
#include "front_end/link_entry.hpp"
#include "front_end/messages.hpp"
#include "platform/file_browser.hpp"
#include "platform/folder_dialog.hpp"
#include "platform/interrupt.hpp"
#include "platform/process.hpp"
#include "platform/terminal.hpp"
#include "settings.hpp"

namespace fy::front_end {

namespace {

const messages::Option& option_of(std::string_view number) {
    // main offers the numbers of this same list as the choices of the menu prompt, so opt normally
    // matches an entry.
    const auto it = std::ranges::find(messages::options, number, &messages::Option::number);
    if (it == messages::options.end()) {
        throw Error("opção desconhecida: " + std::string(number));
    }
    return *it;
}

std::string program_folder_text() {
    auto text = platform::program_folder().string();
    // Gives a path with forward slashes only, so C:\App becomes C:/App before "/config.json" is
    // appended.
    std::ranges::replace(text, '\\', '/');
    return text;
}

// CONFIG_PATH: the program folder with forward slashes, then "/config.json".
std::filesystem::path config_path() {
    return program_folder_text() + "/" + std::string(settings::config_file_name);
}

std::filesystem::path run_log_path() {
    return platform::program_folder() / settings::run_log_file_name;
}

std::string ca_file() {
    return (platform::program_folder() / settings::ca_file_name).string();
}

}  // namespace

// search_for_updates runs here, once per process, so every later header reuses the same notice
// without asking the server again.
App::App(int argc, char** argv)
    : argc_(argc),
      argv_(argv),
      version(settings::version),
      update_message(search_for_updates(ca_file())),
      morvik(parse_nick()) {}

void App::clear_and_header() {
    platform::clear_screen();
    default_header(console, update_message, morvik);
}

bool App::main() {
    default_header(console, update_message, morvik);
    console.print(messages::introduction);
    console.print(messages::options_heading);
    for (const auto& option : messages::options) {
        console.print(option.menu_line);
    }
    // Must come before the first console.ask, so the menu prompt already uses the program's own
    // renderers and s/n choices.
    edit_prompts();
    std::vector<std::string> choices;
    for (const auto& option : messages::options) {
        choices.emplace_back(option.number);
    }
    // The choices are the option numbers in menu order; messages::default_option is passed as the
    // default answer.
    opt = console.ask(messages::option_prompt, choices, std::string(messages::default_option));
    clear_and_header();
    try {
        // Interrupted and InputEnded are rethrown so run_program can exit on them; every other
        // failure is reported by failure_handler, makes main return false and skips success_path.
        execute_answer();
    } catch (const Interrupted&) {
        throw;
    } catch (const InputEnded&) {
        throw;
    } catch (...) {
        failure_handler(std::current_exception());
        return false;
    }
    success_path();
    return true;
}

void App::print_selected_option() {
    const auto& option = option_of(opt);
    console.print(std::string(messages::selected_option_before_number) + opt +
                  std::string(messages::selected_option_before_text) + std::string(option.text) +
                  std::string(messages::selected_option_end));
}

void App::execute_answer() {
    // The save folder is settled and written first because YupooDownloader::load reads it from
    // config.json and throws when that file is missing or broken.
    settings_step();
    platform::clear_screen();
    engine::YupooDownloader::load();
    default_header(console, update_message, morvik);
    print_selected_option();

    const auto& option = option_of(opt);
    // A whole-catalog option takes a single catalog link, which becomes the one element of urls;
    // the other options take a list.
    if (option.all_albums) {
        urls = {ask_catalog_link(console, opt)};
    } else {
        urls = ask_link_list(console, opt);
    }
    clear_and_header();
    print_selected_option();

    // Taken after the links are entered, so the elapsed time shown at the end covers only the
    // download.
    start_time = engine::monotonic_seconds();
    // Kept as a member after run, so success_path and failure_handler can read its given-up links
    // and album registry even when run throws.
    yupoo_downloader =
        std::make_unique<engine::YupooDownloader>(option.all_albums, urls, option.cover);
    yupoo_downloader->run();
}

void App::settings_step() {
    const auto stored = config_file::read_path_to_save(config_path());
    // A missing or empty stored path goes straight to the folder picker; otherwise the stored
    // folder is shown and kept unless the user answers no.
    if (!stored || stored->empty()) {
        choose_path();
        return;
    }
    path_to_save = *stored;
    console.print(std::string(messages::saved_folder_before) + path_to_save +
                  std::string(messages::saved_folder_after));
    if (!console.confirm(messages::folder_question, true)) {
        choose_path();
    }
}

void App::choose_path() {
    console.print(messages::choose_folder);
    std::string chosen;
    // Asks again until the picker gives a non-empty path, and writes the result to config.json at
    // once so the engine load finds it.
    while (chosen.empty()) {
        chosen = platform::choose_folder(console);
    }
    path_to_save = chosen;
    config_file::write_path_to_save(config_path(), path_to_save);
}

void App::print_given_up() {
    // The count picks the wording: 1 takes given_up_one, while 0 or more than 1 take
    // given_up_many.
    const auto count = yupoo_downloader->given_up().size();
    console.print(std::string(messages::given_up_before) + std::to_string(count) +
                  std::string(count == 1 ? messages::given_up_one : messages::given_up_many) +
                  std::string(messages::given_up_after));
}

void App::success_path() {
    // Any given-up link switches to the completed-with-failures wording and adds the given-up
    // count line.
    const bool lost_items = yupoo_downloader && yupoo_downloader->given_up().size() > 0;
    console.print(std::string(lost_items ? messages::completed_with_failures_before
                                         : messages::completed_before) +
                  path_to_save + std::string(messages::completed_after));
    console.print(std::string(messages::elapsed_before) +
                  engine::format_seconds(engine::monotonic_seconds() - start_time) +
                  std::string(messages::elapsed_after));
    if (lost_items) {
        print_given_up();
    }
    // Opens the image root folder inside the save folder in the platform's file browser.
    platform::explore(path_to_save + "/" + std::string(engine::image_paths::root_folder));
    // Yes restarts the process through platform::restart; no returns to main, which returns true.
    if (console.confirm(messages::run_again, true)) {
        platform::restart(argc_, argv_);
    }
}

void App::failure_handler(const std::exception_ptr& error) {
    std::string message;
    // The screen shows only the outermost error's what(); the whole nested chain goes to the run
    // log.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "erro desconhecido";
    }
    console.print(std::string(messages::error_before) + message +
                  std::string(messages::error_after));

    // When the failure came before the downloader was built, the entry records an empty registry's
    // text form.
    const std::string registry = yupoo_downloader ? yupoo_downloader->albums().text_form()
                                                  : engine::AlbumRegistry().text_form();
    // A failed log write is shown on screen instead of propagating, so main still returns false
    // normally.
    try {
        engine::run_log::append_raw(
            run_log_path(), "albums: " + registry + "\n\n" + format_trace(error) + "\n\n-\n");
    } catch (const std::exception& e) {
        console.print(std::string(messages::error_before) +
                      std::string(messages::failure_entry_not_written) + e.what() +
                      std::string(messages::error_after));
    }
}

int run_program(int argc, char** argv) {
    // Buffers, interrupt handler and terminal are set up before App exists, so the update check in
    // its constructor already runs with Ctrl+C handling.
    platform::keep_large_buffers();
    platform::install_interrupt_handler();
    platform::terminal::init();
    try {
        platform::clear_screen();
        App app(argc, argv);
        // Ctrl+C pressed during the update check is honoured here, before the menu appears.
        if (platform::interrupt_requested()) {
            throw Interrupted();
        }
        if (app.main()) {
            return 0;
        }
        // A failed run: the error stays on screen until Ctrl+C.
        while (!platform::interrupt_requested()) {
            // Re-checks the interrupt flag at least once a second.
            platform::wait_for_interrupt(std::chrono::seconds(1));
        }
        throw Interrupted();
    } catch (const Interrupted&) {
        platform::clear_screen();
        return 0;
    } catch (const InputEnded&) {
        // app is out of scope inside this handler, so a fresh Console prints the notice; the exit
        // status is 1.
        platform::Console().print(messages::input_ended);
        return 1;
    }
}

}  // namespace fy::front_end
